// The workbook layer: books we write are read back by openpyxl and xlrd; books that
// openpyxl and xlwt make are read by ours; a failed save leaves the target alone.
#include "platform/book.h"
#include "file_size_limit.h"
#include "python_books.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace tabulon::platform;
using tabulon::test::DumpBook;
using tabulon::test::RunPython;

namespace {

// Indexes the JSON of DumpBook as sheets, then rows, then cells. As the tests below read the
// array, element 0 is the reader's kind of cell, 1 the value as text, 2 the number format, 3 bold,
// 4 the font colour and 5 the horizontal alignment.
QJsonArray cellOf(const QJsonObject& dump, int sheet, int row, int col)
{
    return dump["sheets"][sheet]["rows"][row][col].toArray();
}

// Reads in binary mode so the bytes can be compared with what was written, or damaged and written
// back, without any newline translation.
std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts every entry directly in the folder, files and folders alike, without descending; the save
// tests use it to see that nothing was left beside the target.
size_t filesIn(const std::filesystem::path& dir)
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
}

// The layout every sheet writer uses: a bold dark-red centred header, date and
// time cells in the built-in formats 14 and 46, plain numbers and texts.
struct Styles {
    // Each of the three is a pointer handed out by the book's addFormat, given by writeSample to
    // the cells it styles.
    Format* header;
    Format* date;
    Format* time;
};

// The one bold dark-red font goes to the header format only, so date and time cells keep the
// default font, which the read-back test checks as not bold.
Styles makeStyles(Book& book)
{
    Font* font = book.addFont();
    font->setColor(kColorDarkRed);
    font->setBold(true);
    Styles s{book.addFormat(), book.addFormat(), book.addFormat()};
    s.header->setFont(font);
    s.header->setAlignH(AlignH::Center);
    s.date->setNumFormat(kNumFormatShortDate);
    s.time->setNumFormat(kNumFormatElapsedTime);
    return s;
}

// Row 0 holds four headers; rows 1 to 3 hold a date with time and milliseconds, a time alone, a
// number and a text. For r = 1 the date is 2024-03-05 13:45:31.250, which openpyxl reports as
// "2024-03-05T13:45:31.250000". The ASSERT_NE returns from this helper only, so the calling test
// goes on after a failure.
void writeSample(Book& book)
{
    const Styles st = makeStyles(book);
    Sheet* sheet = book.addSheet(L"Data");
    ASSERT_NE(sheet, nullptr);
    sheet->writeStr(0, 0, L"Date", st.header);
    sheet->writeStr(0, 1, L"Time", st.header);
    sheet->writeStr(0, 2, L"Température €", st.header);
    sheet->writeStr(0, 3, L"Text", st.header);
    for (int r = 1; r <= 3; ++r) {
        // Packed through the book rather than DatePack, so the serial follows the book's own date
        // system.
        EXPECT_TRUE(sheet->writeNum(r, 0, book.datePack(2024, 3, 5, 13, 45, 30 + r, 250), st.date));
        // Year, month and day of 0 give a time alone: 13:45:31 packs to a fraction below 1 with no
        // day part, which openpyxl shows as a timedelta under the elapsed-time format.
        EXPECT_TRUE(sheet->writeNum(r, 1, book.datePack(0, 0, 0, 13, 45, 30 + r, 0), st.time));
        // Row 1 gets 0.1, which has no exact binary form and must still read back as "0.1"; rows 2
        // and 3 get 200 and 300.
        EXPECT_TRUE(sheet->writeNum(r, 2, r == 1 ? 0.1 : r * 100.0));
        // Row 2's text holds a character beyond the Basic Multilingual Plane, which both readers
        // must give back whole.
        EXPECT_TRUE(sheet->writeStr(r, 3, r == 2 ? std::wstring(L"ok 😀") : L"value " + std::to_wstring(r)));
    }
}

} // namespace

// Serials count days with 1 January 1900 as day 1, and the time of day as a fraction: 12:00 adds
// 0.5 and 06:00 adds 0.25. 1 March 1900 is 61, not 60, since 31 days of January and 29 of February
// come before it, as the 1900 date system counts a 29 February 1900.
TEST(BookDates, PackAndUnpack)
{
    struct Case { int y, mo, d, h, mi, s, ms; double serial; };
    const Case cases[] = {
        {2024, 3, 5, 0, 0, 0, 0, 45356.0},
        {2024, 3, 5, 12, 0, 0, 0, 45356.5},
        {1900, 1, 1, 0, 0, 0, 0, 1.0},
        {1900, 3, 1, 0, 0, 0, 0, 61.0},
        {1970, 1, 1, 6, 0, 0, 0, 25569.25},
        {0, 0, 0, 18, 0, 0, 0, 0.75},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(DatePack(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms), c.serial) << c.y << "-" << c.mo;
    }
    int y, mo, d, h, mi, s, ms;
    // The round trip must give back every part exactly, down to 990 ms, though the serial holds
    // the time as a binary fraction.
    ASSERT_TRUE(DateUnpack(DatePack(2026, 12, 14, 23, 59, 59, 990), &y, &mo, &d, &h, &mi, &s, &ms));
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}), std::vector<int>({2026, 12, 14, 23, 59, 59, 990}));
    // A serial below 1 has no date part; 0.5 unpacks to 12 o'clock.
    ASSERT_TRUE(DateUnpack(0.5, &y, &mo, &d, &h, &mi, &s, &ms));
    EXPECT_EQ(h, 12);
    // Negative serials are refused.
    EXPECT_FALSE(DateUnpack(-1, &y, &mo, &d, &h, &mi, &s, &ms));
}

