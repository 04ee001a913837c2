/*
 * Keeps string and integer settings in a single-table SQLite file, reached through the
 * tabulon::Sqlite() function table. Open loads the SQLite library, opens or creates the file,
 * makes sure the Registry table exists and hands the connection to a Private that owns three
 * statements, each prepared on first use. GetString runs the lookup statement. SetString looks the
 * key up first, then runs the update or the insert, and skips the write when the stored value is
 * already equal. GetInt and SetInt go through decimal text, and every SQLite failure is thrown as
 * std::runtime_error, then logged and swallowed inside the public method.
 */
#include "shell/GuiRegistry.h"

#include <charconv>
#include <stdexcept>

#include <QLoggingCategory>
#include "engine/sqlite_api.h"

Q_LOGGING_CATEGORY(lcRegistry, "tabulon.registry")

namespace qzn {

namespace {

const char kCreate[] = "CREATE TABLE Registry (Key TEXT PRIMARY KEY,Value TEXT NOT NULL);";
const char kLookup[] = "SELECT Value FROM Registry WHERE Key=:Key";
const char kInsert[] = "INSERT INTO Registry VALUES (:Key, :Value)";
const char kUpdate[] = "UPDATE Registry SET Value=:Value WHERE Key=:Key";

// Carries the connection's last SQLite error text in the exception that each public method catches
// and logs.
[[noreturn]] void fail(sqlite3* db)
{
    throw std::runtime_error(std::string("sqlite3 error: ") + tabulon::Sqlite().errmsg(db));
}

void logException(const std::exception& e)
{
    qCWarning(lcRegistry).noquote().nospace() << "exception caught. (" << e.what() << ")";
}

} // namespace

struct GuiRegistry::Private {
    std::shared_ptr<sqlite3> db;
    sqlite3_stmt* lookup = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;

    // Prepares on first use, then resets and unbinds for each reuse.
    sqlite3_stmt* statement(sqlite3_stmt*& slot, const char* sql)
    {
        // A failed prepare finalizes and clears the slot, so the next call prepares again instead
        // of reusing a broken statement.
        if (!slot) {
            if (tabulon::Sqlite().prepare_v2(db.get(), sql, -1, &slot, nullptr) != SQLITE_OK) {
                tabulon::Sqlite().finalize(slot);
                slot = nullptr;
                fail(db.get());
            }
        } else {
            // Reset and clear_bindings drop the previous call's cursor and values, including those
            // of a call that threw midway.
            tabulon::Sqlite().reset(slot);
            tabulon::Sqlite().clear_bindings(slot);
        }
        return slot;
    }

