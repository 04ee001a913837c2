// Data logs written into workbook sheets, read back by openpyxl and xlrd.
#include "dtl_fixture.h"
#include "engine/dtl_to_sheet.h"
#include "engine/engine_texts.h"
#include "limited_book.h"
#include "python_books.h"
#include "french_locale.h"
#include "zip_entry.h"
#include "engine/XLSSheetGenerator.h"
#include "scripted_ui.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <random>

using namespace tabulon;
using namespace dtlfixture;
using platform::BookPtr;
using platform::CreateBookForFile;
using tabulon::test::DumpBook;
using tabulon::test::ExpectDateAndTime;
using tabulon::test::ExpectHeaderRow;
using tabulon::test::LimitedBook;
using tabulon::test::SheetShapes;

namespace {

// The interface the tests below hand to the writer; a silent one when none is set.
ScriptedConversionUi* g_ui = nullptr;
struct UiScope {
    explicit UiScope(ScriptedConversionUi& ui) { g_ui = &ui; }
    ~UiScope() { g_ui = nullptr; }
};

bool SheetOf(DtlConverter& converter, const std::uint8_t* bytes, std::size_t size, platform::Book* book,
             int& rows, const QString& title, const ChannelSettings& settings, std::uint16_t& all, int ms,
             ConvertMode mode)
{
    ScriptedConversionUi quiet;
    ConversionContext ctx = MakeContext(g_ui ? *g_ui : quiet, mode);
    return DtlToSheet(ctx, converter, bytes, size, book, rows, title, settings, all, ms);
}

// A log of `records` records of `channels` UINT16 channels, one a second from
// 2024-03-05 08:00:00.
Bytes uint16Log(int records, int channels)
{
    DtlBuilder b(0x11000);
    for (int c = 0; c < channels; ++c)
        b.channel(UINT16, 1);
    Bytes values(static_cast<size_t>(channels) * 2);
    for (int r = 0; r < records; ++r) {
        for (int c = 0; c < channels; ++c) {
            values[2 * c] = static_cast<uint8_t>(r + c);
            values[2 * c + 1] = static_cast<uint8_t>((r >> 8) & 0x7F);
        }
        b.record(storedTime(2024, 3, 5, 8, 0, 0) + static_cast<uint32_t>(r), 0, values);
    }
    return b.bytes();
}

struct Converted {
    bool ok = false;
    std::filesystem::path file;
};

Converted convert(const QTemporaryDir& dir, const QString& name, const Bytes& log, const QString& title,
                  const ChannelSettings& settings = {}, int ms = 1, ConvertMode mode = kModeCommandLine)
{
    Converted c;
    c.file = dir.filePath(name).toStdString();
    BookPtr book = CreateBookForFile(c.file);
    DtlConverter converter;
    int rows = 0;
    std::uint16_t all = 0;
    c.ok = SheetOf(converter, log.data(), log.size(), book.get(), rows, title, settings, all, ms, mode);
    EXPECT_EQ(rows, 0);
    if (c.ok && book->sheetCount() > 0) {
        EXPECT_TRUE(book->save(c.file)) << book->errorMessage();
    }
    return c;
}

} // namespace

class DtlSheetKinds : public ::testing::TestWithParam<const char*> {};

