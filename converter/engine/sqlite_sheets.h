#pragma once
// Sheets of the SQLite log writers: the first sheet, the title row in the header
// format, and continuation sheets "<name>-NN" of full sheets.
#include "platform/book.h"
#include "engine/sheet_formats.h"
#include "engine/sqlite_db.h"

#include <string>
#include <vector>

namespace tabulon {

// Adds the continuation sheet "<title>-NN" (counter raised first). Null, after
// 61215, when the sheet cannot be made.
platform::Sheet* AddDbContinuationSheet(platform::Book& book, const std::wstring& title, int& counter,
                                        ConversionContext& ctx);

// Rows of a log written from row 1 under a title row; a new sheet once a sheet
// holds kDbSheetDataRows data rows (also when no row follows).
inline constexpr int kDbSheetDataRows = 60000;

class DbRowSheets {
public:
    DbRowSheets(platform::Book& book, const QString& sheetName, std::vector<std::wstring> titles,
                ConversionContext& ctx);
    // Makes the first sheet, the formats and the title row; false after 61215.
    [[nodiscard]] bool Begin();
    platform::Sheet* sheet() const { return m_sheet; }
    int row() const { return m_row; }
    const SheetFormats& formats() const { return m_formats; }
    platform::Book& book() const { return m_book; }
    // Ends the row; false when a continuation sheet was needed and could not be made
    // (61215 given): the writing stops there.
    [[nodiscard]] bool EndRow();

private:
    platform::Book& m_book;
    std::wstring m_name;
    std::vector<std::wstring> m_titles;
    ConversionContext& m_ctx;
    platform::Sheet* m_sheet = nullptr;
    SheetFormats m_formats;
    int m_row = 1;
    int m_counter = 0;
};

} // namespace tabulon
