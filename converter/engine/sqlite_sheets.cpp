/*
 * Writes log rows across as many sheets as needed. Begin makes the first sheet and its title row,
 * and the caller writes cells at row() of sheet(). EndRow counts the row and moves to a fresh
 * sheet with the same titles and formats once 60000 data rows are filled.
 */
#include "engine/sqlite_sheets.h"

#include "engine/engine_texts.h"

#include <cstdio>

namespace tabulon {

platform::Sheet* AddDbContinuationSheet(platform::Book& book, const std::wstring& title, int& counter,
                                        ConversionContext& ctx)
{
    char suffix[32];
    // The counter is raised first, so the first continuation is "-01"; from the hundredth on the
    // suffix has three digits. The ASCII suffix is widened byte by byte.
    std::snprintf(suffix, sizeof suffix, "-%02d", ++counter);
    const std::string s(suffix);
    platform::Sheet* next = book.addSheet(platform::ValidSheetName(title, std::wstring(s.begin(), s.end())));
    if (!next)
        ctx.Message(text::kFailedNewWorksheet);
    return next;
}

DbRowSheets::DbRowSheets(platform::Book& book, const QString& sheetName, std::vector<std::wstring> titles,
                         ConversionContext& ctx)
    : m_book(book),
      m_name(sheetName.isEmpty() ? std::wstring(L"unnamed") : sheetName.toStdWString()),
      m_titles(std::move(titles)),
      m_ctx(ctx)
{
}

bool DbRowSheets::Begin()
{
    m_sheet = m_book.addSheet(m_name);
    if (!m_sheet) {
        m_ctx.Message(text::kFailedNewWorksheet);
        return false;
    }
    m_formats = MakeSheetFormats(m_book);
    for (std::size_t c = 0; c < m_titles.size(); ++c)
        m_sheet->writeStr(0, static_cast<int>(c), m_titles[c], m_formats.header);
    m_row = 1;
    return true;
}

bool DbRowSheets::EndRow()
{
    m_ctx.CountRow();
    ++m_row;
    // After row 60000 m_row is 60001, so the new sheet is made right then, even if no row follows.
    if (m_row <= kDbSheetDataRows)
        return true;
    platform::Sheet* next = AddDbContinuationSheet(m_book, m_name, m_counter, m_ctx);
    if (!next)
        return false;
    m_sheet = next;
    for (std::size_t c = 0; c < m_titles.size(); ++c)
        m_sheet->writeStr(0, static_cast<int>(c), m_titles[c], m_formats.header);
    m_row = 1;
    return true;
}

} // namespace tabulon