// Header row in the header format, date and time cells in formats 14 and 46, the
// millisecond column, scaled numbers and texts, as the independent readers see them.
TEST_P(DtlSheetKinds, HeaderDatesTimesAndValues)
{
    DtlBuilder b(0x12000);
    b.names(true).channel(UINT16, 1, "Température").channel(REAL32, 2, "").channel(STRING, 4, "Label");
    b.record(storedTime(2024, 3, 5, 13, 45, 30), 37, cat({u16(1234), real32(1.5f), utf8Text("ABC", 4)}));
    b.record(storedTime(2024, 3, 5, 13, 45, 31), 0, cat({u16(7), real32(-2.25f), utf8Text("", 4)}));
    const Bytes log = b.bytes();
    ChannelSettings settings(3);
    settings[0].Type = UINT16, settings[0].WordSize = 1, settings[0].ScalingOn = 1, settings[0].B = 0.1;
    settings[1].Type = REAL32, settings[1].WordSize = 2;
    settings[2].Type = STRING, settings[2].WordSize = 4;

    QTemporaryDir dir;
    const Converted c = convert(dir, QString("log.") + GetParam(), log, "log", settings);
    ASSERT_TRUE(c.ok);
    const QJsonObject dump = DumpBook(c.file, 10);
    EXPECT_EQ(dump["log"].toString(), "");
    const QJsonArray sheets = dump["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]["name"].toString(), "log");
    const QJsonArray rows = sheets[0]["rows"].toArray();
    ASSERT_EQ(rows.size(), 3);
    const bool xlsx = std::string(GetParam()) == "xlsx";

    ExpectHeaderRow(rows[0].toArray(),
                    {"Date", "Time", "Millisecond", QString::fromUtf8("Température"), "", "Label"}, xlsx);
    ExpectDateAndTime(rows[1][0].toArray(), rows[1][1].toArray(), xlsx, "2024-03-05T13:45:30.370000", 13, 45, 30);
    EXPECT_EQ(rows[1][2].toArray()[1].toString().toDouble(), 370);
    EXPECT_EQ(rows[1][2].toArray()[2].toString(), "General");
    EXPECT_NEAR(rows[1][3].toArray()[1].toString().toDouble(), 123.4, 1e-9);
    EXPECT_EQ(rows[1][4].toArray()[1].toString().toDouble(), 1.5);
    EXPECT_EQ(rows[1][5].toArray()[1].toString(), "ABC");
    EXPECT_EQ(rows[2][4].toArray()[1].toString().toDouble(), -2.25);
    EXPECT_FALSE(rows[1][3].toArray()[3].toBool()); // data cells carry no header font
}

INSTANTIATE_TEST_SUITE_P(Kinds, DtlSheetKinds, ::testing::Values("xls", "xlsx"));

// A log written into books under a French locale (a comma for the decimal mark in
// the C library and in Qt) gives what it gives under C: the same sheet part in the
// XLSX book, with points, and the same XLS bytes.
TEST(DtlToSheet, BooksDoNotFollowTheLocale)
{
    DtlBuilder b(0x11100);
    b.names(true).channel(REAL32, 2, "real");
    const float values[] = {2.5f, -40.25f, 1234.5f};
    for (int r = 0; r < 3; ++r)
        b.record(storedTime(2024, 1, 2, 3, 4, r), 25, real32(values[r]));
    const Bytes log = b.bytes();
    ChannelSettings settings(1);
    settings[0].Type = REAL32, settings[0].WordSize = 2;

    QTemporaryDir dir;
    std::string part[2];
    QByteArray xls[2];
    for (int french = 0; french < 2; ++french) {
        std::optional<tabulon::test::french_locale_scope> scope;
        if (french) {
            scope.emplace();
            ASSERT_TRUE(scope->ok()) << "the fr_FR.UTF-8 locale is missing (scripts/install-deps makes it)";
        }
        const Converted book = convert(dir, QString("b%1.xlsx").arg(french), log, "log", settings);
        const Converted old = convert(dir, QString("b%1.xls").arg(french), log, "log", settings);
        ASSERT_TRUE(book.ok && old.ok);
        part[french] = tabulon::test::zip_entry(book.file, "xl/worksheets/sheet1.xml");
        QFile f(QString::fromStdString(old.file.string()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        xls[french] = f.readAll();
    }
    for (const char* v : {"<v>2.5</v>", "<v>-40.25</v>", "<v>1234.5</v>", "<v>45293.12777777778</v>", "<v>0.1277777777777778</v>"})
        EXPECT_NE(part[0].find(v), std::string::npos) << v << " in " << part[0];
    EXPECT_EQ(part[1], part[0]);
    EXPECT_FALSE(xls[0].isEmpty());
    EXPECT_EQ(xls[1], xls[0]);
}

// Where the sheets break: 60000 data rows, or 1,500,000 cells counting the header row.
TEST(DtlToSheet, SheetLimits)
{
    struct Case {
        const char* file;
        int records;
        int channels;
        std::vector<std::pair<QString, int>> sheets; // name, rows with the header
    };
    const Case cases[] = {
        {"full.xlsx", 60000, 2, {{"log", 60001}, {"log-01", 1}}},
        {"three.xlsx", 120001, 2, {{"log", 60001}, {"log-01", 60001}, {"log-02", 2}}},
        {"three.xls", 120001, 2, {{"log", 60001}, {"log-01", 60001}, {"log-02", 2}}},
        {"wide.xlsx", 1500, 1000, {{"log", 1498}, {"log-01", 4}}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Converted out = convert(dir, c.file, uint16Log(c.records, c.channels), "log", {}, 0);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(SheetShapes(out.file), c.sheets);
        std::filesystem::remove(out.file);
    }
}

TEST(DtlToSheet, SheetTitles)
{
    QTemporaryDir dir;
    const Bytes log = uint16Log(60000, 1);
    const QString longTitle = QString(40, 'x');
    Converted c = convert(dir, "unnamed.xlsx", log, "");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(SheetShapes(c.file), (std::vector<std::pair<QString, int>>{{"unnamed", 60001}, {"unnamed-01", 1}}));
    {
        // The continuation sheet repeats the header row.
        BookPtr back = CreateBookForFile(c.file);
        ASSERT_TRUE(back->load(c.file));
        platform::Sheet* next = back->getSheet(1);
        EXPECT_EQ(next->readStr(0, 0), L"Date");
        EXPECT_EQ(next->readStr(0, 1), L"Time");
        EXPECT_EQ(next->lastRow(), 1);
    }
    // A title too long or holding characters the formats refuse: shortened and
    // replaced, the continuation keeps its suffix.
    c = convert(dir, "long.xls", log, longTitle.left(36) + "[a]:b");
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(SheetShapes(c.file), (std::vector<std::pair<QString, int>>{
                                       {QString(31, 'x'), 60001}, {QString(28, 'x') + "-01", 1}}));
}

// Files merged into one shared sheet: overflow sheets "All_01", "All_02" counted
// across files, the row counter carried from file to file.
TEST(DtlToSheet, MergedFilesShareTheAllSheet)
{
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("merged.xlsx").toStdString();
    BookPtr book = CreateBookForFile(file);
    DtlConverter converter;
    converter.SharedSheet = book->addSheet(LoadText(150).isEmpty() ? L"All" : LoadText(150).toStdWString());
    ASSERT_NE(converter.SharedSheet, nullptr);
    int rows = 0;
    std::uint16_t all = 0;
    const Bytes log = uint16Log(40000, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SheetOf(converter, log.data(), log.size(), book.get(), rows, "f", {}, all, 0, kModeCommandLine));
    EXPECT_EQ(all, 2);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(converter.SharedSheet, book->getSheet(2));
    ASSERT_TRUE(book->save(file));
    EXPECT_EQ(SheetShapes(file),
              (std::vector<std::pair<QString, int>>{{"All", 60001}, {"All_01", 60001}, {"All_02", 1}}));
}

TEST(DtlToSheet, RefusedInputs)
{
    ScriptedConversionUi ui;
    UiScope scoped(ui);
    QTemporaryDir dir;
    const Bytes log = uint16Log(3, 2);
    ChannelSettings oneLess(1);
    oneLess[0].Type = UINT16, oneLess[0].WordSize = 1;

    EXPECT_FALSE(convert(dir, "a.xlsx", log, "a", oneLess).ok);
    EXPECT_EQ(ui.consoleIds, std::vector<int>{text::kArgumentsInvalid});
    EXPECT_FALSE(convert(dir, "b.xlsx", log, "b", oneLess, 1, kModeSaveAs).ok);
    EXPECT_EQ(ui.consoleIds.size(), 1u); // no console line outside the command line

    EXPECT_FALSE(convert(dir, "c.xlsx", Bytes(log.begin(), log.begin() + 20), "c").ok);
    EXPECT_FALSE(convert(dir, "d.xlsx", Bytes(100, 0x41), "d").ok);

    DtlConverter converter;
    int rows = 0;
    std::uint16_t all = 0;
    EXPECT_FALSE(SheetOf(converter, log.data(), log.size(), nullptr, rows, "x", {}, all, 1, kModeCommandLine));
    EXPECT_TRUE(ui.boxIds.empty());
}

// A sheet that cannot be made: 61215 (console in mode 7, else a message box); no
// first sheet is a failure, a missing continuation sheet ends the writing only.
TEST(DtlToSheet, SheetThatCannotBeMade)
{
    ScriptedConversionUi ui;
    UiScope scoped(ui);
    const Bytes log = uint16Log(60005, 1);
    DtlConverter converter;
    int rows = 0;
    std::uint16_t all = 0;

    LimitedBook none(0);
    EXPECT_FALSE(SheetOf(converter, log.data(), log.size(), &none, rows, "x", {}, all, 0, kModeCommandLine));
    EXPECT_EQ(ui.consoleIds, std::vector<int>{text::kFailedNewWorksheet});

    LimitedBook one(1);
    EXPECT_TRUE(SheetOf(converter, log.data(), log.size(), &one, rows, "x", {}, all, 0, kModeSaveAs));
    EXPECT_EQ(ui.boxIds, std::vector<int>{text::kFailedNewWorksheet});
    EXPECT_EQ(one.sheetCount(), 1);
}

// Damaged and hostile logs through the sheet writer of both book kinds: no crash,
// no read past the end, and a book that still saves and loads back.
TEST(DtlToSheet, DamagedLogsNeverCrashTheSheetWriter)
{
    ScriptedConversionUi ui;
    UiScope scoped(ui);
    std::vector<Bytes> seeds;
    for (std::uint32_t v : {0x10000u, 0x11100u, 0x12000u})
        seeds.push_back(everyTypeLog(v, true, 3).bytes());
    std::mt19937 rng(20261214);
    QTemporaryDir dir;
    int written = 0;
    for (const char* kind : {"xls", "xlsx"}) {
        SCOPED_TRACE(kind);
        const std::filesystem::path file = dir.filePath(QString("d.") + kind).toStdString();
        for (int i = 0; i < 150; ++i) {
            Bytes b = seeds[rng() % seeds.size()];
            for (int e = 1 + static_cast<int>(rng() % 3); e > 0 && !b.empty(); --e) {
                if (rng() % 3 == 0)
                    b.resize(rng() % (b.size() + 1));
                else
                    b[rng() % std::min<std::size_t>(b.size(), 200)] = static_cast<std::uint8_t>(rng());
            }
            BookPtr book = CreateBookForFile(file);
            DtlConverter converter;
            int rows = 0;
            std::uint16_t all = 0;
            if (SheetOf(converter, b.data(), b.size(), book.get(), rows, "d", {}, all, 1, kModeCommandLine)
                && book->sheetCount() > 0) {
                ASSERT_TRUE(book->save(file)) << book->errorMessage();
                BookPtr back = CreateBookForFile(file);
                ASSERT_TRUE(back->load(file)) << back->errorMessage();
                XLSSheetGenerator reader;
                TextTable table;
                EXPECT_TRUE(reader.ReadSheet(back->getSheet(0), table));
                EXPECT_FALSE(table.empty());
                ++written;
            }
        }
    }
    EXPECT_GT(written, 50);  // enough damaged logs still convert to exercise the writer
}
