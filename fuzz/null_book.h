/*
 * A sheet writer's output goes nowhere: NullBook hands out NullSheets that keep only the count of
 * rows written, and it refuses every load and save. Sheets live in a deque, so the pointer
 * addSheet returns stays valid as more sheets are added, until release clears them all. The only
 * checks are on where a writer writes: a negative row or column, or a row past the book's last
 * row, stops the process; a column at or past maxColumns is only refused. Reads of any cell report
 * empty, and formats and fonts come back null.
 */
#pragma once
// A book that keeps nothing, for the fuzzing entries: the sheet writers' calls cost
// no file. A write past the last row a writer may use is a finding.
#include "platform/book.h"

#include <algorithm>
#include <deque>

namespace tabulon::fuzz {

class NullSheet : public platform::Sheet {
public:
    NullSheet(int maxColumns, int lastRow) : m_maxColumns(maxColumns), m_lastRow(lastRow) {}
    // Every read sees an empty sheet, so a writer that reads back what it wrote gets nothing.
    platform::CellType cellType(int, int) override { return platform::CellType::Empty; }
    bool isFormula(int, int) override { return false; }
    std::wstring readStr(int, int) override { return {}; }
    double readNum(int, int) override { return 0; }
    int firstRow() override { return 0; }
    // One past the highest row written so far, and zero while nothing has been written.
    int lastRow() override { return rows; }
    int firstCol() override { return 0; }
    int lastCol() override { return 0; }
    bool writeStr(int row, int col, std::wstring_view, platform::Format*) override { return note(row, col); }
    bool writeNum(int row, int col, double, platform::Format*) override { return note(row, col); }
    // Shared by both write calls: a write to row 9 makes rows 10, and a later write to row 3
    // leaves it at 10.
    bool note(int row, int col)
    {
        if (row < 0 || row > m_lastRow || col < 0)
            __builtin_trap();
        // Too wide is refused, not a finding: the write returns false and rows is left as it was.
        if (col >= m_maxColumns)
            return false;
        rows = std::max(rows, row + 1);
        return true;
    }
    int rows = 0;

private:
    int m_maxColumns;
    int m_lastRow;
};

class NullBook : public platform::Book {
public:
    // lastRow: the last row a writer may use; beyond it is a finding.
    explicit NullBook(int maxColumns = 16384, int lastRow = 65535) : m_maxColumns(maxColumns), m_lastRow(lastRow) {}
    bool load(const std::filesystem::path&) override { return false; }
    bool save(const std::filesystem::path&) override { return false; }
    platform::Sheet* addSheet(std::wstring_view) override
    {
        // No more than 512 sheets; the next addSheet gets a null pointer, as from a book that
        // cannot grow.
        if (sheets.size() >= 512)
            return nullptr;
        sheets.emplace_back(m_maxColumns, m_lastRow);
        return &sheets.back();
    }
    platform::Sheet* getSheet(int i) override
    {
        return i >= 0 && i < sheetCount() ? &sheets[static_cast<std::size_t>(i)] : nullptr;
    }
    int sheetCount() override { return static_cast<int>(sheets.size()); }
    int maxColumns() const override { return m_maxColumns; }
    platform::Format* addFormat() override { return nullptr; }
    platform::Font* addFont() override { return nullptr; }
    // Packing uses the platform's real function, so writers get real date numbers; unpacking
    // always fails.
    double datePack(int y, int mo, int d, int h, int mi, int s, int ms) override
    {
        return platform::DatePack(y, mo, d, h, mi, s, ms);
    }
    bool dateUnpack(double, int*, int*, int*, int*, int*, int*, int*) override { return false; }
    std::string errorMessage() override { return {}; }
    void release() override { sheets.clear(); }
    std::deque<NullSheet> sheets;

private:
    int m_maxColumns;
    int m_lastRow;
};

} // namespace tabulon::fuzz
