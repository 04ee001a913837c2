/*
 * Moves a TextTable into and out of a platform sheet. WriteTable puts each text in a string cell
 * at its row and column. ReadSheet turns the used range back into texts, writing numbers through
 * SheetNumberText, and accepts only sheets without formulas that fit the XLS grid.
 */
#include "engine/XLSSheetGenerator.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace tabulon {

using platform::CellType;

// printf's "%.17g" in the "C" form, whatever the process's locale.
QString SheetNumberText(double value)
{
    char buf[64];
    // to_chars does not depend on the locale. General notation with 17 digits switches to an
    // exponent for large values, so 1e20 gives "1e+20".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    return ec == std::errc() ? QString::fromLatin1(buf, end - buf) : QString();
}

bool XLSSheetGenerator::WriteTable(platform::Sheet* sheet, const TextTable& table)
{
    if (!sheet)
        return false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Rows may differ in length; each cell lands at its own indices.
        for (std::size_t j = 0; j < table[i].size(); ++j)
            sheet->writeStr(static_cast<int>(i), static_cast<int>(j), table[i][j].toStdWString());
    }
    return true;
}

bool XLSSheetGenerator::ReadSheet(platform::Sheet* sheet, TextTable& table)
{
    if (!sheet)
        return false;
    TextTable rows;
    const int firstCol = sheet->firstCol();
    const int lastCol = sheet->lastCol();
    // A used range larger than an XLS grid is refused like a formula sheet, rather
    // than filling memory with empty texts.
    const long long cells = static_cast<long long>(std::max(0, sheet->lastRow() - sheet->firstRow()))
                            * std::max(0, lastCol - firstCol);
    if (cells > kMaxSheetCells)
        return false;
    // lastRow and lastCol are one past the end, so an empty range leaves table empty and returns
    // true.
    for (int r = sheet->firstRow(); r < sheet->lastRow(); ++r) {
        std::vector<QString> row;
        row.reserve(static_cast<std::size_t>(std::max(0, lastCol - firstCol)));
        for (int c = firstCol; c < lastCol; ++c) {
            if (sheet->isFormula(r, c))
                return false;
            switch (sheet->cellType(r, c)) {
            case CellType::Number:
                row.push_back(SheetNumberText(sheet->readNum(r, c)));
                break;
            case CellType::String:
                row.push_back(QString::fromStdWString(sheet->readStr(r, c)));
                break;
            default:
                row.emplace_back();
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    table = std::move(rows);
    return true;
}

} // namespace tabulon
