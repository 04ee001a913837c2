// Numbers in workbooks are written and read in one form whatever the process's
// locale: under French (a comma for the decimal mark in the C library and in Qt) a
// book holds "45293.12777777778", never "45293,12777777778", and reads back whole.
#include "platform/book.h"
#include "platform/c_numbers.h"
#include "french_locale.h"
#include "python_books.h"
#include "zip_entry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace tabulon::platform;
using tabulon::test::french_locale_scope;
using tabulon::test::zip_entry;

namespace {

// The texts between <v> and </v> of a sheet part.
std::vector<std::string> cellValues(const std::string& xml)
{
    std::vector<std::string> values;
    for (std::size_t at = xml.find("<v>"); at != std::string::npos; at = xml.find("<v>", at)) {
        const std::size_t end = xml.find("</v>", at);
        if (end == std::string::npos)
            break;
        values.push_back(xml.substr(at + 3, end - at - 3));
        at = end;
    }
    return values;
}

} // namespace

TEST(LocaleFreeNumbers, DecimalTexts)
{
    const french_locale_scope french;
    ASSERT_TRUE(french.ok()) << "the fr_FR.UTF-8 locale is missing (scripts/install-deps makes it)";
    const struct {
        const char* text;
        bool ok;
        double value;
        std::size_t used;
    } cases[] = {
        {"45293.12777777778", true, 45293.12777777778, 17},
        {" -2.5</v>", true, -2.5, 5},
        {"+3", true, 3, 2},
        {"1.157407407407407E-05", true, 1.157407407407407e-05, 21},
        {".5", true, 0.5, 2},
        {"0,5", true, 0, 1},  // a comma ends the number as any other character
        {"1e999", true, HUGE_VAL, 5},
        {"", false, 0, 0},
        {"x1", false, 0, 0},
        {"+-1", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        std::size_t used = 0;
        EXPECT_EQ(parse_decimal(c.text, &v, &used), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
            EXPECT_EQ(used, c.used);
        }
    }
}

// Written under French: every number of the sheet's part has a point (the workbook
// library prints them with the C library); read back under French: the same doubles.
// The thread's locale is French again after each call.
TEST(LocaleFreeNumbers, XlsxBookUnderAFrenchLocale)
{
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("fr.xlsx").toStdString();
    const french_locale_scope french;
    ASSERT_TRUE(french.ok()) << "the fr_FR.UTF-8 locale is missing (scripts/install-deps makes it)";
    const double numbers[] = {45293.12777777778, -2.5, 1.157407407407407e-05, 0.1, 1234567.5};
    {
        BookPtr book = CreateBookForFile(file);
        Sheet* sheet = book->addSheet(L"numbers");
        ASSERT_NE(sheet, nullptr);
        for (int r = 0; r < 5; ++r) {
            ASSERT_TRUE(sheet->writeNum(r, 0, numbers[r]));
            ASSERT_TRUE(sheet->writeStr(r, 1, L"text"));
        }
        ASSERT_TRUE(book->save(file)) << book->errorMessage();
    }
    EXPECT_TRUE(french.ok());

    const std::vector<std::string> values = cellValues(zip_entry(file, "xl/worksheets/sheet1.xml"));
    EXPECT_EQ(values, (std::vector<std::string>{"45293.12777777778", "-2.5", "1.157407407407407E-05", "0.1",
                                                "1234567.5"}));

    BookPtr back = CreateBookForFile(file);
    ASSERT_TRUE(back->load(file)) << back->errorMessage();
    Sheet* sheet = back->getSheet(0);
    ASSERT_NE(sheet, nullptr);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(sheet->readNum(r, 0), numbers[r]) << r;
    EXPECT_TRUE(french.ok());
}

// A book of another maker read under French: decimals, and ISO 8601 date and time
// cells with a fraction of a second.
TEST(LocaleFreeNumbers, OtherMakersDecimalsAndIsoDatesUnderAFrenchLocale)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("iso.xlsx");
    static const char* script = R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
wb.iso_dates = True
ws = wb.active
ws["A1"] = datetime.datetime(2024, 3, 5, 13, 45, 30, 250000)
ws["A2"] = datetime.time(13, 45, 30, 500000)
ws["A3"] = 0.1
ws["A4"] = -1.5e-05
wb.save(sys.argv[1])
)";
    const auto made = tabulon::test::RunPython(script, {path});
    ASSERT_TRUE(made.ok) << made.err.toStdString();
    const french_locale_scope french;
    ASSERT_TRUE(french.ok()) << "the fr_FR.UTF-8 locale is missing (scripts/install-deps makes it)";
    BookPtr book = CreateBookForFile(path.toStdString());
    ASSERT_TRUE(book->load(path.toStdString())) << book->errorMessage();
    Sheet* s = book->getSheet(0);
    ASSERT_NE(s, nullptr);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    ASSERT_TRUE(book->dateUnpack(s->readNum(0, 0), &y, &mo, &d, &h, &mi, &sec, &ms));
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, sec, ms}), std::vector<int>({2024, 3, 5, 13, 45, 30, 250}));
    EXPECT_NEAR(s->readNum(1, 0), (13 * 3600 + 45 * 60 + 30.5) / 86400.0, 1e-9);
    EXPECT_EQ(s->readNum(2, 0), 0.1);
    EXPECT_EQ(s->readNum(3, 0), -1.5e-05);
}

