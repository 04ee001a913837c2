/*
 * Writes and reads the body of the text data files. The body has an alarm section, a measurement
 * section after "[Nombre de mesure]" and a usage-log section after "[LOG]"; each section opens
 * with its count line and its column line. Write lays the sections out in the order Read expects
 * them. Read takes every date through the line_reader's own file_date_reader, so the alarm,
 * measurement and log dates of one file share one day/month order. A row that cannot be read is
 * counted in left and left out, while a missing section or a count out of range fails the file.
 */
#include "data_files/text_data_body.h"

#include "platform/progress.h"

namespace tessaly::text_data_body {

namespace {

QString commentLine(const QString& comment)
{
    if (comment.isEmpty())
        return QStringLiteral("...");
    // Only the first line of a multi-line comment is kept: the earlier of the first CR and the
    // first LF ends it, so "a\nb\rc" gives "a".
    qsizetype cut = comment.indexOf(QLatin1Char('\r'));
    const qsizetype lf = comment.indexOf(QLatin1Char('\n'));
    if (cut < 0 || (lf >= 0 && lf < cut))
        cut = lf;
    return cut < 0 ? comment : comment.left(cut);
}

bool parseEvent(const QString& line, file_date_reader& dates, EventRecord& e)
{
    const QStringList f = SplitMax(line, QLatin1Char(';'), 3);
    if (f.size() < 3)
        return false;
    double date = 0;
    std::uint8_t channel = 0, code = 0;
    if (!dates.read(f[0], date) || !ParseByte(f[1], channel) || !ParseByte(f[2], code))
        return false;
    e.DateEvt = date;
    e.Voie = channel;
    e.Code = code;
    // The text is cleared because the caller reuses one record for every row.
    e.Texte.clear();
    return true;
}

} // namespace

void Write(text_writer& out, const LoggerRecord& r, const data_set& set, double start, double end, int channels,
           QString (*flagText)(bool), file_result& result)
{
    out.line(commentLine(r.Commentaire));
    out.line(QStringLiteral("[Nombre d'alarme]"));
    out.line(QString::number(r.NbAlarmes));
    out.line(QStringLiteral("Date et heure de l'alarme;Numéro de la voie;Code de l'alarme"));
    // The stored count is written unchanged even when the date window leaves rows out, so the
    // count line may exceed the rows that follow; Read allows for this.
    const std::size_t events = count_of(r.NbAlarmes, kMaxEvents);
    for (std::size_t i = 1; i <= events; ++i) {
        const EventRecord& e = set.EventData(static_cast<long long>(i));
        if (InDateWindow(e.DateEvt, start, end))
            out.line(FileDateText(e.DateEvt) + QLatin1Char(';') + QString::number(e.Voie) + QLatin1Char(';')
                     + QString::number(e.Code));
    }
    out.line(QStringLiteral("[Nombre de mesure]"));
    out.line(SingleText(r.NbMesures));
    out.line(QStringLiteral("Date heure;Température;Alarme"));
    // Only the first NbMesures rows, capped at kMaxMeasures, are written. A row is inside or
    // outside the window according to its channel 1 date.
    const auto rows = set.MeasureData.first(count_of(r.NbMesures, kMaxMeasures));
    auto& progress = platform::progress();
    QString row;
    for (std::size_t i = 0; i < rows.size() && !out.failed(); ++i) {
        const MeasureRecord& m = rows[i];
        if (!InDateWindow(m.DateVoie(1), start, end))
            continue;
        row = FileDateText(m.DateVoie(1));
        for (int n = 1; n <= channels; ++n) {
            row += QLatin1Char(';');
            row += SingleText(m.Valeurs(n).Valeur);
            row += QLatin1Char(';');
            row += flagText(m.Valeurs(n).Alarme);
        }
        out.line(row);
        // Progress is set at row 0 and then every 16384 rows, counting the rows the window skipped
        // as well.
        if ((i & 0x3FFF) == 0)
            progress.set_percent(float(100.0 * double(i) / double(rows.size())));
    }
    // Usage-log entries are written whatever their date; the window applies only to alarm and
    // measurement rows.
    out.line(QStringLiteral("[LOG]"));
    const std::size_t logs = count_of(r.NbLogs, kMaxUsageLogs);
    for (std::size_t i = 1; i <= logs; ++i) {
        const UsageLogRecord& l = set.UsageLogData(static_cast<long long>(i));
        out.line(FileDateText(l.DateLog) + QLatin1Char(';') + l.Texte);
    }
    Q_UNUSED(result);
}

bool IsEventRow(const QString& line)
{
    if (line.isEmpty())
        return false;
    const QStringList f = SplitMax(line, QLatin1Char(';'), 3);
    // A line whose first field is empty (one starting with ';') counts as an alarm row without its
    // date being read.
    if (f[0].isEmpty())
        return true;
    EventRecord e;
    // Uses a reader of its own, so this check settles no day/month order for the file being read.
    file_date_reader dates;
    return parseEvent(line, dates, e);
}

file_result Read(line_reader& in, LoggerRecord& r, data_set& fresh, int channels, const row_parser& parse,
                 bool requireLog, float progressBase, left_out_entries& left)
{
    file_date_reader& dates = in.dates();
    file_result result;
    QString line;
    // A count line holds a whole number no larger than its array: a count no
    // file can hold is damage. (Rows are what the file holds; a windowed save
    // keeps the full counts, so a count may exceed its rows.)
    const auto countOk = [](const QString& text, long long capacity) {
        bool ok = false;
        const long long n = text.trimmed().toLongLong(&ok);
        return ok && n >= 0 && n <= capacity;
    };
    // The alarm count and the column line.
    if (!in.next(line))
        return file_result::failure(QStringLiteral("the file ends before the alarm rows"), file_damage::ends_early);
    // The count's value is only checked here. The stored count comes from the rows actually read,
    // not from this line.
    if (!countOk(line, kMaxEvents))
        return file_result::failure(QStringLiteral("alarm count \"%1\" outside 0..%2").arg(line.left(40)).arg(kMaxEvents));
    // This is the column line, and its text is not checked.
    if (!in.next(line))
        return file_result::failure(QStringLiteral("the file ends before the alarm rows"), file_damage::ends_early);
    long long events = 0;
    int eventsCut = 0;
    long long measureLines = 0;
    bool sawMeasures = false;
    EventRecord e;
    while (in.next(line)) {
        if (line == QLatin1String("[Nombre de mesure]")) {
            sawMeasures = true;
            break;
        }
        if (line.isEmpty())
            continue;
        // A row with no date is treated as damage rather than as a line to leave out.
        if (line.startsWith(QLatin1Char(';')))
            return file_result::failure(QStringLiteral("alarm row that does not convert: %1").arg(line));
        if (!parseEvent(line, dates, e)) {
            ++left.events;
            continue;
        }
        // Channel numbers run 0 (the recorder) to 16.
        if (e.Voie > kMaxChannels)
            return file_result::failure(QStringLiteral("alarm row with a channel outside 0..16: %1").arg(line));
        // Rows past the array's capacity are counted rather than stored, and are reported as a
        // warning.
        if (events >= kMaxEvents) {
            ++eventsCut;
            continue;
        }
        fresh.EventData(++events) = e;
    }
    if (!sawMeasures)
        return file_result::failure(QStringLiteral("the file ends before [Nombre de mesure]"), file_damage::ends_early);
    if (!in.next(line))
        return file_result::failure(QStringLiteral("the file ends before the measurement rows"), file_damage::ends_early);
    if (!countOk(line, kMaxMeasures))
        return file_result::failure(
            QStringLiteral("measurement count \"%1\" outside 0..%2").arg(line.left(40)).arg(kMaxMeasures));
    if (!in.next(line))
        return file_result::failure(QStringLiteral("the file ends before the measurement rows"), file_damage::ends_early);

    auto& progress = platform::progress();
    progress.set_percent(progressBase);
    // Room for every line the rest of the file can hold (a row takes a date, a
    // value and a flag per channel, ";"-separated), reserved once.
    fresh.MeasureData.reserve(static_cast<std::size_t>(in.remainingBytes() / (8 + 4 * std::max(channels, 1))) + 1);
    long long measuresCut = 0;
    long long logs = 0;
    int logsCut = 0;
    bool sawLog = false;
    MeasureRecord row;
    std::size_t lineNo = 0;
    while (in.next(line)) {
        // Progress is updated every 4096 lines, from the reader's position in the file.
        if ((++lineNo & 0xFFF) == 0)
            progress.set_percent(in.percent());
        if (!sawLog) {
            if (line == QLatin1String("[LOG]")) {
                sawLog = true;
                continue;
            }
            if (line.isEmpty())
                continue;
            // Every non-blank line is counted here, whether it reads or not; the zero-rows check
            // below compares this count with what was stored.
            ++measureLines;
            // A row that parse rejects is left out. A row the set refuses once it is full is
            // counted as cut.
            if (!parse(line, dates, row))
                ++left.rows;
            else if (!fresh.MeasureData.append(row))
                ++measuresCut;
            continue;
        }
        const qsizetype sep = line.indexOf(QLatin1Char(';'));
        double date = 0;
        // sep <= 0 catches both a line with no ';' and a line whose date field is empty. Blank
        // lines are skipped without being counted.
        if (sep <= 0 || !dates.read(QStringView(line).left(sep), date)) {
            left.logs += line.isEmpty() ? 0 : 1;
            continue;
        }
        if (logs >= kMaxUsageLogs) {
            ++logsCut;
            continue;
        }
        UsageLogRecord& l = fresh.UsageLogData(++logs);
        l.DateLog = date;
        l.Texte = line.mid(sep + 1);
    }
    if (requireLog && !sawLog)
        return file_result::failure(QStringLiteral("the file ends before [LOG]: it was cut"), file_damage::ends_early);
    // Not one measurement line of this file: rows whose dates contradict the
    // order the file's earlier dates set (a damaged file), or else another
    // kind of file under this name.
    if (measureLines > 0 && fresh.MeasureData.stored() == 0 && measuresCut == 0) {
        // RowsFileDamage separates contradicting dates from every other cause. Only that kind is
        // passed on; any other cause reports the file as another kind.
        file_damage kind = file_damage::unknown;
        if (const QString damage = RowsFileDamage(in, &kind); kind == file_damage::dates_contradict)
            return file_result::failure(damage, kind);
        return file_result::failure(QStringLiteral("none of the %1 measurement lines is one of this file").arg(measureLines),
                                    file_damage::other_kind);
    }
    // Lines that are none of the file's rows (damaged, or another file's).
    if (const long long leftOut = left.events + left.rows + left.logs)
        result.warnings.append(QStringLiteral("%1 lines that are no row of this file left out").arg(leftOut));
    if (eventsCut)
        result.warnings.append(QStringLiteral("%1 alarm rows past %2 left out").arg(eventsCut).arg(kMaxEvents));
    if (measuresCut)
        result.warnings.append(
            QStringLiteral("%1 measurement rows past %2 left out").arg(measuresCut).arg(kMaxMeasures));
    if (logsCut)
        result.warnings.append(QStringLiteral("%1 usage-log entries past %2 left out").arg(logsCut).arg(kMaxUsageLogs));
    const std::size_t stored = fresh.MeasureData.stored();
    // The cut counts are added to what left already holds, so one left can gather counts over
    // several reads.
    left.eventsPast += eventsCut;
    left.rowsPast += measuresCut;
    left.logsPast += logsCut;
    r.NbAlarmes = static_cast<std::int16_t>(events);
    r.NbMesures = static_cast<float>(stored);
    // Each channel up to channels gets the stored row count, and every channel above it gets 0.
    for (int n = 1; n <= kMaxChannels; ++n)
        r.Voies(n).NbMesuresVoie = n <= channels ? static_cast<float>(stored) : 0.f;
    r.NbLogs = static_cast<std::int16_t>(logs);
    progress.set_percent(100);
    return result;
}

} // namespace tessaly::text_data_body
