/*
 * Turns a panel event-log database into CSV text or a workbook sheet. ReadEvents runs one joined
 * query and keeps each event's first joined row as an EventEntry. It collects the trigger, confirm
 * and recover times as Moments, settles the date range and sorts the moments by time. WalkMoments
 * then filters them to the range, asks for the language once and expands the watch placeholders in
 * each message. EventDbToCsv writes these rows and keeps them in m_rows, which EventDbRowsToSheet
 * and EventDbRowsToCsv rewrite later without reading the file again.
 */
#include "engine/sqlite_eventlog.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/sqlite_sheets.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>

namespace tabulon {

namespace {

// One event with the values its rows use.
struct EventEntry {
    // Read from the tenth-last column of the joined row. The last ten columns of event_log hold
    // the category and then the nine messages.
    std::int32_t category = 0;
    std::string messages[9];  // [0] the text without a language, [1..8] languages 1 to 8
    int available = 0;        // languages with a non-empty message
    // Event-table columns 5 to 12 and 13 to 20, indexed by watch number minus one.
    std::string trigger[8];   // watched values at the trigger
    std::string recover[8];   // and at the recovery
};

// One moment (trigger, confirm or recover) of an event.
struct Moment {
    double key = 0;            // the time with its fraction, for the order
    std::int64_t seconds = 0;  // its integer part
    // 0, 1 or 2 for the trigger, confirm and recover time columns, in query order. Kind 2 makes
    // placeholders take the recover values.
    int kind = 0;
    std::size_t event = 0;
};

struct EventSelection {
    std::vector<EventEntry> events;
    std::vector<Moment> moments;  // dated on or after the start, in time order
};

// Times and joined columns in one query, one row per event (its first event_log
// row), in the event table's row order: a time is never paired with another
// event's message.
constexpr const char* kEventQuery =
    "SELECT e.rowid, e.[trigger_time@timestamp], e.[confirm_time@timestamp], e.[recover_time@timestamp], "
    "e.*, l.* FROM event AS e INNER JOIN event_log AS l ON e.event_log_index = l.event_log_index "
    "ORDER BY e.rowid, l.rowid";
// Result columns 0 to 3 are e.rowid and the three times. Column j of the joined row (e.* first,
// then l.*) is therefore result column 4 + j.
constexpr int kJoinedOffset = 4;  // columns before the joined row

// A hostile file could make one message grow without end (many placeholders, long
// values): expansion stops at these bounds, far above any panel message.
constexpr int kMaxWatchReplacements = 4096;
// The bounds are checked before each replacement, so a message can end up one inserted value past
// the size bound.
constexpr std::size_t kMaxExpandedMessage = 1 << 20;

// from_chars accepts neither leading blanks nor '+', so both are skipped first. A text that does
// not parse, or parses to infinity or NaN, falls back to the integer seconds. "1700000000.25" keys
// as 1700000000.25, while "abc" keys as 0.
double TimeKey(std::string_view text, std::int64_t seconds)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    double v = 0;
    const auto [p, ec] = std::from_chars(text.data() + i, text.data() + text.size(), v);
    (void)p;
    return ec == std::errc() && std::isfinite(v) ? v : static_cast<double>(seconds);
}

// Opening, query, date lists, date range and the moments to write. False after the
// failure was reported (a cancelled date question is not).
bool ReadEvents(const QString& path, ConversionContext& ctx, LogDateRange& range, EventSelection& out)
{
    LogDb db;
    if (!OpenLogDbOrReport(db, path, ctx))
        return false;
    // The separate column counts tie e.* and l.* to fixed positions. The result must have exactly
    // 4 columns plus both counts, or the offsets used below would be wrong.
    const int eventColumns = static_cast<int>(db.TableColumns("event").size());
    const int logColumns = static_cast<int>(db.TableColumns("event_log").size());
    DbStatement st(db, kEventQuery);
    if (eventColumns < kEventMinColumns || logColumns < kEventLogMinColumns || !st.ok()
        || st.ColumnCount() != kJoinedOffset + eventColumns + logColumns) {
        ReportNotALog(ctx);
        return false;
    }
    const int c = eventColumns + logColumns;  // columns of the joined row
    // Maps a joined-row index to its result column.
    const auto at = [&](int joined) { return kJoinedOffset + joined; };

    // Holds one entry per kept event, in the same order as out.events, so that each moment can
    // refer to its event by index.
    std::vector<std::array<std::pair<double, std::int64_t>, 3>> times;
    DateListBuilder dates(range);
    std::int64_t lastEvent = 0;
    bool first = true;
    int rc;
    while ((rc = st.Next(ctx)) == 1) {
        const std::int64_t rowid = LeadingInteger(st.Text(0));
        // The ORDER BY keeps an event's join rows together, first the one with the smallest
        // event_log rowid, and only that one is kept. With the inner join, an event without a
        // matching event_log row gives no row at all.
        if (!first && rowid == lastEvent)
            continue;  // a further event_log row of the same event
        first = false;
        lastEvent = rowid;
        EventEntry e;
        e.category = st.Int(at(c - 10));
        for (int k = 0; k < 9; ++k)
            e.messages[k] = std::string(st.Text(at(c - 9 + k)));
        // Counts the non-empty messages 1 to 8, wherever they sit.
        for (int k = 1; k < 9; ++k)
            e.available += e.messages[k].empty() ? 0 : 1;
        for (int n = 0; n < 8; ++n) {
            e.trigger[n] = std::string(st.Text(at(n + 5)));
            e.recover[n] = std::string(st.Text(at(n + 13)));
        }
        std::array<std::pair<double, std::int64_t>, 3> t{};
        for (int k = 0; k < 3; ++k) {
            const std::string_view text = st.Text(1 + k);
            const std::int64_t s = TimeSeconds(text);
            // Both the fractional key for ordering and the integer seconds for dates are kept. All
            // three times go into the date lists, and Add leaves out a time of 0.
            t[static_cast<std::size_t>(k)] = {TimeKey(text, s), s};
            dates.Add(s);
        }
        times.push_back(t);
        out.events.push_back(std::move(e));
    }
    if (rc < 0)
        return false;
    dates.Finish();
    // The question is only asked when some event has a nonzero time; otherwise the range is left
    // as it came in.
    if (!out.events.empty() && !dates.Empty() && !AskDbDateRange(path, ctx, range))
        return false;

    for (std::size_t i = 0; i < times.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            const auto& [key, seconds] = times[i][static_cast<std::size_t>(k)];
            // Zero times and moments before the start are dropped here. Moments after the end stay
            // in the list, so Expect counts them, and WalkMoments skips them.
            if (seconds == 0 || CompareDates(DateOfSeconds(seconds), range.start) < 0)
                continue;
            out.moments.push_back({key, seconds, k, i});
        }
    }
    // A stable sort keeps equal keys in event order, and within one event in trigger, confirm,
    // recover order.
    std::stable_sort(out.moments.begin(), out.moments.end(),
                     [](const Moment& a, const Moment& b) { return a.key < b.key; });
    return true;
}