    void bind(sqlite3_stmt* st, int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because text belongs to the caller; the
        // explicit length keeps embedded zero bytes.
        if (tabulon::Sqlite().bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail(db.get());
    }

    void stepDone(sqlite3_stmt* st)
    {
        const int rc = tabulon::Sqlite().step(st);
        // The statement is reset before the result is checked, so a failed write does not leave it
        // active.
        tabulon::Sqlite().reset(st);
        if (rc != SQLITE_DONE)
            fail(db.get());
    }
};

GuiRegistry::GuiRegistry(std::unique_ptr<Private> p) : m_d(std::move(p)) {}

// Finalizing a statement never prepared (still null) does nothing; the statements are finalized
// here, before m_d releases the connection whose deleter closes it.
GuiRegistry::~GuiRegistry()
{
    tabulon::Sqlite().finalize(m_d->lookup);
    tabulon::Sqlite().finalize(m_d->insert);
    tabulon::Sqlite().finalize(m_d->update);
}

std::shared_ptr<GuiRegistry> GuiRegistry::Open(const QString& path)
{
    if (path.isEmpty() || !tabulon::LoadSqlite())
        return {};
    try {
        sqlite3* raw = nullptr;
        const QByteArray utf8 = path.toUtf8();
        const int rc = tabulon::Sqlite().open_v2(utf8.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The handle is wrapped at once, even when open failed, since SQLite may return a handle
        // on failure that still needs closing; the deleter runs on every return and throw.
        std::shared_ptr<sqlite3> db(raw, [](sqlite3* h) { tabulon::Sqlite().close_v2(h); });
        if (rc != SQLITE_OK)
            return {};
        // A file locked by another connection is waited on for up to 2000 ms before a statement
        // reports busy.
        tabulon::Sqlite().busy_timeout(db.get(), 2000);
        // The table of an existing store is found by a probe (cheaper than a CREATE
        // that fails); it is made when missing. A file that is not a database fails
        // both.
        const auto tableReady = [&] {
            sqlite3_stmt* st = nullptr;
            const char probe[] = "SELECT Key, Value FROM Registry LIMIT 0";
            const int prc = tabulon::Sqlite().prepare_v2(db.get(), probe, -1, &st, nullptr);
            const int src = prc == SQLITE_OK ? tabulon::Sqlite().step(st) : prc;
            tabulon::Sqlite().finalize(st);
            return src == SQLITE_DONE;
        };
        // The second probe accepts a CREATE that failed while the table now exists, for example
        // one made meanwhile by another connection; only a table still missing makes Open log and
        // return empty.
        if (!tableReady() && tabulon::Sqlite().exec(db.get(), kCreate, nullptr, nullptr, nullptr) != SQLITE_OK && !tableReady())
            fail(db.get());
        auto p = std::make_unique<Private>();
        p->db = std::move(db);
        return std::shared_ptr<GuiRegistry>(new GuiRegistry(std::move(p)));
    } catch (const std::exception& e) {
        logException(e);
        return {};
    }
}

bool GuiRegistry::GetString(const std::string& key, std::string& value)
{
    try {
        sqlite3_stmt* st = m_d->statement(m_d->lookup, kLookup);
        m_d->bind(st, 1, key);
        // One step is enough: Key is the primary key, so there is at most one row.
        const int rc = tabulon::Sqlite().step(st);
        bool found = false;
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(tabulon::Sqlite().column_text(st, 0));
            const int n = tabulon::Sqlite().column_bytes(st, 0);
            // column_bytes is read after column_text, so n counts the bytes of the text form that
            // text points to.
            value.assign(text ? text : "", text ? static_cast<size_t>(n) : 0);
            found = true;
        }
        // Resetting ends the read so the statement holds no lock between calls.
        tabulon::Sqlite().reset(st);
        return found;
    } catch (const std::exception& e) {
        logException(e);
        return false;
    }
}

void GuiRegistry::SetString(const std::string& key, const std::string& value)
{
    try {
        std::string current;
        // GetString also returns false after a logged error, which sends the call to the insert.
        if (GetString(key, current)) {
            if (current == value)
                return;
            sqlite3_stmt* st = m_d->statement(m_d->update, kUpdate);
            // Parameters are numbered by their order in kUpdate, :Value 1 and :Key 2, the reverse
            // of kInsert.
            m_d->bind(st, 1, value);
            m_d->bind(st, 2, key);
            m_d->stepDone(st);
        } else {
            sqlite3_stmt* st = m_d->statement(m_d->insert, kInsert);
            m_d->bind(st, 1, key);
            m_d->bind(st, 2, value);
            m_d->stepDone(st);
        }
    } catch (const std::exception& e) {
        logException(e);
    }
}

bool GuiRegistry::GetInt(const std::string& key, int& value)
{
    std::string text;
    if (!GetString(key, text))
        return false;
    int parsed = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a leading minus but not a plus, so one '+' is skipped here: "+12" reads 12
    // and "-12" reads -12.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, parsed);
    // Trailing characters ("12a"), an empty or lone "+" text and a number outside int range
    // (result_out_of_range) are all refused, and value is left as it was.
    if (ec != std::errc() || ptr != end || begin == end) {
        qCWarning(lcRegistry).noquote().nospace() << "exception caught. (not a number: " << QString::fromStdString(key) << ")";
        return false;
    }
    value = parsed;
    return true;
}

void GuiRegistry::SetInt(const std::string& key, int value)
{
    // to_string writes plain decimal that GetInt reads back unchanged.
    SetString(key, std::to_string(value));
}

} // namespace qzn
