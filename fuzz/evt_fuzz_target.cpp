// Fuzzing entry over the ".evt" reader: recognition, record walk, CSV text and the
// sheet writer. Any crash, overrun or undefined behaviour is a finding.
#include "engine/evt_format.h"
#include "engine/evt_to_csv.h"
#include "engine/evt_to_sheet.h"
#include "null_book.h"
#include "scripted_ui.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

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
        for (; log->RecordAt(pos, rec); pos += rec.stride) {
            if (rec.message < bytes.data() || rec.message + rec.messageLength > bytes.data() + size)
                __builtin_trap();
            (void)EvtMessageText(rec);
            ++records;
        }
        if (pos > size)
            __builtin_trap();
    }
    TextChunks chunks;
    std::uint8_t flag = 0;
    const bool csv = EvtDispatch(ctx, bytes.data(), bytes.size(), chunks, flag);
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
    fuzz::NullBook book(16384, kEvtSheetLastRow);  // the writer never passes its last row
    EvtConverter converter;
    int row = 0;
    std::uint16_t counter = 0;
    EvtColumnSwitches off;
    off.eventNo = off.time = false;
    ConversionContext sheetCtx = MakeContext(ui);
    sheetCtx.Options().eventColumns = off;
    sheetCtx.Options().exportTime = QStringLiteral("2026/01/01 00:00:00");
    (void)EvtToSheet(sheetCtx, converter, bytes.data(), bytes.size(), &book, row, QStringLiteral("f"), counter);
    return 0;
}
