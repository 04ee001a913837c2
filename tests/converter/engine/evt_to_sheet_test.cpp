// Event logs written into workbook sheets, read back by openpyxl and xlrd.
#include "evt_fixture.h"
#include "engine/evt_to_sheet.h"
#include "limited_book.h"
#include "python_books.h"
#include "scripted_ui.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>


using namespace tabulon;
using namespace evtfixture;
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

bool SheetOf(EvtConverter& converter, const std::uint8_t* bytes, std::size_t size, platform::Book* book, int& row,
             const QString& title, std::uint16_t& counter, ConvertMode mode, const EvtColumnSwitches& columns,
             const QString& exportTime)
{
    ScriptedConversionUi quiet;
    ConversionContext ctx = MakeContext(g_ui ? *g_ui : quiet, mode);
    ctx.Options().eventColumns = columns;
    ctx.Options().exportTime = exportTime;
    return EvtToSheet(ctx, converter, bytes, size, book, row, title, counter);
}

struct Converted {
    bool ok = false;
    std::filesystem::path file;
};

Converted convert(const QTemporaryDir& dir, const QString& name, const Bytes& log, const QString& title,
                  const EvtColumnSwitches& columns = {}, const QString& exportTime = {})
{
    Converted c;
    c.file = dir.filePath(name).toStdString();
    BookPtr book = CreateBookForFile(c.file);
    EvtConverter converter;
    int row = 0;
    std::uint16_t counter = 0;
    c.ok = SheetOf(converter, log.data(), log.size(), book.get(), row, title, counter, kModeCommandLine, columns,
                      exportTime);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(counter, 0);
    if (c.ok && book->sheetCount() > 0) {
        EXPECT_TRUE(book->save(c.file)) << book->errorMessage();
    }
    return c;
}

QString cellText(const QJsonArray& rows, int r, int c)
{
    return rows[r].toArray()[c].toArray()[1].toString();
}

} // namespace

class EvtSheetKinds : public ::testing::TestWithParam<const char*> {};