// The rows of the selection dated in the range, with their language and expanded
// message; the language is taken at the first row. onRow returns false to stop.
template <class OnRow>
bool WalkMoments(const EventSelection& sel, const LogDateRange& range, int callerKind, const QString& path,
                 ConversionContext& ctx, EventLanguageChoice& language, OnRow onRow)
{
    bool asked = false;
    int chosen = 0;
    for (std::size_t k = 0; k < sel.moments.size(); ++k) {
        const Moment& m = sel.moments[k];
        std::tm t;
        // This uses the same clamp as DateOfSeconds, so the date agrees with the date lists.
        GmTimeSigned(t, std::clamp<std::int64_t>(m.seconds, -62135596800LL, 253402300799LL));
        const DateYmd date{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
        // Out-of-range moments are skipped, not the end of the walk.
        if (!InDateRange(date, range))
            continue;
        // The language is asked at the first moment in range, so a walk with none never asks. A
        // cancelled question gives 0, which selects messages[0], and the walk goes on.
        if (!asked) {
            chosen = std::clamp(AskEventLogLanguage(callerKind, path, ctx.Mode(), language), 0, 8);
            asked = true;
        }
        const EventEntry& e = sel.events[m.event];
        // When the chosen number exceeds the count of non-empty messages, the count is used as the
        // index. Choosing 5 with three non-empty messages uses messages[3]; an event with none
        // uses messages[0].
        const int used = std::min(chosen, e.available);
        const std::string expanded = ExpandWatchPlaceholders(e.messages[used], m.kind, e.trigger, e.recover);
        EventDbRow row;
        row.kind = m.kind;
        row.category = e.category;
        row.time = m.seconds;
        // The expanded text is cut at its first NUL and then decoded as UTF-8.
        row.message = Utf8UpToNul(expanded);
        // k indexes the whole moment list, skipped moments included, so callers can measure
        // progress against the full total.
        if (!onRow(k, date, t, row))
            return false;
    }
    return true;
}

std::vector<std::wstring> SheetTitles(const EvtColumnSwitches& columns)
{
    std::vector<std::wstring> titles;
    const bool on[4] = {columns.eventNo, columns.category, columns.date, columns.time};
    for (int i = 0; i < 4; ++i)
        if (on[i])
            titles.push_back(EvtColumnTitle(i).toStdWString());
    // The message title is always present and always last.
    titles.push_back(EvtColumnTitle(4).toStdWString());
    return titles;
}

void WriteSheetRow(DbRowSheets& sheets, const EvtColumnSwitches& columns, ShortDateText& dates,
                   const DateYmd& date, const std::tm& t, const EventDbRow& row)
{
    platform::Sheet* s = sheets.sheet();
    const int r = sheets.row();
    int col = 0;
    if (columns.eventNo)
        s->writeNum(r, col++, row.kind);
    if (columns.category)
        s->writeNum(r, col++, row.category);
    if (columns.date)
        s->writeStr(r, col++, dates.Of(date).toStdWString());
    if (columns.time)
        s->writeNum(r, col++, sheets.book().datePack(0, 0, 0, t.tm_hour, t.tm_min, t.tm_sec, 0),
                    sheets.formats().time);
    s->writeStr(r, col++, row.message.toStdWString());
}

void WriteCsvRow(CsvOutput& out, const EvtColumnSwitches& columns, ShortDateText& dates, const DateYmd& date,
                 const std::tm& t, const EventDbRow& row)
{
    bool afterComma = false;
    // The 16-byte buffer holds a comma, two quotes and the longest int32, "-2147483648", which is
    // 14 bytes in all. to_chars stops one byte short of the end so the closing quote still fits.
    const auto number = [&](std::int32_t v) {
        char buf[16];
        char* p = buf;
        if (afterComma)
            *p++ = ',';
        *p++ = '"';
        p = std::to_chars(p, buf + sizeof buf - 1, v).ptr;
        *p++ = '"';
        out.Raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
        afterComma = true;
    };
    if (columns.eventNo)
        number(row.kind);
    if (columns.category)
        number(row.category);
    if (columns.date) {
        out.Text(dates.Of(date), afterComma);
        afterComma = true;
    }
    if (columns.time) {
        // A comma, two quotes and eight time characters need 11 of the 12 bytes.
        char buf[12];
        char* p = buf;
        if (afterComma)
            *p++ = ',';
        *p++ = '"';
        p = PutTimeOfDay(p, t.tm_hour, t.tm_min, t.tm_sec);
        *p++ = '"';
        out.Raw(std::string_view(buf, static_cast<std::size_t>(p - buf)));
        afterComma = true;
    }
    out.Text(row.message, afterComma);
    out.EndRow();
}

QString CsvHeader(const EvtColumnSwitches& columns)
{
    QString header;
    const bool on[4] = {columns.eventNo, columns.category, columns.date, columns.time};
    for (int i = 0; i < 4; ++i)
        if (on[i])
            header += CsvField(EvtColumnTitle(i)) + QLatin1Char(',');
    // The header ends in CRLF.
    header += CsvField(EvtColumnTitle(4)) + QLatin1String("\r\n");
    return header;
}

// The cells of a row: the switched-on columns and the message.
std::uint64_t CellsPerRow(const EvtColumnSwitches& columns)
{
    return 1 + (columns.eventNo ? 1 : 0) + (columns.category ? 1 : 0) + (columns.date ? 1 : 0) + (columns.time ? 1 : 0);
}

// The time fields of a kept row.
std::tm RowTm(const EventDbRow& row)
{
    std::tm t;
    // This uses the same clamp as during the walk, so a saved row gets the same date and time
    // fields it was written with.
    GmTimeSigned(t, std::clamp<std::int64_t>(row.time, -62135596800LL, 253402300799LL));
    return t;
}

} // namespace

