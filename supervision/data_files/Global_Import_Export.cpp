#include "data_files/Global_Import_Export.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "platform/progress.h"

#include <QDateTime>
#include <cmath>
#include <freexl.h>
#include <limits>
#include <memory>

namespace tessaly {

namespace {

void prepareWindows()
{
    auto& progress = platform::progress();
    progress.set_caption(ResText(123));
    progress.set_caption(ResText(2201));
}

std::int16_t csvFailure(file_result* status, const QString& path, const QString& why)
{
    file_result r = file_result::failure(why);
    LogFileResult("OpenUmbrinCsvFile", path, r);
    if (status)
        *status = r;
    return 0;
}

// Rows read in the file's order are put in date order, as the recorder
// files' readers do (a stable sort: rows of one date keep the file's order),
// so that the first row is the oldest and the last the newest whichever way
// the file runs.
void sortRows(const LoggerRecord& work, one_based_vector<MeasureRecord>& rows)
{
    LoggerRecord counts = work;
    counts.NbAlarmes = 0;
    data_set sorted;
    sorted.MeasureData.swap(rows);
    SortLoadedData(counts, sorted);
    sorted.MeasureData.swap(rows);
}

// A cell without a value while the rows are read (a number never reads as
// it): once the rows are in date order, it takes the channel's value in the
// row before, 0 in the oldest row, whichever way the file runs.
const float kNoValue = std::numeric_limits<float>::quiet_NaN();

void fillInTimeOrder(one_based_vector<MeasureRecord>& rows, std::size_t count, int channels)
{
    for (int ch = 1; ch <= channels; ++ch) {
        float before = 0;
        for (MeasureRecord& m : rows.first(count)) {
            float& v = m.Valeurs(ch).Valeur;
            if (std::isnan(v))
                v = before;
            else
                before = v;
        }
    }
}

// The date and time fields of a row, read by the file's date reader.
bool joinedDate(const QStringList& f, file_date_reader& dates, double& out)
{
    return dates.read(QString(f[0] + QLatin1Char(' ') + f[1]), out);
}

} // namespace

std::int16_t OpenUmbrinCsvFile(const QString& path, LoggerRecord& record, data_set& set, file_result* status)
{
    prepareWindows();
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return csvFailure(status, path, QStringLiteral("not a .csv file"));
    // Rows of a date, a time and 16 values, as many as the arrays hold.
    constexpr qint64 maxBytes = MaxTextDataBytes(2 * kMaxDateBytes + kMaxChannels * (kMaxNumberBytes + 1) + 2);
    line_reader in;
    QString why, header;
    if (!in.open(path, &why, maxBytes))
        return csvFailure(status, path, why);
    in.setDateFieldSeparator(',');
    if (!in.next(header))
        return csvFailure(status, path, in.tooLong() ? in.tooLongText() : QStringLiteral("empty file"));
    const auto has = [&](const char* word) { return header.contains(QLatin1String(word), Qt::CaseInsensitive); };
    if (!has("Time") || !has("Date"))
        return csvFailure(status, path, QStringLiteral("the header holds no Time and Date"));
    const qsizetype n = in.remainingLines();
    auto& progress = platform::progress();
    file_result result;
    LoggerRecord work = record;
    QString line;

    if (has("Description") && has("Source") && has("Information")) {
        one_based_vector<EventRecord> events(kMaxEvents);
        long long count = 0, cut = 0;
        for (qsizetype j = 1; in.next(line); ++j) {
            if ((j & 0x3FF) == 0)
                progress.set_percent(float(100.0 * double(j) / double(n)));
            const QStringList f = line.split(QLatin1Char(','));
            if (f.size() < 8 || f[2].contains(QLatin1String("Server Alarm"), Qt::CaseInsensitive)
                || f[5].contains(QLatin1String("Critical"), Qt::CaseInsensitive))
                continue;
            EventRecord e;
            if (!joinedDate(f, in.dates(), e.DateEvt))
                return csvFailure(status, path, QStringLiteral("unreadable date: %1").arg(line));
            const QString state = f[6].toLower();
            e.Texte = f[3];
            if (state == QLatin1String("occured"))
                e.Texte += ResText(2202);
            else if (state == QLatin1String("normal"))
                e.Texte += ResText(2203);
            else if (state == QLatin1String("acked"))
                e.Texte += ResText(2204) + f[7];
            if (count >= kMaxEvents) {
                ++cut;
                continue;
            }
            events(++count) = e;
        }
        if (in.tooLong())
            return csvFailure(status, path, in.tooLongText());
        if (cut)
            result.warnings.append(QStringLiteral("%1 events past %2 left out").arg(cut).arg(kMaxEvents));
        work.NbAlarmes = static_cast<std::int16_t>(count);
        record = std::move(work);
        set.EventData.swap(events);
        progress.set_percent(100);
        LogFileResult("OpenUmbrinCsvFile", path, result);
        left_out_entries left;
        left.eventsPast = cut;
        TellLeftOutEntries(left);
        if (status)
            *status = result;
        return 1;
    }

    const QStringList names = header.split(QLatin1Char(','));
    const int channels = static_cast<int>(std::min<qsizetype>(std::max<qsizetype>(names.size() - 2, 0), kMaxChannels));
    for (int i = 1; i <= kMaxChannels; ++i) {
        ChannelRecord& c = work.Voies(i);
        const QString name = i <= channels ? names[i + 1] : QString();
        c.Valide = !name.isEmpty();
        c.Nom = name.trimmed();
    }
    one_based_vector<MeasureRecord> data(kMaxMeasures);
    const auto rows = data.first(std::min<std::size_t>(static_cast<std::size_t>(n), kMaxMeasures));
    std::size_t stored = 0;
    long long cut = 0;
    // A value missing from a row (an empty field, or none in a short row) is
    // the channel's value in the row before in time, 0 in the oldest row.
    MeasureRecord m;
    for (qsizetype j = 1; in.next(line); ++j) {
        if ((j & 0x3FF) == 0)
            progress.set_percent(float(100.0 * double(j) / double(n)));
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() < 2)
            continue;
        double date = 0;
        if (!joinedDate(f, in.dates(), date))
            return csvFailure(status, path, QStringLiteral("unreadable date: %1").arg(line));
        for (int i = 1; i <= channels; ++i) {
            m.DateVoie(i) = date;
            m.Valeurs(i).Alarme = false;
            const qsizetype k = i + 1;
            m.Valeurs(i).Valeur = kNoValue;
            if (k < f.size() && !f[k].isEmpty() && !ParseSingle(f[k], m.Valeurs(i).Valeur))
                return csvFailure(status, path, QStringLiteral("unreadable value: %1").arg(line));
        }
        if (stored >= rows.size()) {
            ++cut;
            continue;
        }
        rows[stored++] = m;
    }
    if (in.tooLong())
        return csvFailure(status, path, in.tooLongText());
    if (cut)
        result.warnings.append(QStringLiteral("%1 rows past %2 left out").arg(cut).arg(kMaxMeasures));
    work.NbVoies = static_cast<std::uint8_t>(channels);
    work.NbMesures = static_cast<float>(stored);
    for (int i = 1; i <= kMaxChannels; ++i)
        work.Voies(i).NbMesuresVoie = i <= channels ? static_cast<float>(stored) : 0.f;
    sortRows(work, data);
    fillInTimeOrder(data, stored, channels);
    record = std::move(work);
    set.MeasureData.swap(data);
    progress.set_percent(100);
    LogFileResult("OpenUmbrinCsvFile", path, result);
    left_out_entries left;
    left.rowsPast = cut;
    TellLeftOutEntries(left);
    if (status)
        *status = result;
    return 2;
}

