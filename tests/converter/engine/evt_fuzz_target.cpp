// Fuzzing entry over the ".evt" reader: recognition, record walk, CSV text and the
// sheet writer. Any crash, overrun or undefined behaviour is a finding.
#include "engine/evt_format.h"
#include "engine/evt_to_csv.h"
#include "engine/evt_to_sheet.h"
#include "scripted_ui.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <vector>

namespace {

// A book that keeps nothing: the sheet writer's calls cost no file.
class NullSheet : public tabulon::platform::Sheet {
public:
    tabulon::platform::CellType cellType(int, int) override { return tabulon::platform::CellType::Empty; }
    bool isFormula(int, int) override { return false; }
    std::wstring readStr(int, int) override { return {}; }
    double readNum(int, int) override { return 0; }
    int firstRow() override { return 0; }
    // lastRow is one past the highest row written, and every other read reports an empty sheet.
    int lastRow() override { return rows; }
    int firstCol() override { return 0; }
    int lastCol() override { return 0; }
    bool writeStr(int row, int, std::wstring_view, tabulon::platform::Format*) override { return note(row); }
    bool writeNum(int row, int, double, tabulon::platform::Format*) override { return note(row); }
    // Rows outside 0 to 60000 abort, so the fuzzer reports them. Any other row only raises the
    // count, and each write reports success.
    bool note(int row)
    {
        if (row < 0 || row > 60000)
            __builtin_trap();  // the writer never passes its last row
        rows = std::max(rows, row + 1);
        return true;
    }
    int rows = 0;
};

class NullBook : public tabulon::platform::Book {
public:
    bool load(const std::filesystem::path&) override { return false; }
    bool save(const std::filesystem::path&) override { return false; }
    tabulon::platform::Sheet* addSheet(std::wstring_view) override
    {
        // A deque keeps earlier sheets at the same address when later ones are added, so pointers
        // from addSheet stay valid.
        sheets.emplace_back();
        return &sheets.back();
    }
    tabulon::platform::Sheet* getSheet(int) override { return nullptr; }
    int sheetCount() override { return static_cast<int>(sheets.size()); }
    // The writer gets null formats and fonts, and getSheet, load and save fail, so only the
    // writing calls do any work.
    tabulon::platform::Format* addFormat() override { return nullptr; }
    tabulon::platform::Font* addFont() override { return nullptr; }
    double datePack(int y, int mo, int d, int h, int mi, int s, int ms) override
    {
        // The real date packing is used, so date cells get real values.
        return tabulon::platform::DatePack(y, mo, d, h, mi, s, ms);
    }
    bool dateUnpack(double, int*, int*, int*, int*, int*, int*, int*) override { return false; }
    std::string errorMessage() override { return {}; }
    void release() override { sheets.clear(); }
    std::deque<NullSheet> sheets;
};

} // namespace

// First walks the records directly and checks that each message lies inside the copy and that the
// walk does not pass the end. Then it checks that EvtDispatch succeeds exactly when Parse does,
// and that each record gives at least one line. Last, it runs the sheet writer on a book that
// keeps nothing and ignores the result.
extern "C" int EvtFuzzOne(const std::uint8_t* data, std::size_t size)
{
    using namespace tabulon;
    ScriptedConversionUi ui;
    ConversionContext ctx = MakeContext(ui);

    // An exact-size copy, so that a read past the end is an overrun the sanitizer sees.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::optional<EvtLog> log = EvtLog::Parse(bytes.data(), bytes.size());
    std::size_t records = 0;
    if (log) {
        EvtRecord rec;
        std::size_t pos = kEvtHeaderLength;
        // The walk stops at the first position RecordAt refuses and otherwise advances by the
        // record's stride.
        for (; log->RecordAt(pos, rec); pos += rec.stride) {
            if (rec.message < bytes.data() || rec.message + rec.messageLength > bytes.data() + size)
                __builtin_trap();
            (void)EvtMessageText(rec);
            ++records;
        }
        // Ending exactly at size is allowed; only passing it aborts.
        if (pos > size)
            __builtin_trap();
    }
    TextChunks chunks;
    std::uint8_t flag = 0;
    const bool csv = EvtDispatch(ctx, bytes.data(), bytes.size(), chunks, flag);
    // CSV text must succeed exactly when the header parses.
    if (csv != log.has_value())
        __builtin_trap();
    if (csv) {
        std::size_t lines = 0;
        for (const QString& c : chunks)
            lines += static_cast<std::size_t>(c.count(QLatin1String("\r\n")));
        // Messages may hold CR LF of their own: at least one line per record.
        if (lines < records + 1)
            __builtin_trap();
    }
    NullBook book;
    EvtConverter converter;
    int row = 0;
    std::uint16_t counter = 0;
    EvtColumnSwitches off;
    // The event number and time columns are off, and the export time is fixed, so every run writes
    // the same cells.
    off.eventNo = off.time = false;
    ConversionContext sheetCtx = MakeContext(ui);
    sheetCtx.Options().eventColumns = off;
    sheetCtx.Options().exportTime = QStringLiteral("2026/01/01 00:00:00");
    (void)EvtToSheet(sheetCtx, converter, bytes.data(), bytes.size(), &book, row, QStringLiteral("f"), counter);
    return 0;
}

#ifdef TESSALY_FUZZ_ENTRY
// Built only with TESSALY_FUZZ_ENTRY, as the libFuzzer entry point over EvtFuzzOne.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return EvtFuzzOne(data, size);
}
#endif