bool IsWatchPlaceholder(const std::string& m, std::size_t s)
{
    // s is where a ten-character placeholder such as "%(WATCH3)d" starts. Only its last three
    // characters are checked here: a watch number 1 to 8 at s + 7, ')' at s + 8, and a type letter
    // at s + 9, which must lie inside the text.
    if (m.size() <= s + 9)
        return false;
    if (m[s + 7] < '1' || m[s + 7] > '8')
        return false;
    if (m[s + 8] != ')')  // also refuses a number of two digits or more
        return false;
    const char type = m[s + 9];
    return type == 'X' || type == 'd' || type == 'f' || type == 's' || type == 'x';
}

std::size_t WatchPlaceholderLength(const std::string& m, std::size_t w)
{
    // A plain placeholder is 10 characters. With type d or f, a '.' and at least one more
    // character, the precision is consumed too: "%(WATCH2)f.3" takes 12, "%(WATCH2)d.12" takes 13
    // and "%(WATCH2)f.x" takes 11, the dot only. The inserted value does not depend on the
    // precision.
    const std::size_t s = w - 2;
    const char type = m[s + 9];
    if ((type != 'd' && type != 'f') || m.size() <= s + 11 || m[s + 10] != '.')
        return 10;
    int p = -1;
    // Reads at most two precision digits.
    for (std::size_t i = s + 11; i < s + 13 && i < m.size() && m[i] >= '0' && m[i] <= '9'; ++i)
        p = (p < 0 ? 0 : p * 10) + (m[i] - '0');
    if (p <= 0)
        return 11;
    return p < 10 ? 12 : 13;
}

