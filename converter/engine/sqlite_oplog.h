#pragma once
// The panel's operation log kept as a SQLite database, in a table "operationlog"
// (record number, time, second time, user, class, window, object, comment, action,
// tag, information) or in a table "data" with the thirteen operation-log columns.
// Read into rows first, then written as CSV text chunks or workbook sheets.
#include "engine/csv_output.h"
#include "platform/book.h"
#include "engine/sqlite_db.h"
#include "engine/sqlite_kind.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace tabulon {

struct OpLogRow {
    std::int32_t id = 0;
    std::int64_t time = 0;        // seconds since 1970 UTC
    std::int64_t secondTime = 0;  // kept, written by neither writer
    QString userName;
    QString userClass;
    std::int32_t window = 0;
    QString objectName;
    QString objectComment;
    QString action;
    QString tagName;
    QString information;
    QString ipAddress;  // "data" form only
    QString hostname;
    QString platform;
};

// Columns each form must have for the positions the reader uses.
inline constexpr int kOpLogDataColumns = 13;
inline constexpr int kOpLogTableColumns = 11;

class OpLogDbConverter {
public:
    // Reads the rows dated in the range (asked outside modes 3 to 7; rows out of it
    // are skipped) from the table the kind names. Replaces the kept rows once the
    // range is settled. False when the file cannot be read (61207 / 300), the date
    // question or the progress was cancelled.
    [[nodiscard]] bool OpLogDbOpen(const QString& path, ConversionContext& ctx, const DbKindResult& kind, LogDateRange& range);

    // The kept rows as CSV text: header line of 14 titles ("data") or 11
    // ("operationlog"), one line per row, cut at every 5 % of the rows.
    bool OpLogRowsToCsv(const DbKindResult& kind, ConversionContext& ctx, CsvOutput& out) const;

    // The kept rows in sheets of the book (title row, data from row 1, "<name>-NN"
    // after 60000 rows). False without a book or first sheet (61215).
    [[nodiscard]] bool OpLogRowsToSheet(platform::Book* book, const QString& sheetName, ConversionContext& ctx,
                          const DbKindResult& kind) const;

    const std::vector<OpLogRow>& Rows() const { return m_rows; }

private:
    std::vector<OpLogRow> m_rows;
};

} // namespace tabulon
