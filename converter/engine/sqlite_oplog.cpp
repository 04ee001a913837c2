/*
 * Loads operation-log rows from either table form into m_rows and writes them out, as CSV through
 * CsvOutput or into workbook sheets through DbRowSheets. OpLogDbOpen has to run first, since both
 * writers read only the kept rows. The kind given to a writer decides whether it writes 14 or 11
 * columns. Times are kept as seconds and broken down only when written.
 */
#include "engine/sqlite_oplog.h"

#include "engine/conversion_helpers.h"
#include "engine/engine_texts.h"
#include "engine/sqlite_sheets.h"

#include <algorithm>
#include <ctime>

namespace tabulon {

namespace {

// Titles of the output columns, in order; the last three only for the "data" form.
constexpr int kTitleIds[14] = {151, 144, 145, 152, 153, 154, 155, 157, 158, 156, 159, 161, 163, 164};

int ColumnCountOf(const DbKindResult& kind)
{
    // Table "data" (opLogTable 0) adds IP address, host name and platform to the 11 shared
    // columns.
    return kind.opLogTable == 0 ? 14 : 11;
}

std::tm BrokenDown(std::int64_t seconds)
{
    std::tm t;
    // Seconds beyond the clamp bounds are pinned to the nearest bound before the conversion.
    GmTimeSigned(t, std::clamp<std::int64_t>(seconds, -62135596800LL, 253402300799LL));
    return t;
}

DateYmd DateOf(const std::tm& t)
{
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

QString TextOf(const DbStatement& st, int column)
{
    return Utf8UpToNul(st.Text(column));
}

// Both forms have the record number in column 0 and the time in column 1. The "operationlog" form
// has its second time in column 2, which moves every later field one column right, and has no IP,
// host or platform, so those stay empty. The "data" form has no second time and copies the first.
OpLogRow ReadRow(const DbStatement& st, bool dataForm)
{
    OpLogRow r;
    r.id = st.Int(0);
    r.time = TimeSeconds(st.Text(1));
    if (dataForm) {
        r.secondTime = r.time;
        r.userName = TextOf(st, 2);
        r.userClass = TextOf(st, 3);
        r.window = st.Int(4);
        r.objectName = TextOf(st, 5);
        r.objectComment = TextOf(st, 6);
        r.action = TextOf(st, 7);
        r.tagName = TextOf(st, 8);
        r.information = TextOf(st, 9);
        r.ipAddress = TextOf(st, 10);
        r.hostname = TextOf(st, 11);
        r.platform = TextOf(st, 12);
    } else {
        r.secondTime = TimeSeconds(st.Text(2));
        r.userName = TextOf(st, 3);
        r.userClass = TextOf(st, 4);
        r.window = st.Int(5);
        r.objectName = TextOf(st, 6);
        r.objectComment = TextOf(st, 7);
        r.action = TextOf(st, 8);
        r.tagName = TextOf(st, 9);
        r.information = TextOf(st, 10);
    }
    return r;
}

} // namespace

bool OpLogDbConverter::OpLogDbOpen(const QString& path, ConversionContext& ctx, const DbKindResult& kind,
                                   LogDateRange& range)
{
    LogDb db;
    if (!OpenLogDbOrReport(db, path, ctx))
        return false;
    const bool dataForm = kind.opLogTable == 0;
    const char* query = dataForm ? "SELECT * FROM data" : "SELECT * FROM operationlog";
    const int needed = dataForm ? kOpLogDataColumns : kOpLogTableColumns;

    // The date lists and the range test both use the time of column 1.
    const auto scanned = ScanDbDates(db, query, static_cast<std::size_t>(needed), path, ctx, true, range);
    // The scan gives the row count for the progress. m_rows is cleared only after it, so a
    // cancelled date question keeps the rows of an earlier read.
    if (!scanned)
        return false;
    const std::uint64_t rows = *scanned;
    m_rows.clear();
    DbStatement st(db, query);
    if (!st.ok()) {
        ReportNotALog(ctx);
        return false;
    }
    // Progress is stepped before each read; a cancel or a read failure returns false with the rows
    // read so far still kept.
    DbProgress progress(ctx, rows, kStageReading);
    for (std::uint64_t i = 0;; ++i) {
        if (!progress.Step(i))
            return false;
        // Negative on failure, 0 at the end of the table, otherwise a row.
        const int rc = st.Next(ctx);
        if (rc < 0)
            return false;
        if (rc == 0)
            break;
        // Rows out of the range are skipped: a table out of time order may have
        // later rows back inside it.
        if (!InDateRange(DateOf(BrokenDown(TimeSeconds(st.Text(1)))), range))
            continue;
        m_rows.push_back(ReadRow(st, dataForm));
    }
    return true;
}

bool OpLogDbConverter::OpLogRowsToCsv(const DbKindResult& kind, ConversionContext& ctx, CsvOutput& out) const
{
    const int n = ColumnCountOf(kind);
    QString header;
    for (int c = 0; c < n; ++c) {
        if (c)
            header += QLatin1Char(',');
        header += CsvField(LoadText(kTitleIds[c]));
    }
    header += QLatin1String("\r\n");
    out.Header(header);

    const std::uint64_t total = m_rows.size();
    out.Expect(static_cast<std::uint64_t>(n), total);
    // Cuts come at each new multiple of 5 percent, before the row that reaches it: with 1000 rows
    // perPercent is 10, so rows 50, 100, 150 and so on start a new chunk. Under 100 rows
    // perPercent is 0 and every row counts as 100 percent, giving one cut before row 0 and none
    // after.
    const std::uint64_t perPercent = total / 100;
    std::uint64_t lastFlushed = 0;
    ShortDateText dates;
    DbProgress progress(ctx, total, kStageSettingUp);
    // The loop also ends once the output reports itself complete.
    for (std::size_t i = 0; i < m_rows.size() && !out.Complete(); ++i) {
        if (!progress.Step(i))
            return false;
        const std::uint64_t percent = perPercent == 0 ? 100 : i / perPercent;
        if (percent != lastFlushed && percent != 0 && percent % 5 == 0) {
            lastFlushed = percent;
            out.Cut();
        }
        const OpLogRow& r = m_rows[i];
        const std::tm t = BrokenDown(r.time);
        out.Text(QString::number(r.id), false);
        out.Text(dates.Of(DateOf(t)), true);
        out.Text(TimeOfDayText(t.tm_hour, t.tm_min, t.tm_sec), true);
        out.Text(r.userName, true);
        out.Text(r.userClass, true);
        out.Text(QString::number(r.window), true);
        out.Text(r.objectName, true);
        out.Text(r.objectComment, true);
        out.Text(r.action, true);
        out.Text(r.tagName, true);
        out.Text(r.information, true);
        if (n == 14) {
            out.Text(r.ipAddress, true);
            out.Text(r.hostname, true);
            out.Text(r.platform, true);
        }
        out.EndRow();
        if (out.Failed())
            return false;
    }
    return !out.Failed();
}

bool OpLogDbConverter::OpLogRowsToSheet(platform::Book* book, const QString& sheetName, ConversionContext& ctx,
                                        const DbKindResult& kind) const
{
    if (!book)
        return false;
    const int n = ColumnCountOf(kind);
    std::vector<std::wstring> titles;
    for (int c = 0; c < n; ++c)
        titles.push_back(LoadText(kTitleIds[c]).toStdWString());
    DbRowSheets sheets(*book, sheetName, std::move(titles), ctx);
    if (!sheets.Begin())
        return false;
    ShortDateText dates;
    for (const OpLogRow& r : m_rows) {
        const std::tm t = BrokenDown(r.time);
        platform::Sheet* s = sheets.sheet();
        const int row = sheets.row();
        s->writeNum(row, 0, r.id);
        s->writeStr(row, 1, dates.Of(DateOf(t)).toStdWString());
        // The time of day goes in as a time-only serial (zero date) in the time format; the date
        // is written as text.
        s->writeNum(row, 2, book->datePack(0, 0, 0, t.tm_hour, t.tm_min, t.tm_sec, 0), sheets.formats().time);
        const QString* texts[] = {&r.userName, &r.userClass};
        s->writeStr(row, 3, texts[0]->toStdWString());
        s->writeStr(row, 4, texts[1]->toStdWString());
        s->writeNum(row, 5, r.window);
        // Indexed from column 6: with 11 columns only the first five are written, with 14 all
        // eight.
        const QString* rest[] = {&r.objectName, &r.objectComment, &r.action, &r.tagName, &r.information,
                                 &r.ipAddress,  &r.hostname,      &r.platform};
        for (int c = 6; c < n; ++c)
            s->writeStr(row, c, rest[c - 6]->toStdWString());
        // A sheet that cannot be added ends the writing; the rows written so far stay in the book.
        if (!sheets.EndRow())
            break;
    }
    return true;
}

} // namespace tabulon