TEST(BookNames, ValidSheetNames)
{
    struct Case { std::wstring in, suffix, out; };
    const Case cases[] = {
        {L"log", L"", L"log"},
        {L"a[b]c:d*e?f/g\\h", L"", L"a_b_c_d_e_f_g_h"},
        {std::wstring(40, L'x'), L"", std::wstring(31, L'x')},
        {L"'quoted'", L"", L"quoted"},
        {L"", L"", L"unnamed"},
        {std::wstring(40, L'x'), L"-01", std::wstring(28, L'x') + L"-01"},
        {L"short", L"-02", L"short-02"},
        {L"history", L"", L"history_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidSheetName(c.in, c.suffix), c.out);
}

// Only a last extension of .xls, in any case, picks XLS: "data.xls.xlsx" ends in .xlsx, ".xls"
// alone counts as a name with no extension, a folder called a.xls does not count, and a backslash
// path still ends in .xls.
TEST(BookKind, ChosenFromTheFileName)
{
    struct Case { const char* path; bool xls; };
    const Case cases[] = {
        {"data.xls", true},        {"data.xlsx", false},     {"data.xls.xlsx", false},
        {".xls", false},           {"DATA.XLS", true},       {"/home/a.xls/data.csv", false},
        {"C:\\out\\log.xls", true}, {"data.csv", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsXlsFileName(c.path), c.xls) << c.path;
}

// Both kinds: values, cell kinds, number formats, header font and sheet names as
// the independent readers see them, without a warning.
class WrittenBook : public ::testing::TestWithParam<const char*> {};

// Writes the sample sheet plus two more, saves, then compares what DumpBook reports with what was
// written, for the kind named by the test parameter.
TEST_P(WrittenBook, ReadBackByTheIndependentReader)
{
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QString("out.") + GetParam()).toStdString();
    BookPtr book = CreateBookForFile(file);
    writeSample(*book);
    Sheet* second = book->addSheet(L"Data");           // same name: made unique
    ASSERT_NE(second, nullptr);
    second->writeStr(0, 0, L"second");
    // 17 characters of name plus 30 y's: the six forbidden characters become underscores and the
    // 47 characters are cut to 31, which leaves 14 y's as checked below.
    Sheet* third = book->addSheet(L"logs/2024:[all]*?" + std::wstring(30, L'y'));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(book->sheetCount(), 3);
    ASSERT_TRUE(book->save(file)) << book->errorMessage();
    book->release();

    const QJsonObject dump = DumpBook(file);
    // An empty log means the reader printed no warning while opening the file.
    EXPECT_EQ(dump["log"].toString(), "");
    const QJsonArray sheets = dump["sheets"].toArray();
    ASSERT_EQ(sheets.size(), 3);
    EXPECT_EQ(sheets[0]["name"].toString(), "Data");
    // The second "Data" takes the suffix "~2".
    EXPECT_EQ(sheets[1]["name"].toString(), "Data~2");
    EXPECT_EQ(sheets[2]["name"].toString(), "logs_2024__all___yyyyyyyyyyyyyy");

    const bool xlsx = std::string(GetParam()) == "xlsx";
    const QJsonArray header = cellOf(dump, 0, 0, 2);
    EXPECT_EQ(header[1].toString(), QString::fromUtf8("Température €"));
    EXPECT_TRUE(header[3].toBool()); // bold
    // XLSX gives the colour as an ARGB hex string and the alignment by name; XLS gives the palette
    // index and the alignment code 2 for centred.
    if (xlsx) {
        EXPECT_EQ(header[4].toString(), "FF800000");
        EXPECT_EQ(header[5].toString(), "center");
    } else {
        EXPECT_EQ(header[4].toInt(), kColorDarkRed);
        EXPECT_EQ(header[5].toInt(), 2);
    }

    const QJsonArray date = cellOf(dump, 0, 1, 0);
    const QJsonArray time = cellOf(dump, 0, 1, 1);
    // openpyxl names built-in format 14 "mm-dd-yy" and the XLS dump "m/d/yy". The elapsed-time
    // cell becomes a timedelta in openpyxl, while the dump marks both XLS cells as dates, so the
    // XLS date value is compared as a serial.
    if (xlsx) {
        EXPECT_EQ(date[0].toString(), "datetime");
        EXPECT_EQ(date[1].toString(), "2024-03-05T13:45:31.250000");
        EXPECT_EQ(date[2].toString(), "mm-dd-yy");
        EXPECT_EQ(time[0].toString(), "timedelta");
        EXPECT_EQ(time[1].toString(), "13:45:31");
        EXPECT_EQ(time[2].toString(), "[h]:mm:ss");
    } else {
        EXPECT_EQ(date[0].toString(), "date");
        EXPECT_EQ(date[2].toString(), "m/d/yy");
        EXPECT_DOUBLE_EQ(date[1].toString().toDouble(), DatePack(2024, 3, 5, 13, 45, 31, 250));
        EXPECT_EQ(time[0].toString(), "date");
        EXPECT_EQ(time[2].toString(), "[h]:mm:ss");
    }
    EXPECT_FALSE(date[3].toBool()); // data cells are not bold
    const QJsonArray number = cellOf(dump, 0, 1, 2);
    // Plain numbers keep the General format.
    EXPECT_EQ(number[0].toString(), xlsx ? "float" : "number");
    EXPECT_EQ(number[1].toString(), "0.1");
    EXPECT_EQ(number[2].toString(), "General");
    EXPECT_EQ(cellOf(dump, 0, 2, 3)[1].toString(), QString::fromUtf8("ok 😀"));
    EXPECT_EQ(cellOf(dump, 0, 3, 2)[1].toString(), xlsx ? "300" : "300.0");
}

INSTANTIATE_TEST_SUITE_P(Kinds, WrittenBook, ::testing::Values("xls", "xlsx"));

// Many distinct texts: the XLS shared-string table runs over several CONTINUE
// records, with texts cut at record ends, in 8-bit and 16-bit characters.
TEST_P(WrittenBook, ManyTextsReadBackByBothReaders)
{
    // Each text is "text i " followed by i % 97 copies of one character: Ω when i is a multiple of
    // 3 and a otherwise. Texts thus alternate between needing 16-bit characters and fitting 8-bit
    // ones, and run up to 96 characters past the prefix; i = 3 gives "text 3 ΩΩΩ" and i = 4 "text
    // 4 aaaa". The index makes all 3000 distinct.
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QString("texts.") + GetParam()).toStdString();
    auto text = [](int i) {
        std::wstring s = L"text " + std::to_wstring(i) + L" ";
        s += std::wstring(static_cast<size_t>(i % 97), i % 3 == 0 ? L'Ω' : L'a');
        return s;
    };
    {
        // The book is destroyed at the end of this block, before either reader opens the file.
        BookPtr book = CreateBookForFile(file);
        Sheet* sheet = book->addSheet(L"texts");
        for (int i = 0; i < 3000; ++i)
            ASSERT_TRUE(sheet->writeStr(i, 0, text(i)));
        ASSERT_TRUE(book->save(file)) << book->errorMessage();
    }
    const QJsonObject dump = DumpBook(file);
    EXPECT_EQ(dump["log"].toString(), "");
    BookPtr back = CreateBookForFile(file);
    ASSERT_TRUE(back->load(file)) << back->errorMessage();
    Sheet* sheet = back->getSheet(0);
    ASSERT_NE(sheet, nullptr);
    // lastRow is one past the last row: rows 0 to 2999 give 3000.
    EXPECT_EQ(sheet->lastRow(), 3000);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(cellOf(dump, 0, i, 0)[1].toString().toStdWString(), text(i)) << i;
        ASSERT_EQ(sheet->readStr(i, 0), text(i)) << i;
    }
}

