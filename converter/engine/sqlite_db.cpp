/*
 * Wraps the SQLite library for the log readers: LogDb holds one read-only connection, DbStatement
 * prepares a fixed query on it and steps through the rows, and free functions turn cell text into
 * integers, UTC dates and formatted date and time text. A reader opens a LogDb, prepares its
 * statements on it and often runs ScanDbDates first. That pass counts rows, fills the LogDateRange
 * lists through DateListBuilder and then settles the range either by a question or by keeping the
 * last range. DbProgress and the report helpers send progress and failures to the
 * ConversionContext.
 */
#include "engine/sqlite_db.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <limits>
#include "engine/sqlite_api.h"

namespace tabulon {

// m_perPercent is the row count per percent: 2,500 rows give 25, and fewer than 100 rows give 0.
// The start time and the last shown value are passed on to ReportProgress on every step.
DbProgress::DbProgress(ConversionContext& ctx, std::uint64_t total, int stage)
    : m_dialog(ctx.Progress()), m_perPercent(total / 100), m_start(MillisecondsOfMinute()), m_stage(stage)
{
}

bool DbProgress::Step(std::uint64_t done)
{
    // Without a progress dialog, as on the command line, every step succeeds and nothing can
    // cancel.
    if (!m_dialog)
        return true;
    return ReportProgress(m_perPercent, done, m_lastShown, m_start, m_stage, m_dialog);
}

LogDb::~LogDb()
{
    if (m_db)
        Sqlite().close_v2(m_db);
}

bool LogDb::Open(const QString& path)
{
    // Reopening closes the earlier connection first, so one LogDb never holds two handles.
    if (m_db) {
        Sqlite().close_v2(m_db);
        m_db = nullptr;
    }
    const QByteArray utf8 = path.toUtf8();
    // SQLite takes the path as a NUL-terminated string, so an embedded NUL would silently shorten
    // it. Such paths and empty ones are refused before the library is loaded.
    if (utf8.isEmpty() || utf8.contains('\0'))
        return false;
    // Read-only: a missing path fails instead of making an empty database.
    if (!LoadSqlite())
        return false;
    if (Sqlite().open_v2(utf8.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite can return a handle even when opening fails. That handle is closed so that a
        // failure always leaves m_db null.
        if (m_db)
            Sqlite().close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    // These settings limit what the file's own schema can make the connection do: defensive mode,
    // an untrusted schema, no triggers and no extension loading. The busy timeout then lets a step
    // wait for a writing panel before it reports busy.
    Sqlite().db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    Sqlite().db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    Sqlite().db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    Sqlite().db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    Sqlite().busy_timeout(m_db, kDbBusyTimeoutMs);
    // The file must hold a readable schema: a file that is not a database fails here.
    DbStatement probe(*this, "SELECT count(*) FROM sqlite_schema");
    // SQLite opens lazily, so a file that is not a database is only found when the schema is first
    // read. The probe must give exactly one row.
    if (!probe.ok() || probe.Step() != 1) {
        Sqlite().close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

std::vector<std::string> LogDb::TableColumns(const char* table) const
{
    std::vector<std::string> names;
    // The table name is bound as ?1 and never pasted into the SQL text. SQLITE_TRANSIENT makes
    // SQLite copy it, so the caller's buffer need not outlive the call. An unknown table gives no
    // rows and so an empty list.
    DbStatement st(*this, "SELECT name FROM pragma_table_info(?1)");
    if (!st.ok())
        return names;
    Sqlite().bind_text(st.handle(), 1, table, -1, SQLITE_TRANSIENT);
    while (st.Step() == 1)
        names.emplace_back(st.Text(0));
    return names;
}

bool OpenLogDbOrReport(LogDb& db, const QString& path, ConversionContext& ctx)
{
    if (db.Open(path))
        return true;
    ctx.Message(dbtext::kFailedOpenDatabase);
    return false;
}

void ReportNotALog(ConversionContext& ctx)
{
    ctx.Message(text::kNotALog);
}

QString Utf8UpToNul(std::string_view bytes)
{
    // Bytes after the first NUL are dropped: "abc\0def" gives "abc".
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

DbStatement::DbStatement(const LogDb& db, const char* sql)
{
    // A failed prepare may still leave a statement behind. It is finalized so that ok() is false.
    if (!sql || !db.handle() || Sqlite().prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        if (m_stmt)
            Sqlite().finalize(m_stmt);
        m_stmt = nullptr;
    }
    // The count is cached. Without a statement it is 0, so every column index is then out of range
    // for Text, Double and ColumnName.
    m_columns = m_stmt ? Sqlite().column_count(m_stmt) : 0;
}

DbStatement::~DbStatement()
{
    if (m_stmt)
        Sqlite().finalize(m_stmt);
}

int DbStatement::ColumnCount() const
{
    return m_columns;
}

std::string_view DbStatement::ColumnName(int column) const
{
    const char* name = m_stmt && column >= 0 && column < ColumnCount() ? Sqlite().column_name(m_stmt, column) : nullptr;
    return name ? std::string_view(name) : std::string_view();
}

int DbStatement::Next(ConversionContext& ctx)
{
    const int rc = Step();
    // Only an error is reported; 0, the end of the rows, passes through silently.
    if (rc < 0)
        ReportNotALog(ctx);
    return rc;
}

int DbStatement::Step()
{
    if (!m_stmt)
        return -1;
    // With kDbBusyRetries at 3, a busy or locked file is tried four times in all, with a reset
    // before each new attempt.
    for (int attempt = 0; attempt <= kDbBusyRetries; ++attempt) {
        const int rc = Sqlite().step(m_stmt);
        if (rc == SQLITE_ROW) {
            m_started = true;
            return 1;
        }
        if (rc == SQLITE_DONE)
            return 0;
        // The busy handler has waited already. A statement is stepped again from its
        // start only when it has produced no row yet, so no row is skipped or repeated.
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || m_started)
            return -1;
        Sqlite().reset(m_stmt);
    }
    return -1;
}

std::string_view DbStatement::Text(int column) const
{
    if (column < 0 || column >= m_columns)
        return {};
    // column_text is read before column_bytes so that the count is the size of the text form of a
    // numeric cell. A NULL cell gives a null pointer and so an empty view. The view is only valid
    // until the statement steps again.
    const unsigned char* p = Sqlite().column_text(m_stmt, column);
    if (!p)
        return {};
    const int n = Sqlite().column_bytes(m_stmt, column);
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(std::max(n, 0)));
}

double DbStatement::Double(int column) const
{
    if (column < 0 || column >= m_columns)
        return 0.0;
    return Sqlite().column_double(m_stmt, column);
}

std::int32_t DbStatement::Int(int column) const
{
    // "42.9" gives 42, "abc" gives 0 and "3000000000" gives 2147483647.
    return ClampToInt32(LeadingInteger(Text(column)));
}

std::int64_t LeadingInteger(std::string_view s)
{
    std::size_t i = 0;
    // Blanks are the space and the characters from tab through carriage return, the same set as
    // isspace in the C locale.
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    // " -17px" gives -17, and a lone "+" gives 0 because no digit follows.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    std::uint64_t v = 0;
    constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (v > kMax) {
            v = kMax;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9')
                ++i;
            break;
        }
    }
    const std::int64_t sv = static_cast<std::int64_t>(v);
    // v never exceeds the int64 maximum, so the negation is defined; the most negative result is
    // minus that maximum.
    return negative ? -sv : sv;
}

std::int32_t ClampToInt32(std::int64_t v)
{
    // -5000000000 gives the int32 minimum, and 7 stays 7.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
}

DateYmd DateOfSeconds(std::int64_t seconds)
{
    // Years 1 to 9999: every calendar routine and QDate take them.
    seconds = std::clamp<std::int64_t>(seconds, -62135596800LL, 253402300799LL);
    std::tm t;
    // tm counts years from 1900 and months from 0, hence the offsets.
    GmTimeSigned(t, seconds);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

int CompareDates(const DateYmd& a, const DateYmd& b)
{
    // The year decides first, then the month, then the day, so 2023-12-31 is before 2024-01-01.
    if (a.year != b.year)
        return a.year < b.year ? -1 : 1;
    if (a.month != b.month)
        return a.month < b.month ? -1 : 1;
    if (a.day != b.day)
        return a.day < b.day ? -1 : 1;
    return 0;
}

bool InDateRange(const DateYmd& d, const LogDateRange& range)
{
    // Both ends are inclusive: a range whose start and end are both 2024-03-05 accepts only that
    // day.
    return CompareDates(d, range.start) >= 0 && CompareDates(d, range.end) <= 0;
}

DateListBuilder::DateListBuilder(LogDateRange& range) : m_range(range)
{
    // Earlier content is cleared so that one scan's dates never mix with another's.
    m_range.years.clear();
    m_range.months.clear();
    m_range.days.clear();
}

void DateListBuilder::Add(std::int64_t seconds)
{
    if (seconds != 0)
        Add(seconds, DateOfSeconds(seconds));
}

void DateListBuilder::Add(std::int64_t seconds, const DateYmd& d)
{
    // The zero check is repeated here so that callers passing a precomputed date also skip zero
    // times.
    if (seconds == 0)
        return;
    const auto append = [](std::vector<std::int32_t>& list, int v) {
        // Only a repeat of the last value is dropped, so values that are not adjacent stay
        // duplicated. Years 2023, 2024, 2023 give [2023, 2024, 2023], which Finish sorts to [2023,
        // 2023, 2024].
        if (list.empty() || list.back() != v)
            list.push_back(v);
    };
    append(m_range.years, d.year);
    append(m_range.months, d.month);
    append(m_range.days, d.day);
}

void DateListBuilder::Finish()
{
    std::sort(m_range.years.begin(), m_range.years.end());
    std::sort(m_range.months.begin(), m_range.months.end());
    std::sort(m_range.days.begin(), m_range.days.end());
}

bool AskDbDateRange(const QString& sourcePath, ConversionContext& ctx, LogDateRange& range)
{
    return AskDateRange(ctx, sourcePath, range);
}

std::optional<std::uint64_t> ScanDbDates(const LogDb& db, const char* query, std::size_t minColumns,
                                         const QString& sourcePath, ConversionContext& ctx, bool askRange,
                                         LogDateRange& range, const std::function<void(std::int64_t)>& onRow)
{
    DbStatement st(db, query);
    // A failed prepare or too few result columns means the file is not the expected log.
    if (!st.ok() || static_cast<std::size_t>(st.ColumnCount()) < minColumns) {
        ReportNotALog(ctx);
        return std::nullopt;
    }
    std::uint64_t rows = 0;
    DateListBuilder dates(range);
    int rc;
    while ((rc = st.Next(ctx)) == 1) {
        ++rows;
        const std::int64_t seconds = TimeSeconds(st.Text(1));
        dates.Add(seconds);
        if (onRow)
            onRow(seconds);
    }
    // A step error has already been reported by Next.
    if (rc < 0)
        return std::nullopt;
    dates.Finish();
    // With no dated row, both ends become a default DateYmd and no question is asked.
    if (dates.Empty())
        range.start = range.end = DateYmd{};
    else if (askRange && !AskDbDateRange(sourcePath, ctx, range))
        return std::nullopt;
    else if (!askRange)
        KeepDateRange(ctx, range);
    return rows;
}

QString ShortDateFormat(const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Direction marks are no part of a date: a spreadsheet does not read them.
    format.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
    // "dd/MM/yy" becomes "dd/MM/yyyy"; a format that already has "yyyy" is left alone.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

const QString& ShortDateText::Of(const DateYmd& d)
{
    // m_last starts at -1 in each field, so the first call always formats. The returned reference
    // changes when the next call asks for another date.
    if (d == m_last)
        return m_text;
    m_last = d;
    // The format is read once, from the default locale, on first use.
    if (m_format.isEmpty())
        m_format = ShortDateFormat(QLocale());
    // The user's order and separators, written with the digits 0-9 as every other
    // number of the output, so that a spreadsheet reads the date.
    const QDate date(d.year, d.month, d.day);
    m_text = date.isValid() ? QLocale::c().toString(date, m_format) : QString();
    // An invalid date such as February 31, or an empty result, falls back to zero-padded
    // year/month/day, for example "2024/02/31".
    if (m_text.isEmpty())
        m_text = QString::asprintf("%04d/%02d/%02d", d.year, d.month, d.day);
    return m_text;
}

char* PutTimeOfDay(char* p, int hour, int minute, int second)
{
    const int v[3] = {hour, minute, second};
    for (int i = 0; i < 3; ++i) {
        if (i)
            *p++ = ':';
        *p++ = static_cast<char>('0' + v[i] / 10 % 10);
        *p++ = static_cast<char>('0' + v[i] % 10);
    }
    return p;
}

QString TimeOfDayText(int hour, int minute, int second)
{
    // The eight characters fill the buffer exactly and no NUL is written, so the length is passed
    // explicitly.
    char buf[8];
    PutTimeOfDay(buf, hour, minute, second);
    return QString::fromLatin1(buf, 8);
}

} // namespace tabulon
