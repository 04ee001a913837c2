#pragma once
// The functions of the SQLite library the converter calls (SQLite logs, the settings
// store), loaded when the first database is opened: a conversion of a ".dtl" or
// ".evt" log does not load the library (linking it costs a short run a good part of
// its start-up).
#include <sqlite3.h>

namespace tabulon {

struct SqliteApi {
    decltype(&::sqlite3_open_v2) open_v2;
    decltype(&::sqlite3_close_v2) close_v2;
    decltype(&::sqlite3_db_config) db_config;
    decltype(&::sqlite3_busy_timeout) busy_timeout;
    decltype(&::sqlite3_errmsg) errmsg;
    decltype(&::sqlite3_exec) exec;
    decltype(&::sqlite3_prepare_v2) prepare_v2;
    decltype(&::sqlite3_finalize) finalize;
    decltype(&::sqlite3_reset) reset;
    decltype(&::sqlite3_clear_bindings) clear_bindings;
    decltype(&::sqlite3_bind_text) bind_text;
    decltype(&::sqlite3_step) step;
    decltype(&::sqlite3_column_count) column_count;
    decltype(&::sqlite3_column_name) column_name;
    decltype(&::sqlite3_column_text) column_text;
    decltype(&::sqlite3_column_bytes) column_bytes;
    decltype(&::sqlite3_column_double) column_double;
};

// The library's functions, loaded once (thread-safe); none when it cannot be loaded.
const SqliteApi* LoadSqlite();
// The loaded functions: only after LoadSqlite gave them (a database is open).
const SqliteApi& Sqlite();

} // namespace tabulon
