// Sheets read into tables of texts, from books that openpyxl and xlwt make.
#include "engine/XLSSheetGenerator.h"
#include "french_locale.h"
#include "python_books.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabulon;
using platform::BookPtr;
using platform::CreateBookForFile;

// The texts of numbers, the same under a French locale (a comma for the decimal
// mark in the C library and in Qt).
TEST(XLSSheetGenerator, NumberTexts)
{
    // Tests XLSSheetGenerator in three ways: number texts are checked under the C and French
    // locales, sheets made by openpyxl and xlwt are read into tables of texts, and a table that is
    // written, saved and loaded again must read back the same. ReadSheet refuses formula sheets
    // and null sheets without touching its table.
    auto check = [] {
        // The binary error of 0.1 is expected to show, so the text is not the shortest form that
        // reads back.
        EXPECT_EQ(SheetNumberText(0.1), "0.10000000000000001");
        EXPECT_EQ(SheetNumberText(100), "100");
        EXPECT_EQ(SheetNumberText(-2.5), "-2.5");
        EXPECT_EQ(SheetNumberText(1e20), "1e+20");
        EXPECT_EQ(SheetNumberText(45293.12777777778), "45293.12777777778");
    };
    check();
    // The scope switches to French until the test ends; ok() is false when the system lacks that
    // locale.
    const tabulon::test::french_locale_scope french;
    ASSERT_TRUE(french.ok()) << "the fr_FR.UTF-8 locale is missing (scripts/install-deps makes it)";
    check();
}

TEST(XLSSheetGenerator, ReadSheetFromOtherPrograms)
{
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("in.xlsx");
    const QString xls = dir.filePath("in.xls");
    // wb and ws are filled through openpyxl, and b and its sheets through xlwt.
    static const char* fill = R"(
ws = wb.active
ws["A1"] = "Date"; ws["B1"] = "Time"; ws["D1"] = "CH 1"
ws["A2"] = 0.1; ws["D2"] = 100; ws["C3"] = True
f = wb.create_sheet("formula")
f["A1"] = 1; f["C3"] = "=A1*2"
s = b.add_sheet("values")
s.write(0, 0, "Date"); s.write(0, 1, "Time"); s.write(0, 3, "CH 1")
s.write(1, 0, 0.1); s.write(1, 3, 100); s.write(2, 2, True)
g = b.add_sheet("formula")
g.write(0, 0, 1); g.write(2, 2, xlwt.Formula("A1*2"))
)";
    const auto r = tabulon::test::MakeBooks(fill, xlsx, xls);
    ASSERT_TRUE(r.ok) << r.err.toStdString();

    // The table is four columns wide because of column D, and row 3 is all empty text even though
    // C3 holds True.
    const TextTable expected{
        {"Date", "Time", "", "CH 1"},
        {"0.10000000000000001", "", "", "100"},
        {"", "", "", ""},
    };
    for (const QString& path : {xlsx, xls}) {
        SCOPED_TRACE(path.toStdString());
        BookPtr book = CreateBookForFile(path.toStdString());
        ASSERT_TRUE(book->load(path.toStdString())) << book->errorMessage();
        // A fresh generator is made for each file.
        XLSSheetGenerator generator;
        TextTable table;
        ASSERT_TRUE(generator.ReadSheet(book->getSheet(0), table));
        EXPECT_EQ(table, expected);
        // A formula anywhere: false, the table as it was.
        EXPECT_FALSE(generator.ReadSheet(book->getSheet(1), table));
        EXPECT_EQ(table, expected);
        EXPECT_FALSE(generator.ReadSheet(nullptr, table));
    }
}

TEST(XLSSheetGenerator, WrittenTableReadsBack)
{
    QTemporaryDir dir;
    // The last row has a single cell; after reading back it is padded to the width of two.
    const TextTable table{{"a", "b"}, {"", QString::fromUtf8("é €")}, {"last"}};
    for (const char* name : {"t.xls", "t.xlsx"}) {
        const std::filesystem::path file = dir.filePath(name).toStdString();
        BookPtr book = CreateBookForFile(file);
        XLSSheetGenerator generator;
        ASSERT_TRUE(generator.WriteTable(book->addSheet(L"t"), table));
        ASSERT_TRUE(book->save(file));
        BookPtr back = CreateBookForFile(file);
        ASSERT_TRUE(back->load(file));
        TextTable read;
        ASSERT_TRUE(generator.ReadSheet(back->getSheet(0), read));
        EXPECT_EQ(read, (TextTable{{"a", "b"}, {"", QString::fromUtf8("é €")}, {"last", ""}})) << name;
    }
}