// A full XLS sheet of 60000 x 32 numbers: a file over 7 MB, whose allocation table
// needs the compound file's extra index sectors.
TEST(XlsBook, FullSheetOpensInXlrd)
{
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("big.xls").toStdString();
    {
        // Row 0 holds headers "CH 1" to "CH 32"; each later cell holds r + c / 100, so row 60000,
        // column 31 is 60000.31.
        BookPtr book = createXlsBook();
        Sheet* sheet = book->addSheet(L"big");
        for (int c = 0; c < 32; ++c)
            sheet->writeStr(0, c, L"CH " + std::to_wstring(c + 1));
        for (int r = 1; r <= 60000; ++r)
            for (int c = 0; c < 32; ++c)
                sheet->writeNum(r, c, r + c / 100.0);
        ASSERT_TRUE(book->save(file)) << book->errorMessage();
    }
    // 7u << 20 is 7 MiB.
    EXPECT_GT(std::filesystem::file_size(file), 7u << 20);
    // The script prints the row and column counts, two cells and xlrd's log, whose repr must be ''
    // for a load without warnings.
    static const char* script = R"(
import io, sys, xlrd
log = io.StringIO()
b = xlrd.open_workbook(sys.argv[1], logfile=log)
s = b.sheet_by_index(0)
print(s.nrows, s.ncols, s.cell_value(0, 31), s.cell_value(60000, 31), repr(log.getvalue()))
)";
    const auto r = RunPython(script, {QString::fromStdString(file.string())});
    ASSERT_TRUE(r.ok) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "60001 32 CH 32 60000.31 ''");

    // Our own reader must agree: 60001 rows and 32 columns, each count one past the last index.
    BookPtr back = createXlsBook();
    ASSERT_TRUE(back->load(file)) << back->errorMessage();
    Sheet* s = back->getSheet(0);
    EXPECT_EQ(s->lastRow(), 60001);
    EXPECT_EQ(s->lastCol(), 32);
    EXPECT_DOUBLE_EQ(s->readNum(60000, 31), 60000.31);
    EXPECT_EQ(s->readStr(0, 5), L"CH 6");
}

