/*
 * Decides a log's kind by scanning the text of every sqlite_master value for marker words, and
 * checks the column list of a table "data" to tell an operation log from a data log. The path
 * overload opens the file and hands the open database to the scan.
 */
#include "engine/sqlite_kind.h"

namespace tabulon {

const std::vector<std::string>& OpLogColumnNames()
{
    static const std::vector<std::string> names = {
        "data_index", "time@timestamp", "user_name",  "user_class", "window_id",  "object_name", "object_comment",
        "action",     "tag_name",       "information", "ip_address", "hostname", "platform"};
    return names;
}

bool IsOpLogColumnList(const std::vector<std::string>& columns)
{
    return columns == OpLogColumnNames();
}

DbKindResult DetectDbKind(const LogDb& db)
{
    DbKindResult result;
    DbStatement schema(db, "SELECT * FROM sqlite_master");
    if (!schema.ok())
        return result;
    const int columns = schema.ColumnCount();
    // A failed prepare leaves the answer (3, 2). The longer words are tested before "event" and
    // "data", which they contain, so a value holding "data_format" never reaches the "data" test.
    while (schema.Step() == 1) {
        for (int c = 0; c < columns; ++c) {
            const std::string_view v = schema.Text(c);
            if (v.find("event_log") != std::string_view::npos)
                return {kDbEventLog, 0};
            if (v.find("data_format") != std::string_view::npos)
                return {kDbDataLog, 0};
            if (v.find("operationlog") != std::string_view::npos)
                return {kDbOpLog, 1};
            if (v.find("event") != std::string_view::npos)
                return {kDbEventLog, 0};
            if (v.find("data") != std::string_view::npos && v.find(".data_section") == std::string_view::npos)
                return IsOpLogColumnList(db.TableColumns("data")) ? DbKindResult{kDbOpLog, 0} : DbKindResult{kDbDataLog, 0};
        }
    }
    return result;
}

bool DetectDbKind(const QString& path, ConversionContext& ctx, DbKindResult& result)
{
    // Reset first, so a failed open leaves (3, 2) in the result.
    InitKindPair(result);
    LogDb db;
    if (!OpenLogDbOrReport(db, path, ctx))
        return false;
    result = DetectDbKind(db);
    return true;
}

} // namespace tabulon