namespace {

struct workbook {
    const void* handle = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    ~workbook()
    {
        if (handle)
            freexl_close(handle);
    }

    // The cell's text; typed dates as ISO dates.
    QString text(unsigned int row, unsigned short column) const
    {
        if (row >= rows || column >= columns)
            return QString();
        FreeXL_CellValue cell{};
        if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK)
            return QString();
        switch (cell.type) {
        case FREEXL_CELL_INT:
            return QString::number(cell.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return QString::number(cell.value.double_value, 'g', 15);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return QString::fromUtf8(cell.value.text_value);
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
            // "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", as the date reader takes it.
            return QString::fromUtf8(cell.value.text_value);
        case FREEXL_CELL_TIME:
            return QString::fromUtf8(cell.value.text_value);
        default:
            return QString();
        }
    }
    bool filled(unsigned int row, unsigned short column) const { return !text(row, column).isEmpty(); }

    // Rows of the block of filled cells around A1 (rows and columns that
    // touch it, diagonals included), as a spreadsheet's current region.
    unsigned int regionRows() const
    {
        unsigned int r = 1;
        unsigned short c = 1;
        bool grew = true;
        while (grew) {
            grew = false;
            while (r < rows) {
                bool any = false;
                for (unsigned short k = 0; k <= c && k < columns && !any; ++k)
                    any = filled(r, k);
                if (!any)
                    break;
                ++r;
                grew = true;
            }
            while (c < columns) {
                bool any = false;
                for (unsigned int k = 0; k <= r && k < rows && !any; ++k)
                    any = filled(k, c);
                if (!any)
                    break;
                ++c;
                grew = true;
            }
        }
        return r;
    }
};

bool xlsFailure(file_result* status, const QString& path, const QString& why)
{
    file_result r = file_result::failure(why);
    LogFileResult("OpenUmbrinXlsFile", path, r);
    if (status)
        *status = r;
    return true;
}

} // namespace