// Books made by openpyxl (shared strings, formulas, dates, gaps, a chart sheet,
// which holds no cells and is left out) and by xlwt.
TEST(LoadedBook, ReadsWhatOtherProgramsWrite)
{
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("in.xlsx");
    const QString xls = dir.filePath("in.xls");
    // The lines with wb and ws fill the openpyxl book, those with b the xlwt one, and both write
    // the same cells. openpyxl's B2 is row 1, column 1 here, so the used range starts at 1 and
    // ends one past D3 and C4, at 4.
    static const char* fill = R"(
ws = wb.active
ws.title = "values"
ws["B2"] = "Date"; ws["C2"] = 0.1; ws["D2"] = 100
ws["B3"] = datetime.datetime(2024, 3, 5, 13, 45, 30); ws["B3"].number_format = "yyyy-mm-dd hh:mm:ss"
ws["D3"] = "x"; ws["C4"] = True
f = wb.create_sheet("formulas")
f["A1"] = 1; f["B1"] = "=A1+1"
from openpyxl.chart import BarChart, Reference
chart = BarChart(); chart.add_data(Reference(f, min_col=1, min_row=1, max_row=1))
wb.create_chartsheet("chart").add_chart(chart)
s = b.add_sheet("values")
s.write(1, 1, "Date"); s.write(1, 2, 0.1); s.write(1, 3, 100)
s.write(2, 1, datetime.datetime(2024, 3, 5, 13, 45, 30), xlwt.easyxf(num_format_str="YYYY-MM-DD hh:mm:ss"))
s.write(2, 3, "x"); s.write(3, 2, True)
g = b.add_sheet("formulas")
g.write(0, 0, 1); g.write(0, 1, xlwt.Formula("A1+1"))
)";
    const auto r = tabulon::test::MakeBooks(fill, xlsx, xls);
    ASSERT_TRUE(r.ok) << r.err.toStdString();

    for (const QString& path : {xlsx, xls}) {
        SCOPED_TRACE(path.toStdString());
        BookPtr book = CreateBookForFile(path.toStdString());
        ASSERT_TRUE(book->load(path.toStdString())) << book->errorMessage();
        ASSERT_EQ(book->sheetCount(), 2);
        Sheet* s = book->getSheet(0);
        EXPECT_EQ(s->firstRow(), 1);
        EXPECT_EQ(s->lastRow(), 4);
        EXPECT_EQ(s->firstCol(), 1);
        EXPECT_EQ(s->lastCol(), 4);
        EXPECT_EQ(s->cellType(1, 1), CellType::String);
        EXPECT_EQ(s->readStr(1, 1), L"Date");
        EXPECT_EQ(s->cellType(1, 2), CellType::Number);
        EXPECT_DOUBLE_EQ(s->readNum(1, 2), 0.1);
        EXPECT_DOUBLE_EQ(s->readNum(1, 3), 100);
        // C3 is a gap between written cells.
        EXPECT_EQ(s->cellType(2, 2), CellType::Empty);
        // The True in C4 keeps its boolean kind.
        EXPECT_EQ(s->cellType(3, 2), CellType::Boolean);
        EXPECT_FALSE(s->isFormula(1, 2));
        int y, mo, d, h, mi, sec, ms;
        // The date comes back as a serial and is unpacked through the book, so it follows the
        // book's date system.
        ASSERT_TRUE(book->dateUnpack(s->readNum(2, 1), &y, &mo, &d, &h, &mi, &sec, &ms));
        EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, sec}), std::vector<int>({2024, 3, 5, 13, 45, 30}));
        // Reading backwards restarts the stream.
        EXPECT_EQ(s->readStr(2, 3), L"x");
        // (1, 1) lies before (2, 3), just read, so this read goes backwards.
        EXPECT_EQ(s->readStr(1, 1), L"Date");
        Sheet* f = book->getSheet(1);
        EXPECT_FALSE(f->isFormula(0, 0));
        EXPECT_TRUE(f->isFormula(0, 1));
        // Index 2 is past the two sheets counted, so getSheet gives null rather than the chart.
        EXPECT_EQ(book->getSheet(2), nullptr);
    }
}

