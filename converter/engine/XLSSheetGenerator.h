#pragma once
// Moves a table of texts into and out of a workbook sheet.
#include "platform/book.h"

#include <QString>
#include <vector>

namespace tabulon {

// Largest used range ReadSheet reads (the XLS grid, 65536 x 256 cells).
inline constexpr long long kMaxSheetCells = 65536LL * 256;

// Rows of texts, each row one text per column.
using TextTable = std::vector<std::vector<QString>>;

class XLSSheetGenerator {
public:
    XLSSheetGenerator() = default;
    virtual ~XLSSheetGenerator() = default;

    // Writes entry (i, j) of the table as a text cell at row i, column j, no format.
    [[nodiscard]] virtual bool WriteTable(platform::Sheet* sheet, const TextTable& table);
    // Reads the used range: numbers as 17 significant digits ("0.10000000000000001",
    // "100"), texts as they are, any other cell as an empty text. A formula anywhere
    // gives false and leaves the table as it was, as does a used range of more
    // than kMaxSheetCells cells.
    [[nodiscard]] virtual bool ReadSheet(platform::Sheet* sheet, TextTable& table);
};

// A number as the sheet reader gives it: 17 significant digits, general notation.
QString SheetNumberText(double value);

} // namespace tabulon