// Cells as a hand-made book holds them, read under French in the 1900 and the 1904
// date systems: an ISO date cell gives its own day through the book's date function
// in either system, an ISO text with an impossible field is no date, and a number
// cell whose text is not wholly a number keeps that text as text.
TEST(LocaleFreeNumbers, IsoDateAndNumberCellTextsInBothDateSystems)
{
    struct IsoCase {
        const char* text;
        std::vector<int> when;  // year, month, day, hour, minute, second, millisecond; empty: no date
    } isoCases[] = {
        {"2024-03-09T12:00:00", {2024, 3, 9, 12, 0, 0, 0}},
        {"2024-03-09", {2024, 3, 9, 0, 0, 0, 0}},
        {" 2024-02-29T23:59:59.250Z ", {2024, 2, 29, 23, 59, 59, 250}},
        {"2024-07-14T08:30+02:00", {2024, 7, 14, 8, 30, 0, 0}},
        {"2024-13-45", {}},
        {"2024-03-09T25:61", {}},
        {"2023-02-29", {}},
        {"2024-03-09T12:00:60", {}},
        {"2024-03-09x", {}},
        {"2024-3-9T12:00:00", {2024, 3, 9, 12, 0, 0, 0}},
        {"+2024-03-09", {}},
    };
    struct NumberCase {
        const char* text;
        CellType type;
        double number;
    } numberCases[] = {
        {"45360abc", CellType::String, 0},
        {"4,5E4", CellType::String, 0},
        {"nan", CellType::String, 0},
        {"inf", CellType::String, 0},
        {"1e999", CellType::String, 0},
        {"0x10", CellType::String, 0},
        {" 45360.5 ", CellType::Number, 45360.5},
        {"1.5E-05", CellType::Number, 1.5e-05},
        {"-7", CellType::Number, -7},
        {"", CellType::Blank, 0},
        {"  ", CellType::Blank, 0},
    };
    QString rows;
    int r = 0;
    for (const IsoCase& c : isoCases)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"d\"><v>%2</v></c></row>").arg(++r).arg(QString::fromUtf8(c.text));
    rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"d\"><v>13:45:30.5</v></c></row>").arg(++r);
    for (const NumberCase& c : numberCases)
        rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c></row>").arg(++r).arg(QString::fromUtf8(c.text));

    QTemporaryDir dir;
    const french_locale_scope french;
    ASSERT_TRUE(french.ok()) << "the fr_FR.UTF-8 locale is missing (scripts/install-deps makes it)";
    for (const char* date1904 : {"", "1", "true"}) {
        SCOPED_TRACE(date1904);
        const QString path = dir.filePath(QStringLiteral("hand%1.xlsx").arg(QString::fromUtf8(date1904)));
        const auto made = tabulon::test::MakeXlsxByHand(path, QString::fromUtf8(date1904), rows);
        ASSERT_TRUE(made.ok) << made.err.toStdString();
        BookPtr book = CreateBookForFile(path.toStdString());
        ASSERT_TRUE(book->load(path.toStdString())) << book->errorMessage();
        Sheet* s = book->getSheet(0);
        ASSERT_NE(s, nullptr);
        int row = 0;
        for (const IsoCase& c : isoCases) {
            SCOPED_TRACE(c.text);
            if (c.when.empty()) {
                EXPECT_EQ(s->cellType(row, 0), CellType::String);
                EXPECT_EQ(s->readStr(row, 0), QString::fromUtf8(c.text).toStdWString());
            } else {
                ASSERT_EQ(s->cellType(row, 0), CellType::Number);
                std::vector<int> when(7);
                ASSERT_TRUE(book->dateUnpack(s->readNum(row, 0), &when[0], &when[1], &when[2], &when[3], &when[4],
                                             &when[5], &when[6]));
                EXPECT_EQ(when, c.when);
            }
            ++row;
        }
        // A time of the day alone has no day to shift.
        EXPECT_NEAR(s->readNum(row++, 0), (13 * 3600 + 45 * 60 + 30.5) / 86400.0, 1e-9);
        for (const NumberCase& c : numberCases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(s->cellType(row, 0), c.type);
            if (c.type == CellType::Number)
                EXPECT_EQ(s->readNum(row, 0), c.number);
            if (c.type == CellType::String)
                EXPECT_EQ(s->readStr(row, 0), QString::fromUtf8(c.text).toStdWString());
            ++row;
        }
    }
}
