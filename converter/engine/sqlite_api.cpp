/*
 * Loads the system SQLite shared library at run time and fills one process-wide table of function
 * pointers from it. LoadSqlite runs load once through a function-local static, whose
 * initialisation C++ makes thread-safe. It hands out the table only when every symbol resolved,
 * and a failed load is never retried. Sqlite returns the same table without that check.
 */
#include "engine/sqlite_api.h"

#include <QLoggingCategory>

#include <type_traits>

#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcSqliteApi, "tabulon.sqlite")

namespace tabulon {

namespace {

SqliteApi g_api{};

bool load()
{
    // RTLD_NOW resolves the library's own symbols at load time, so a broken library fails here
    // rather than at a later call. RTLD_LOCAL keeps its symbols out of libraries loaded
    // afterwards.
    void* lib = ::dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        qCWarning(lcSqliteApi).noquote() << "the SQLite library cannot be loaded:" << ::dlerror();
        return false;
    }
    bool all = true;
    const auto get = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(lib, name));
        all = all && slot;
    };
    get(g_api.open_v2, "sqlite3_open_v2");
    get(g_api.close_v2, "sqlite3_close_v2");
    get(g_api.db_config, "sqlite3_db_config");
    get(g_api.busy_timeout, "sqlite3_busy_timeout");
    get(g_api.errmsg, "sqlite3_errmsg");
    get(g_api.exec, "sqlite3_exec");
    get(g_api.prepare_v2, "sqlite3_prepare_v2");
    get(g_api.finalize, "sqlite3_finalize");
    get(g_api.reset, "sqlite3_reset");
    get(g_api.clear_bindings, "sqlite3_clear_bindings");
    get(g_api.bind_text, "sqlite3_bind_text");
    get(g_api.step, "sqlite3_step");
    get(g_api.column_count, "sqlite3_column_count");
    get(g_api.column_name, "sqlite3_column_name");
    get(g_api.column_text, "sqlite3_column_text");
    get(g_api.column_bytes, "sqlite3_column_bytes");
    get(g_api.column_double, "sqlite3_column_double");
    if (!all)
        qCWarning(lcSqliteApi) << "the SQLite library lacks a function this program calls";
    // The library stays loaded for the life of the process.
    return all;
}

} // namespace

const SqliteApi* LoadSqlite()
{
    static const bool loaded = load();
    return loaded ? &g_api : nullptr;
}

const SqliteApi& Sqlite()
{
    return g_api;
}

} // namespace tabulon