bool OpenUmbrinXlsFile(const QString& path, LoggerRecord& record, data_set& set, file_result* status)
{
    prepareWindows();
    if (!path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return xlsFailure(status, path, QStringLiteral("not a .xls file"));
    // A missing path, a folder or a device is said as it is.
    if (const QString problem = SourceFileProblem(path); !problem.isEmpty())
        return xlsFailure(status, path, problem);
    workbook book;
    // The library keeps a handle after some failed opens (a file it could not
    // open): the workbook closes whatever handle it got, on every path.
    if (freexl_open(QFile::encodeName(path).constData(), &book.handle) != FREEXL_OK)
        return xlsFailure(status, path, QStringLiteral("not a readable workbook"));
    if (freexl_select_active_worksheet(book.handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(book.handle, &book.rows, &book.columns) != FREEXL_OK)
        return xlsFailure(status, path, QStringLiteral("the workbook has no worksheet"));
    const QString a1 = book.text(0, 0);
    if (a1.isEmpty() || !a1.contains(QLatin1String("Date"), Qt::CaseInsensitive))
        return xlsFailure(status, path, QStringLiteral("cell A1 does not hold \"Date\""));
    LoggerRecord work = record;
    for (unsigned short k = 1; k <= kMaxChannels; ++k) {
        ChannelRecord& c = work.Voies(k);
        const QString name = book.text(0, k);
        c.Valide = !name.isEmpty();
        c.Nom = name.trimmed();
    }
    work.NbVoies = kMaxChannels;
    const unsigned int region = book.regionRows();
    const std::size_t wanted = std::min<std::size_t>(region - 1, kMaxMeasures - 1);
    file_result result;
    if (region - 1 > wanted)
        result.warnings.append(QStringLiteral("%1 rows past %2 left out").arg(region - 1 - wanted).arg(wanted));
    one_based_vector<MeasureRecord> data(kMaxMeasures);
    const auto rows = data.first(wanted);
    std::size_t stored = 0;
    auto& progress = platform::progress();
    // The sheet's dates are read as one file's: the day/month order is that
    // of the first date of column A that tells it.
    file_date_reader dates;
    std::size_t r = 0;
    dates.set_look_ahead([&] {
        for (std::size_t later = r + 1; later < wanted; ++later) {
            const QString when = book.text(static_cast<unsigned int>(later + 1), 0);
            if (when.isEmpty())
                break;
            if (const day_month_order told = OrderTold(when.toLatin1().toStdString()); told != day_month_order::unknown)
                return told;
        }
        return day_month_order::unknown;
    });
    for (; r < wanted; ++r) {
        if ((r & 0x3FF) == 0)
            progress.set_percent(float(100.0 * double(r) / double(wanted)));
        const unsigned int row = static_cast<unsigned int>(r + 1);
        const QString when = book.text(row, 0);
        if (when.isEmpty())
            break;
        double date = 0;
        if (!dates.read(QStringView(when), date))
            return xlsFailure(status, path, QStringLiteral("unreadable date in row %1: %2").arg(row + 1).arg(when));
        MeasureRecord& m = rows[stored];
        // An empty cell, or one that does not convert, is the channel's value
        // in the row before in time, 0 in the oldest row.
        ++stored;
        for (unsigned short k = 1; k <= kMaxChannels; ++k) {
            m.DateVoie(k) = date;
            MeasureValue& v = m.Valeurs(k);
            v.Alarme = false;
            const QString value = book.text(row, k);
            float read = 0;
            v.Valeur = !value.isEmpty() && ParseSingle(value, read) ? read : kNoValue;
        }
    }
    work.NbMesures = static_cast<float>(stored);
    for (int i = 1; i <= kMaxChannels; ++i)
        work.Voies(i).NbMesuresVoie = static_cast<float>(stored);
    sortRows(work, data);
    fillInTimeOrder(data, stored, kMaxChannels);
    record = std::move(work);
    set.MeasureData.swap(data);
    progress.set_percent(100);
    LogFileResult("OpenUmbrinXlsFile", path, result);
    left_out_entries left;
    left.rowsPast = static_cast<long long>(region - 1 - wanted);
    TellLeftOutEntries(left);
    if (status)
        *status = result;
    return false;
}

} // namespace tessaly
