#pragma once
// Which of the panel's SQLite logs a ".db" file is: event log, data log or
// operation log (in a table "operationlog" or in a table "data"), from the names
// and statements of its schema. Reads no log rows and changes nothing.
#include "engine/sqlite_db.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace tabulon {

struct DbKindResult {
    std::int32_t kind = 3;        // 0 event log, 1 data log, 2 operation log, 3 not recognised
    std::int32_t opLogTable = 2;  // kind 2: 1 table "operationlog", 0 table "data"; 2 nothing recognised
    friend bool operator==(const DbKindResult&, const DbKindResult&) = default;
};

inline constexpr std::int32_t kDbEventLog = 0, kDbDataLog = 1, kDbOpLog = 2, kDbUnknown = 3;

// Sets the answer to (3, 2): not recognised, table not set.
inline void InitKindPair(DbKindResult& r) { r = DbKindResult{}; }

// The thirteen columns of an operation log kept in a table "data", in order.
const std::vector<std::string>& OpLogColumnNames();

// True when the list is exactly OpLogColumnNames (same order, same case).
bool IsOpLogColumnList(const std::vector<std::string>& columns);

// The kind of an open log: the first schema value (row by row, column by column)
// holding "event_log", "data_format", "operationlog", "event", or "data" without
// ".data_section" decides, tested in that order; "data" looks at the columns of
// the table "data".
DbKindResult DetectDbKind(const LogDb& db);

// Opens the file and tells its kind. False, after 61207 (console in mode 7, box
// otherwise), when the file is missing or not a SQLite database.
[[nodiscard]] bool DetectDbKind(const QString& path, ConversionContext& ctx, DbKindResult& result);

} // namespace tabulon