std::string ExpandWatchPlaceholders(std::string m, int kind, const std::string (&trigger)[8],
                                    const std::string (&recover)[8])
{
    // A message without "%(WATCH" is returned unchanged.
    const std::size_t first = m.find("%(WATCH");
    if (first == std::string::npos)
        return m;
    // w points at "WATCH", two characters past the placeholder's start.
    std::size_t w = first + 2;
    int replaced = 0;
    while (w != std::string::npos && replaced < kMaxWatchReplacements && m.size() <= kMaxExpandedMessage) {
        std::size_t next = w + 1;
        // A position that fails the checks is passed by one character, and the search continues
        // from there.
        if (w >= 2 && w + 5 < m.size() && m[w + 5] >= '1' && m[w + 5] <= '8' && IsWatchPlaceholder(m, w - 2)) {
            const std::size_t s = w - 2;
            // n is the watch number minus one. With trigger[0] "25", "T=%(WATCH1)d C" becomes
            // "T=25 C".
            const int n = m[w + 5] - '1';
            const std::string& value = kind == 2 ? recover[n] : trigger[n];
            m.replace(s, WatchPlaceholderLength(m, w), value);
            ++replaced;
            // The search goes on after the inserted value, so a value holding a
            // placeholder is not expanded again (and again).
            next = s + value.size();
        }
        w = m.find("WATCH", next);
    }
    return m;
}

int AskEventLogLanguage(int callerKind, const QString& path, ConvertMode mode, EventLanguageChoice& choice)
{
    // Reload and command-line modes never ask.
    const bool quiet = mode == kModeReloadLanguage || mode == kModeReloadPrefs || mode == kModeCommandLine;
    // The question is only asked when skipping it is not stored, the caller is the CSV conversion
    // (kind 1) and a question is set. The sheet conversion passes 2 and so always gets the stored
    // language.
    if (choice.askDialog == 0 && callerKind == 1 && !quiet && choice.ask) {
        int language = choice.language;
        int askDialog = choice.askDialog;
        // A cancel returns 0 and leaves the stored choice untouched.
        if (!choice.ask(FileTitleFromPath(path), language, askDialog))
            return 0;
        choice.language = language;
        choice.askDialog = askDialog;
    }
    return choice.language;
}