// A book of the 1904 date system gives and takes serials counted from 1904 until it
// is released; a loaded book makes no sheet, format or font and is not saved.
TEST(LoadedBook, Dates1904AndReadOnly)
{
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("in.xlsx");
    const QString xls = dir.filePath("in.xls");
    static const char* fill = R"(
from openpyxl.utils.datetime import CALENDAR_MAC_1904
wb.epoch = CALENDAR_MAC_1904
wb.active["A1"] = datetime.datetime(2024, 3, 5, 13, 45, 30)
b.dates_1904 = True
b.add_sheet("s").write(0, 0, datetime.datetime(2024, 3, 5, 13, 45, 30), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
)";
    const auto r = tabulon::test::MakeBooks(fill, xlsx, xls);
    ASSERT_TRUE(r.ok) << r.err.toStdString();
    const std::string readOnly = "the book was loaded from a file and is read-only";
    for (const QString& path : {xlsx, xls}) {
        SCOPED_TRACE(path.toStdString());
        const std::filesystem::path file = path.toStdString();
        BookPtr book = CreateBookForFile(file);
        ASSERT_TRUE(book->load(file)) << book->errorMessage();
        const double serial = book->getSheet(0)->readNum(0, 0);
        // In the 1900 system this moment is 45356 + 49530/86400 = 45356.57326...; the 1904 system
        // counts 1462 days fewer, giving the 43894.57326... read here.
        EXPECT_NEAR(serial, 43894.57326388889, 1e-9);
        int y, mo, d, h, mi, sec, ms;
        ASSERT_TRUE(book->dateUnpack(serial, &y, &mo, &d, &h, &mi, &sec, &ms));
        EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, sec}), std::vector<int>({2024, 3, 5, 13, 45, 30}));
        EXPECT_NEAR(book->datePack(2024, 3, 5, 13, 45, 30, 0), serial, 1e-9);
        EXPECT_DOUBLE_EQ(book->datePack(0, 0, 0, 12, 0, 0, 0), 0.5);  // a time alone has no date to shift

        // The loaded book refuses to add a sheet, format or font and to save, with the same
        // message, and keeps its one sheet.
        EXPECT_EQ(book->addSheet(L"new"), nullptr);
        EXPECT_EQ(book->errorMessage(), readOnly);
        EXPECT_EQ(book->addFormat(), nullptr);
        EXPECT_EQ(book->addFont(), nullptr);
        EXPECT_FALSE(book->save(dir.filePath("out." + QFileInfo(path).suffix()).toStdString()));
        EXPECT_EQ(book->errorMessage(), readOnly);
        EXPECT_EQ(book->sheetCount(), 1);

        // After release the book is empty and new again: packing uses the 1900 system, 1462 days
        // more than before, and sheets can be added.
        book->release();
        EXPECT_EQ(book->sheetCount(), 0);
        EXPECT_NEAR(book->datePack(2024, 3, 5, 13, 45, 30, 0), serial + 1462, 1e-9);
        EXPECT_NE(book->addSheet(L"new"), nullptr);
    }
}

// The XLS format holds so many formats and fonts; XLSX sets no such cap.
TEST(NewBook, FormatAndFontCaps)
{
    BookPtr xls = createXlsBook();
    BookPtr xlsx = createXlsxBook();
    // Both kinds take 4000 formats; XLS then refuses the next with "too many formats" while XLSX
    // gives one more. Fonts on XLS stop after 500.
    for (int i = 0; i < 4000; ++i) {
        ASSERT_NE(xls->addFormat(), nullptr) << i;
        ASSERT_NE(xlsx->addFormat(), nullptr) << i;
    }
    EXPECT_EQ(xls->addFormat(), nullptr);
    EXPECT_EQ(xls->errorMessage(), "too many formats");
    EXPECT_NE(xlsx->addFormat(), nullptr);
    for (int i = 0; i < 500; ++i)
        ASSERT_NE(xls->addFont(), nullptr) << i;
    EXPECT_EQ(xls->addFont(), nullptr);
    EXPECT_EQ(xls->errorMessage(), "too many fonts");
    EXPECT_NE(xlsx->addFont(), nullptr);
}

// Rows are read whole wherever the blocks of the unzipped stream end: inside a
// closing tag of one of many short rows, or many times inside one wide row.
TEST(XlsxBook, RowsReadWholeAcrossBlockBoundaries)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("rows.xlsx");
    // The script writes 120000 rows of one number each, except rows 1, 40001 and 80001, which hold
    // 16384 numbers; cell (r, c) is r + 0.25 + c. These values are exact in binary, so they are
    // compared with != instead of a tolerance.
    static const char* script = R"(