// Titles in the header format, numbers, date and time cells in formats 14 and 46,
// the message as text, occurrence and elapsed time as numbers.
TEST_P(EvtSheetKinds, TitlesDatesTimesAndValues)
{
    EvtBuilder b(kLayoutB);
    Event e;
    e.time = storedTime(2012, 5, 1, 8, 15, 0);
    e.number = 12;
    e.category = 3;
    e.occurrence = 4000000000u;
    e.elapsed = 120;
    e.message = "Pump \"stopped\", Temp\xC3\xA9rature";
    b.event(e);
    QTemporaryDir dir;
    const Converted c = convert(dir, QString("log.") + GetParam(), b.bytes(), "log");
    ASSERT_TRUE(c.ok);
    const QJsonObject dump = DumpBook(c.file, 10);
    EXPECT_EQ(dump["log"].toString(), "");
    const QJsonArray sheets = dump["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0]["name"].toString(), "log");
    const QJsonArray rows = sheets[0]["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    const bool xlsx = std::string(GetParam()) == "xlsx";
    const QStringList titles{"Event", "Category", "Date", "Time", "Message", "Occurrence Count", "Elapsed Time"};
    ASSERT_EQ(rows[0].toArray().size(), titles.size());
    ExpectHeaderRow(rows[0].toArray(), titles, xlsx);
    EXPECT_EQ(cellText(rows, 1, 0).toDouble(), 12);
    EXPECT_EQ(cellText(rows, 1, 1).toDouble(), 3);
    ExpectDateAndTime(rows[1][2].toArray(), rows[1][3].toArray(), xlsx, "2012-05-01T08:15:00", 8, 15, 0);
    EXPECT_EQ(cellText(rows, 1, 4), QString::fromUtf8("Pump \"stopped\", Temp\xC3\xA9rature"));
    EXPECT_EQ(cellText(rows, 1, 5).toDouble(), 4000000000.0);
    EXPECT_EQ(cellText(rows, 1, 6).toDouble(), 120);
    EXPECT_FALSE(rows[1][4].toArray()[3].toBool());  // data cells carry no header font
}

INSTANTIATE_TEST_SUITE_P(Kinds, EvtSheetKinds, ::testing::Values("xls", "xlsx"));

// Layout A has no count columns; switches leave their columns out; the export time
// takes row 0, leaves row 1 empty and moves the titles to row 2.
TEST(EvtToSheet, ColumnsAndExportTime)
{
    QTemporaryDir dir;
    EvtColumnSwitches some;
    some.eventNo = some.time = false;
    Converted c = convert(dir, "a.xlsx", sampleLog(kLayoutA, 2).bytes(), "a", some, "2026/12/14 09:30:00");
    ASSERT_TRUE(c.ok);
    QJsonArray rows = DumpBook(c.file, 10)["sheets"].toArray().at(0)["rows"].toArray();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(cellText(rows, 0, 0), "2026/12/14 09:30:00");
    EXPECT_FALSE(rows[0].toArray()[0].toArray()[3].toBool());
    EXPECT_EQ(cellText(rows, 1, 0), "");
    EXPECT_EQ(rows[2].toArray().size(), 3);
    EXPECT_EQ(cellText(rows, 2, 0), "Category");
    EXPECT_EQ(cellText(rows, 2, 1), "Date");
    EXPECT_EQ(cellText(rows, 2, 2), "Message");
    EXPECT_EQ(cellText(rows, 3, 2), "Pump stopped");
    EXPECT_EQ(cellText(rows, 4, 0).toDouble(), 7);

    EvtColumnSwitches off;
    off.eventNo = off.category = off.date = off.time = off.occurrence = off.elapsed = false;
    c = convert(dir, "b.xls", sampleLog(kLayoutB, 1).bytes(), "b", off);
    ASSERT_TRUE(c.ok);
    rows = DumpBook(c.file, 10)["sheets"].toArray().at(0)["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toArray().size(), 1);
    EXPECT_EQ(cellText(rows, 0, 0), "Message");
    EXPECT_EQ(cellText(rows, 1, 0), "Pump stopped");
}

// Rows 0 to 60000 are used on a sheet; the next sheet begins right after the row
// that passes the limit. A 17-byte log gives the header rows alone.
TEST(EvtToSheet, SheetLimits)
{
    Bytes seventeen = EvtBuilder(kLayoutA).bytes();
    seventeen.push_back(9);
    const struct { const char* file; Bytes log; QString exportTime; std::vector<std::pair<QString, int>> sheets; } cases[] = {
        {"one.xlsx", seventeen, {}, {{"Pump", 1}}},
        {"full.xlsx", sampleLog(kLayoutA, 60000).bytes(), {}, {{"Pump", 60001}, {"Pump-01", 1}}},
        {"over.xlsx", sampleLog(kLayoutB, 60001).bytes(), {}, {{"Pump", 60001}, {"Pump-01", 2}}},
        {"time.xlsx", sampleLog(kLayoutA, 59999).bytes(), "2026/01/01 00:00:00", {{"Pump", 60001}, {"Pump-01", 4}}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Converted out = convert(dir, c.file, c.log, "Pump", {}, c.exportTime);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(SheetShapes(out.file), c.sheets);
        std::filesystem::remove(out.file);
    }
}

// Files merged into one shared sheet: the second file continues after the last row
// of the first without titles; overflow sheets "All_01", ... counted across files.
TEST(EvtToSheet, MergedFilesShareTheAllSheet)
{
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("merged.xlsx").toStdString();
    BookPtr book = CreateBookForFile(file);
    EvtConverter converter;
    converter.SharedSheet = book->addSheet(L"All");
    int row = 0;
    std::uint16_t counter = 0;
    const Bytes small = sampleLog(kLayoutB, 3).bytes();
    ASSERT_TRUE(SheetOf(converter, small.data(), small.size(), book.get(), row, "a", counter, kModeCommandLine, {}, {}));
    EXPECT_EQ(row, 4);
    ASSERT_TRUE(SheetOf(converter, small.data(), small.size(), book.get(), row, "b", counter, kModeCommandLine, {}, {}));
    EXPECT_EQ(row, 7);
    const Bytes big = sampleLog(kLayoutA, 70000).bytes();
    ASSERT_TRUE(SheetOf(converter, big.data(), big.size(), book.get(), row, "c", counter, kModeCommandLine, {}, {}));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(converter.SharedSheet, book->getSheet(1));
    EXPECT_EQ(row, 1 + (70000 - (60001 - 7)));
    ASSERT_TRUE(book->save(file));
    EXPECT_EQ(SheetShapes(file), (std::vector<std::pair<QString, int>>{{"All", 60001}, {"All_01", row}}));
    const QJsonArray rows = DumpBook(file, 8)["sheets"].toArray().at(0)["rows"].toArray();
    EXPECT_EQ(cellText(rows, 0, 0), "Event");
    EXPECT_EQ(cellText(rows, 4, 4), "Pump stopped");  // the second file's first record, no title row
    EXPECT_EQ(cellText(rows, 7, 4), "Pump stopped");  // the third file's first record
}

TEST(EvtToSheet, RefusedInputsAndSheetsThatCannotBeMade)
{
    ScriptedConversionUi ui;
    UiScope scoped(ui);
    const Bytes log = sampleLog(kLayoutA, 60005).bytes();
    EvtConverter converter;
    int row = 0;
    std::uint16_t counter = 0;
    BookPtr book = platform::createXlsxBook();
    const Bytes header(log.begin(), log.begin() + 16);
    EXPECT_FALSE(SheetOf(converter, header.data(), header.size(), book.get(), row, "x", counter, kModeCommandLine, {}, {}));
    EXPECT_FALSE(SheetOf(converter, log.data(), log.size(), nullptr, row, "x", counter, kModeCommandLine, {}, {}));
    EXPECT_EQ(book->sheetCount(), 0);
    EXPECT_TRUE(ui.consoleIds.empty());

    // No first sheet: 61215 on the console in mode 7, in a box otherwise.
    LimitedBook none(0);
    EXPECT_FALSE(SheetOf(converter, log.data(), log.size(), &none, row, "x", counter, kModeCommandLine, {}, {}));
    EXPECT_EQ(ui.consoleIds, std::vector<int>{61215});
    EXPECT_FALSE(SheetOf(converter, log.data(), log.size(), &none, row, "x", counter, kModeSaveAs, {}, {}));
    EXPECT_EQ(ui.boxIds, std::vector<int>{61215});

    // No overflow sheet: the writing stops there and succeeds; a merged conversion
    // gives up its shared sheet and hands back row 0.
    LimitedBook one(1);
    converter.SharedSheet = one.addSheet(L"All");
    row = 5;
    EXPECT_TRUE(SheetOf(converter, log.data(), log.size(), &one, row, "x", counter, kModeCommandLine, {}, {}));
    EXPECT_EQ(ui.consoleIds, (std::vector<int>{61215, 61215}));
    EXPECT_EQ(converter.SharedSheet, nullptr);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(one.sheetCount(), 1);
}