bool EventDbConverter::EventDbToCsv(const QString& path, ConversionContext& ctx, const EvtColumnSwitches& columns,
                                    EventLanguageChoice& language, LogDateRange& range, CsvOutput& out)
{
    EventSelection sel;
    if (!ReadEvents(path, ctx, range, sel))
        return false;
    // Rows are only cleared once the file has been read, so a failed read keeps the previous
    // conversion's rows.
    m_rows.clear();
    out.Header(CsvHeader(columns));
    // The view's rule counts every moment dated on or after the start, also those
    // after the end. The rows are all walked: they are kept for the workbook.
    out.Expect(CellsPerRow(columns), sel.moments.size());

    const std::uint64_t total = sel.moments.size();
    const std::uint64_t perPercent = total / 100;
    std::uint64_t lastFlushed = 0;
    ShortDateText dates;
    DbProgress progress(ctx, total, kStageReading);
    const bool walked = WalkMoments(sel, range, 1, path, ctx, language,
        [&](std::size_t k, const DateYmd& date, const std::tm& t, EventDbRow& row) {
            if (!progress.Step(k))
                return false;
            // With 1,000 moments, perPercent is 10: moment 50 is 5 percent and cuts, 51 to 59 do
            // not, and 100 cuts again. Below 100 moments the percent is always 100, so there is a
            // single cut at the first row.
            const std::uint64_t percent = perPercent == 0 ? 100 : k / perPercent;
            if (percent != lastFlushed && percent != 0 && percent % 5 == 0) {
                lastFlushed = percent;
                out.Cut();
            }
            WriteCsvRow(out, columns, dates, date, t, row);
            // Each row is saved after it is written, for the later sheet and CSV rewrites.
            m_rows.push_back(std::move(row));
            return !out.Failed();
        });
    return walked && !out.Failed();
}

bool EventDbConverter::EventDbToSheet(platform::Book* book, const QString& sheetName, const QString& path,
                                      ConversionContext& ctx, const EvtColumnSwitches& columns,
                                      EventLanguageChoice& language, LogDateRange& range)
{
    EventSelection sel;
    if (!ReadEvents(path, ctx, range, sel))
        return false;
    if (!book)
        return false;
    DbRowSheets sheets(*book, sheetName, SheetTitles(columns), ctx);
    if (!sheets.Begin())
        return false;
    ShortDateText dates;
    // Caller kind 2: the language is never asked here.
    WalkMoments(sel, range, 2, path, ctx, language,
                [&](std::size_t, const DateYmd& date, const std::tm& t, const EventDbRow& row) {
                    WriteSheetRow(sheets, columns, dates, date, t, row);
                    // A false EndRow ends the walk.
                    return sheets.EndRow();
                });
    return true;
}

bool EventDbConverter::EventDbRowsToSheet(platform::Book* book, const QString& sheetName, ConversionContext& ctx,
                                          const EvtColumnSwitches& columns) const
{
    if (!book)
        return false;
    DbRowSheets sheets(*book, sheetName, SheetTitles(columns), ctx);
    if (!sheets.Begin())
        return false;
    ShortDateText dates;
    // The rows are those of the last EventDbToCsv. Each date is recomputed from the saved time
    // through RowTm.
    for (const EventDbRow& row : m_rows) {
        const std::tm t = RowTm(row);
        WriteSheetRow(sheets, columns, dates, {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}, t, row);
        if (!sheets.EndRow())
            break;
    }
    return true;
}

bool EventDbConverter::EventDbRowsToCsv(ConversionContext& ctx, const EvtColumnSwitches& columns, CsvOutput& out) const
{
    out.Header(CsvHeader(columns));
    ShortDateText dates;
    // This runs under the setting-up stage. A cancel or a write failure ends the output and
    // returns false.
    DbProgress progress(ctx, m_rows.size(), kStageSettingUp);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!progress.Step(i))
            return false;
        const std::tm t = RowTm(m_rows[i]);
        WriteCsvRow(out, columns, dates, {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}, t, m_rows[i]);
        if (out.Failed())
            return false;
    }
    return !out.Failed();
}

} // namespace tabulon