import sys, openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("rows")
for r in range(120000):
    ws.append([r + 0.25 + c for c in range(16384 if r % 40000 == 1 else 1)])
wb.save(sys.argv[1])
)";
    const auto r = RunPython(script, {file});
    ASSERT_TRUE(r.ok) << r.err.toStdString();
    BookPtr book = CreateBookForFile(file.toStdString());
    ASSERT_TRUE(book->load(file.toStdString())) << book->errorMessage();
    Sheet* s = book->getSheet(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->lastRow(), 120000);
    EXPECT_EQ(s->lastCol(), 16384);
    // Mismatches are counted and checked once at the end, so a fault gives one failure rather than
    // one per row.
    int wrong = 0;
    for (int row = 0; row < 120000; ++row) {
        if (s->readNum(row, 0) != row + 0.25)
            ++wrong;
        // Only the wide rows have column 16383, their last one.
        if (row % 40000 == 1 && s->readNum(row, 16383) != row + 0.25 + 16383)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

// Damaged or foreign files: a clear error, no crash.
TEST(LoadedBook, RefusesDamagedFiles)
{
    QTemporaryDir dir;
    const std::filesystem::path good = dir.filePath("good.xlsx").toStdString();
    const std::filesystem::path goodXls = dir.filePath("good.xls").toStdString();
    for (const auto& p : {good, goodXls}) {
        BookPtr b = CreateBookForFile(p);
        writeSample(*b);
        ASSERT_TRUE(b->save(p));
    }
    // Seed 7 makes the 5000 bytes of noise the same in every run.
    std::mt19937 rng(7);
    std::string noise(5000, '\0');
    for (auto& c : noise)
        c = static_cast<char>(rng());
    struct Case { std::string name; std::string bytes; };
    const std::string xlsxBytes = readAll(good);
    const std::string xlsBytes = readAll(goodXls);
    // Bytes 512 to 1023 of the good XLS are set to 0xFF, the sector right after the compound
    // file's 512-byte header; the size bound keeps a shorter file from being overrun.
    std::string xlsSmashed = xlsBytes;
    for (size_t i = 512; i < 1024 && i < xlsSmashed.size(); ++i)
        xlsSmashed[i] = '\xFF';
    // Each case is written under its own name, and the extension decides which reader
    // CreateBookForFile picks, so "zip.xls" gives XLSX bytes to the XLS reader.
    const Case cases[] = {
        {"empty.xlsx", ""},
        {"noise.xlsx", noise},
        {"half.xlsx", xlsxBytes.substr(0, xlsxBytes.size() / 2)},
        {"empty.xls", ""},
        {"noise.xls", noise},
        {"half.xls", xlsBytes.substr(0, xlsBytes.size() / 2)},
        {"header.xls", xlsBytes.substr(0, 512)},
        {"smashed.xls", xlsSmashed},
        {"zip.xls", xlsxBytes},
    };
    for (const auto& c : cases) {
        const std::filesystem::path p = dir.filePath(QString::fromStdString(c.name)).toStdString();
        std::ofstream(p, std::ios::binary) << c.bytes;
        BookPtr book = CreateBookForFile(p);
        const bool loaded = book->load(p);
        if (loaded) {
            // A damaged table may still leave readable cells; reading them must be safe.
            for (int i = 0; i < book->sheetCount(); ++i) {
                Sheet* s = book->getSheet(i);
                for (int r = s->firstRow(); r < s->lastRow(); ++r)
                    for (int k = s->firstCol(); k < s->lastCol(); ++k)
                        (void)s->readStr(r, k);
            }
        } else {
            // A refused load must leave a message other than "ok".
            EXPECT_NE(book->errorMessage(), "ok") << c.name;
        }
        // rfind with start 0 tests for a prefix: empty and noise files must never load, while
        // half, header and smashed files may.
        EXPECT_FALSE(c.name.rfind("empty", 0) == 0 && loaded) << c.name;
        EXPECT_FALSE(c.name.rfind("noise", 0) == 0 && loaded) << c.name;
    }
}

TEST(XlsxBook, RowsMustArriveInOrder)
{
    // The XLSX writer takes rows in rising order: after row 5, row 3 is refused, but another cell
    // of row 5 is still accepted.
    BookPtr book = createXlsxBook();
    Sheet* s = book->addSheet(L"s");
    EXPECT_TRUE(s->writeNum(5, 0, 1));
    EXPECT_FALSE(s->writeNum(3, 0, 1));
    EXPECT_TRUE(s->writeNum(5, 1, 1));
}

// A save that fails part-way (the file size limit stops the write) reports the
// failure and leaves the previous file untouched, with no stray file beside it.
TEST_P(WrittenBook, FailedSaveLeavesTheTargetAlone)
{
    QTemporaryDir dir;
    const std::filesystem::path target = dir.filePath(QString("keep.") + GetParam()).toStdString();
    // The target already holds text; the new book gets 160000 random numbers from seed 1, well
    // over the 64 KiB the size limit allows.
    std::ofstream(target, std::ios::binary) << "previous contents";

    BookPtr book = CreateBookForFile(target);
    Sheet* s = book->addSheet(L"s");
    std::mt19937 rng(1);
    for (int r = 0; r < 20000; ++r)
        for (int c = 0; c < 8; ++c)
            s->writeNum(r, c, static_cast<double>(rng()));

    bool saved = true;
    {
        // save is called only while the limit object is alive, inside this block.
        tessaly::testing::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.active());
        saved = book->save(target);
    }

    EXPECT_FALSE(saved);
    EXPECT_NE(book->errorMessage(), "ok");
    // The old bytes are still there and the folder holds only the target, so no partial file was
    // left behind.
    EXPECT_TRUE(readAll(target) == "previous contents");
    EXPECT_EQ(filesIn(dir.path().toStdString()), 1u);

    // A target that is a folder cannot be replaced either.
    BookPtr other = CreateBookForFile(target);
    // This book must fail to save over an existing folder, leave it a folder and add no file: the
    // count is the target plus the folder.
    other->addSheet(L"s")->writeNum(0, 0, 1);
    const std::filesystem::path folder = dir.filePath(QString("folder.") + GetParam()).toStdString();
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(other->save(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(filesIn(dir.path().toStdString()), 2u);
}

TEST(Book, EmptyBookIsNotSaved)
{
    QTemporaryDir dir;
    // A book with no sheet is refused by save and no file appears; the same path serves both
    // kinds, since the first attempt creates nothing.
    BookPtr books[] = {createXlsBook(), createXlsxBook()};
    for (auto& book : books) {
        const std::filesystem::path p = dir.filePath("none").toStdString();
        EXPECT_FALSE(book->save(p));
        EXPECT_FALSE(std::filesystem::exists(p));
    }
}

// Random damage to sound books (bytes changed, cut short, a sheet's XML cut inside
// a sound zip): every load ends with a clear answer and reading never goes astray.
TEST(LoadedBook, RandomDamageIsHandled)
{
    QTemporaryDir dir;
    const std::filesystem::path xls = dir.filePath("good.xls").toStdString();
    const std::filesystem::path xlsx = dir.filePath("good.xlsx").toStdString();
    // Each good book holds the sample sheet and a "more" sheet of 300 texts spread over seven
    // columns, with only 50 distinct texts.
    for (const auto& p : {xls, xlsx}) {
        BookPtr b = CreateBookForFile(p);
        writeSample(*b);
        Sheet* more = b->addSheet(L"more");
        for (int r = 0; r < 300; ++r)
            more->writeStr(r, r % 7, L"text " + std::to_wstring(r % 50));
        ASSERT_TRUE(b->save(p));
    }
    const std::filesystem::path cut = dir.filePath("cut.xlsx").toStdString();
    // The script copies the XLSX zip entry by entry, changing only xl/worksheets/sheet2.xml: cut
    // to its first half in the first copy, and with the row numbered 2 renumbered 0 in the second.
    static const char* script = R"(
import sys, zipfile
for out, change in ((sys.argv[2], lambda d: d[: len(d) // 2]),
                    (sys.argv[3], lambda d: d.replace(b'<row r="2"', b'<row r="0"'))):
    with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(out, "w") as dst:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename == "xl/worksheets/sheet2.xml":
                data = change(data)
            dst.writestr(info, data)
)";
    const std::filesystem::path badRow = dir.filePath("badrow.xlsx").toStdString();
    ASSERT_TRUE(RunPython(script, {QString::fromStdString(xlsx.string()), QString::fromStdString(cut.string()),
                                   QString::fromStdString(badRow.string())})
                    .ok);
    // Both damaged books lie inside a sound zip, so the load must fail and its message must name
    // the sheet.
    for (const auto& p : {cut, badRow}) {
        BookPtr damaged = createXlsxBook();
        EXPECT_FALSE(damaged->load(p)) << p;
        EXPECT_NE(damaged->errorMessage().find("sheet"), std::string::npos) << damaged->errorMessage();
    }

    std::mt19937 rng(42);
    for (const auto& good : {xls, xlsx}) {
        const std::string bytes = readAll(good);
        // 150 variants of each book: 1 to 8 bytes are changed at random, and every tenth (i = 0,
        // 10, ...) is also cut to a random length, which may be zero.
        for (int i = 0; i < 150; ++i) {
            std::string damaged = bytes;
            const int changes = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < changes; ++k)
                damaged[rng() % damaged.size()] = static_cast<char>(rng());
            if (i % 10 == 0)
                damaged.resize(rng() % damaged.size());
            // Variants share the names d0 to d149 across kinds but differ by extension, which also
            // picks the reader.
            const std::filesystem::path p = dir.filePath(QString("d%1").arg(i)).toStdString()
                                            + good.extension().string();
            std::ofstream(p, std::ios::binary) << damaged;
            BookPtr book = CreateBookForFile(p);
            if (!book->load(p)) {
                EXPECT_NE(book->errorMessage(), "ok");
                continue;
            }
            for (int s = 0; s < book->sheetCount(); ++s) {
                Sheet* sheet = book->getSheet(s);
                // Reading stops at 400 rows and 20 columns, and each cell is read as type, text
                // and number whatever its kind.
                for (int r = sheet->firstRow(); r < std::min(sheet->lastRow(), 400); ++r)
                    for (int c = sheet->firstCol(); c < std::min(sheet->lastCol(), 20); ++c) {
                        (void)sheet->cellType(r, c);
                        (void)sheet->readStr(r, c);
                        (void)sheet->readNum(r, c);
                    }
            }
        }
    }
}

// A small workbook stream kept in the compound file's 64-byte short sectors, as
// some programs store books under 4096 bytes; RK and MULRK number cells.
TEST(XlsBook, ReadsAStreamInShortSectors)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("short.xls");
    // The script builds a compound file by hand: a workbook stream under 4096 bytes, padded to
    // 64-byte units, holding a sheet named S with 42.5 at (0, 0), 7 at (1, 0), and 8 and -9 side
    // by side in row 2. It then opens the file with xlrd and fails unless xlrd reads the same
    // values, so a failure after it lies in our reader.
    static const char* script = R"(
import struct, sys
def rec(t, d): return struct.pack("<HH", t, len(d)) + d
def bof(dt): return rec(0x0809, struct.pack("<HHHHII", 0x0600, dt, 0x0DBB, 0x07CC, 0, 6))
def rk_int(v): return (v << 2) | 2
sheet = bof(0x10) + rec(0x0203, struct.pack("<HHHd", 0, 0, 0, 42.5)) \
    + rec(0x027E, struct.pack("<HHHI", 1, 0, 0, rk_int(7))) \
    + rec(0x00BD, struct.pack("<HHHIHIH", 2, 1, 0, rk_int(8), 0, rk_int(-9) & 0xFFFFFFFF, 2)) \
    + rec(0x000A, b"")
name = b"S"
glob_len = len(bof(5)) + 4 + 8 + len(name) + 4
glob = bof(5) + rec(0x0085, struct.pack("<IHBB", glob_len, 0, len(name), 0) + name) + rec(0x000A, b"")
stream = glob + sheet
assert len(stream) < 4096
mini = stream + b"\0" * (-len(stream) % 64)
nmini = len(mini) // 64
container = mini + b"\0" * (-len(mini) % 512)
ncont = len(container) // 512
FREE, END, FATS = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD
fat = [FATS, END, END] + [4 + i if i + 1 < ncont else END for i in range(ncont)]
fat += [FREE] * (128 - len(fat))
minifat = [i + 1 if i + 1 < nmini else END for i in range(nmini)] + [FREE] * (128 - nmini)
def entry(n, typ, child, start, size):
    u = n.encode("utf-16-le")
    e = u + b"\0" * (64 - len(u)) + struct.pack("<HBB", len(u) + 2 if n else 0, typ, 1)
    e += struct.pack("<III", FREE, FREE, child) + b"\0" * 36 + struct.pack("<III", start, size, 0)
    return e
dirsec = entry("Root Entry", 5, 1, 3, len(mini)) + entry("Workbook", 2, FREE, 0, len(stream)) \
    + entry("", 0, FREE, 0, 0) * 2
hdr = bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
hdr += b"\0" * 10 + struct.pack("<IIIIIIII", 1, 1, 0, 4096, 2, 1, END, 0)
hdr += struct.pack("<I", 0) + struct.pack("<I", FREE) * 108
assert len(hdr) == 512
out = hdr + struct.pack("<128I", *fat) + dirsec + struct.pack("<128I", *minifat) + container
open(sys.argv[1], "wb").write(out)
import xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
assert s.cell_value(0, 0) == 42.5 and s.cell_value(1, 0) == 7 and s.cell_value(2, 2) == -9, "xlrd disagrees"
)";
    const auto r = RunPython(script, {path});
    ASSERT_TRUE(r.ok) << r.err.toStdString();
    BookPtr book = createXlsBook();
    ASSERT_TRUE(book->load(path.toStdString())) << book->errorMessage();
    Sheet* s = book->getSheet(0);
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->readNum(0, 0), 42.5);
    EXPECT_DOUBLE_EQ(s->readNum(1, 0), 7);
    EXPECT_DOUBLE_EQ(s->readNum(2, 1), 8);
    EXPECT_DOUBLE_EQ(s->readNum(2, 2), -9);
    // Three rows and three columns are used, and both counts are one past the last index.
    EXPECT_EQ(s->lastRow(), 3);
    EXPECT_EQ(s->lastCol(), 3);
}
