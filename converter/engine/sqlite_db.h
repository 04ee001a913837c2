#pragma once
// What the readers of the panel's SQLite logs share: the read-only connection, the
// statement, the progress steps, the date range and small value readers. No SQL text is ever built from the file's content: table names are
// bound parameters of pragma_table_info, queries are fixed texts.
#include "engine/conversion_context.h"
#include "engine/conversion_ui.h"
#include "engine/convert_types.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tabulon {

namespace dbtext {
inline constexpr int kFailedOpenDatabase = 61207;
inline constexpr int kEventTitle = 142, kCategoryTitle = 143, kMessageTitle = 146;
} // namespace dbtext

// The progress steps of one reader's walk through the context's progress dialog
// (none on the command line: nothing shown, nothing cancels).
class DbProgress {
public:
    DbProgress(ConversionContext& ctx, std::uint64_t total, int stage);
    // False when the user has cancelled.
    [[nodiscard]] bool Step(std::uint64_t done);

private:
    ProgressDialog* m_dialog;
    std::uint64_t m_perPercent;
    std::uint16_t m_lastShown = 0;
    std::uint16_t m_start;
    int m_stage;
};

// The event-log language: the stored choice and, for the windowed program, the
// question (returns the chosen language 1 to 8 and whether not to ask again; or
// nothing when the user cancelled). No question on the command line.
struct EventLanguageChoice {
    int language = 1;
    int askDialog = 0;
    std::function<bool(const QString& fileTitle, int& language, int& askDialog)> ask;
};

// How long a reader waits for a panel that is writing the file.
inline constexpr int kDbBusyTimeoutMs = 5000;
inline constexpr int kDbBusyRetries = 3;

// A read-only, defensive connection (no trusted schema, no writes, no URI names).
class LogDb {
public:
    LogDb() = default;
    ~LogDb();
    LogDb(const LogDb&) = delete;
    LogDb& operator=(const LogDb&) = delete;

    // Opens the file and reads its schema; false for a missing file or one that is
    // not a SQLite database (nothing is created).
    [[nodiscard]] bool Open(const QString& path);
    sqlite3* handle() const { return m_db; }
    // Names of the table's columns in order (empty when it has none or does not exist).
    std::vector<std::string> TableColumns(const char* table) const;

private:
    sqlite3* m_db = nullptr;
};

// Opens the log for a reader: 61207 "Failed to open the database." (console in
// mode 7, message box otherwise) when it cannot be opened.
[[nodiscard]] bool OpenLogDbOrReport(LogDb& db, const QString& path, ConversionContext& ctx);

// A prepared statement of a fixed text (none for a null text).
class DbStatement {
public:
    DbStatement(const LogDb& db, const char* sql);
    ~DbStatement();
    DbStatement(const DbStatement&) = delete;
    DbStatement& operator=(const DbStatement&) = delete;

    bool ok() const { return m_stmt != nullptr; }
    sqlite3_stmt* handle() const { return m_stmt; }
    int ColumnCount() const;
    // The name of a result column ("" outside the row).
    std::string_view ColumnName(int column) const;
    // Next row: 1 a row, 0 done, -1 an error (a busy file is retried first).
    [[nodiscard]] int Step();
    // The same, an error reported as a file that is no log (ReportNotALog).
    [[nodiscard]] int Next(ConversionContext& ctx);

    // Cell readers; NULL gives "" or 0, a column outside the row too.
    // Text bytes (not NUL-terminated: use the size).
    std::string_view Text(int column) const;
    double Double(int column) const;
    // The leading integer of the cell's text (blanks, sign, digits; 0 without digits),
    // clamped to 32 bits.
    std::int32_t Int(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_columns = 0;  // 0 without a statement
    bool m_started = false;
};

// The leading integer of a text: leading blanks, an optional sign, decimal digits;
// 0 without digits; clamped to the 64-bit range.
std::int64_t LeadingInteger(std::string_view text);
std::int32_t ClampToInt32(std::int64_t value);

// Seconds since 1970 of a time text ("<seconds>.<fraction>", UTC): its leading integer.
inline std::int64_t TimeSeconds(std::string_view text) { return LeadingInteger(text); }

// The date lists of a reader: appends the year, month and day of each time (when
// the time is not 0), each list leaving out a repeat of its last value; Finish sorts.
class DateListBuilder {
public:
    explicit DateListBuilder(LogDateRange& range);
    void Add(std::int64_t seconds);
    // The same with the time's date (DateOfSeconds) already known.
    void Add(std::int64_t seconds, const DateYmd& date);
    void Finish();
    bool Empty() const { return m_range.years.empty(); }

private:
    LogDateRange& m_range;
};

// The calendar date of a UTC time.
DateYmd DateOfSeconds(std::int64_t seconds);
// -1, 0, 1 as a is before, equal to or after b.
int CompareDates(const DateYmd& a, const DateYmd& b);
// True when the date lies in [range.start, range.end].
bool InDateRange(const DateYmd& d, const LogDateRange& range);

// The date-range question (as AskDateRange, through the given interface).
[[nodiscard]] bool AskDbDateRange(const QString& sourcePath, ConversionContext& ctx, LogDateRange& range);

// The first pass of a reader over every row of query (a fixed text that must
// give at least minColumns columns): rows counted, the time of column 1 put in
// the range's date lists and handed to onRow(seconds). Then the range: a log
// whose rows all have the time 0 has no dates, and such rows lie outside every
// range; otherwise the range is asked (askRange) or the last one kept. The row
// count; nothing when the file is no log (reported) or the question was
// cancelled (not reported).
[[nodiscard]] std::optional<std::uint64_t> ScanDbDates(const LogDb& db, const char* query, std::size_t minColumns,
                                                       const QString& sourcePath, ConversionContext& ctx,
                                                       bool askRange, LogDateRange& range,
                                                       const std::function<void(std::int64_t seconds)>& onRow = {});

// The user's short date format with a four-digit year and without direction marks.
QString ShortDateFormat(const QLocale& locale);

// The user's short date of a calendar date, with a four-digit year, in the digits
// 0-9 whatever the language. Remembers the last date asked, so that rows of one day
// cost one formatting.
class ShortDateText {
public:
    const QString& Of(const DateYmd& d);

private:
    DateYmd m_last{-1, -1, -1};
    QString m_text;
    QString m_format;
};

// "HH:MM:SS" of a time of day.
QString TimeOfDayText(int hour, int minute, int second);
// The same 8 characters at p; returns the end.
char* PutTimeOfDay(char* p, int hour, int minute, int second);

// UTF-8 text up to its first NUL.
QString Utf8UpToNul(std::string_view bytes);

// The message of a reader that refuses a file: 300 (console in mode 7, box otherwise).
void ReportNotALog(ConversionContext& ctx);

} // namespace tabulon
