/*
 * Reads the conversion program's CSV exports into the program's arrays. Every import builds a
 * csv_import, which checks the extension, decodes the file, drops the first record and hands each
 * later record to a per-import lambda. The lambdas convert fields with toInteger, toByte and the
 * row date reader, and report a bad field through bad() or a full array through full(); after
 * full() no further row is handed on. Data and alarm rows dated outside the start/end window are
 * dropped silently and are not counted as bad. Each import ends with result(), which gathers its
 * count together with the bad, cut and cut-row tallies.
 */
#include "data_files/Import_Export_QUENBY.h"

#include "core/Global_Data_Routines.h"
#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Records.h"
#include "core/model_type.h"
#include "data_files/converter_csv.h"
#include "data_files/file_dates.h"
#include "platform/clock.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <cmath>
#include <functional>

namespace tessaly {

namespace {

// Only the first ten bad rows of a file get their own log line; read() then logs one total when it
// finishes, so a file with 500 bad rows gives 10 line messages plus one message for all 500.
constexpr int kMaxLoggedBadRows = 10;

// Counts, logs and bounds one import.
class csv_import {
public:
    // One object serves one file: the bad count, the full flag and the date reader are kept across
    // all of its rows.
    explicit csv_import(const QString& path) : m_path(path) {}

    // Reads the file and calls row() for each record after the header; false
    // when the file is not a ".csv" or cannot be read.
    bool read(const std::function<void(const QStringList&, int)>& row)
    {
        // The extension is checked before opening, so a wrongly named file fails without a log
        // line, unlike a file that cannot be opened.
        if (!m_path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
            return false;
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) {
            WriteLog(QStringLiteral("Import CSV impossible : ") + m_path + QStringLiteral(" : ") + file.errorString());
            return false;
        }
        const QString text = DecodeConverterCsv(file.readAll());
        // The first record is taken as the column header whatever it holds; it is neither
        // converted nor counted as bad.
        bool header = true;
        ForEachCsvRecord(text, [&](const QStringList& fields, int line) {
            if (header) {
                header = false;
                return;
            }
            // Once full() has been called, later records are still split but no longer converted
            // or logged.
            if (!m_full)
                row(fields, line);
        });
        if (m_bad > kMaxLoggedBadRows)
            WriteLog(QStringLiteral("%1 : %2 lignes ignorées au total").arg(m_path).arg(m_bad));
        return true;
    }

    // Counts every bad row but logs it, with its line number and the failing field, only while the
    // count is within kMaxLoggedBadRows.
    void bad(int line, const QString& why)
    {
        ++m_bad;
        if (m_bad <= kMaxLoggedBadRows)
            WriteLog(QStringLiteral("%1 ligne %2 ignorée : %3").arg(m_path).arg(line).arg(why));
    }
    // The first call logs the capacity and sets the flag that stops read() from handing on rows;
    // callers return right after, so the row that hit the limit is not stored.
    void full(int capacity)
    {
        if (!m_full)
            WriteLog(QStringLiteral("%1 : tableau plein (%2 entrées), la suite est ignorée").arg(m_path).arg(capacity));
        m_full = true;
        ++m_cutRows;
    }
    // read tells whether the file was read at all; count is passed in because imports count
    // differently (the data import reports its new end index, the others the rows stored).
    csv_import_result result(bool read, int count) const
    {
        csv_import_result r;
        r.read = read;
        r.count = count;
        r.badRows = m_bad;
        r.cut = m_full;
        r.cutRows = m_cutRows;
        return r;
    }

    // The date and time fields of a row ("yyyy/MM/dd" and "HH:mm:ss", the
    // converter's) as a day count, read by the file's date reader.
    bool rowDate(const QString& day, const QString& time, double& date)
    {
        // Both fields are trimmed and joined with one space before parsing, so stray spaces around
        // either field do not make the row bad.
        return m_dates.read(QString(day.trimmed() + QLatin1Char(' ') + time.trimmed()), date);
    }

private:
    QString m_path;
    int m_bad = 0;
    bool m_full = false;
    int m_cutRows = 0;
    file_date_reader m_dates;
};

// Every row without bounds; between two set bounds otherwise (a bound of -1 is open).
bool inWindow(double date, double start, double end)
{
    // Each bound is tested on its own: with start 10 and end -1, a date of 9 is out and 1e6 is in.
    // Only -1 means open, so any other negative bound is a real limit.
    return (start == -1.0 || date >= start) && (end == -1.0 || date <= end);
}

// Refuses non-numbers and infinities, then rounds half to even before the range check: "2.5" gives
// 2, "3.5" gives 4, and 255.4 passes a 0..255 range as 255.
bool toInteger(const QString& text, double low, double high, int& value)
{
    bool ok = false;
    const double d = ParseNumber(text, &ok);
    if (!ok || !std::isfinite(d))
        return false;
    const double r = RoundHalfEven(d);
    if (r < low || r > high)
        return false;
    value = static_cast<int>(r);
    return true;
}

// A 0..255 integer through toInteger; "255.5" rounds to 256 and is refused, leaving value
// untouched.
bool toByte(const QString& text, std::uint8_t& value)
{
    int v = 0;
    if (!toInteger(text, 0, 255, v))
        return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

} // namespace

csv_import_result OpenDataCsvFile(const QString& path, data_set& set, int channel, double start, double end,
                                  int count)
{
    csv_import import(path);
    // Channel and count are checked before the file is touched; a refused call returns read false
    // with count unchanged.
    if (channel < 1 || channel > kMaxChannels || count < 0) {
        WriteLog(QStringLiteral("OpenDataCsvFile : voie refusée %1").arg(channel));
        return import.result(false, count);
    }
    const bool read = import.read([&](const QStringList& f, int line) {
        // Records with fewer than three fields are skipped without being counted; exactly three
        // count as a bad date because the alarm column is missing.
        if (f.size() < 3)
            return;
        double date = 0;
        bool okValue = false;
        bool okAlarm = false;
        if (f.size() < 4 || !import.rowDate(f[0], f[1], date))
            return import.bad(line, QStringLiteral("date"));
        const double value = ParseNumber(f[2], &okValue);
        const double alarm = ParseNumber(f[3], &okAlarm);
        if (!okValue || !okAlarm || !std::isfinite(value))
            return import.bad(line, QStringLiteral("valeur"));
        if (!inWindow(date, start, end))
            return;
        // count is the index of the last stored row: with capacity 1000 and count 1000, the next
        // in-window row calls full().
        const auto capacity = static_cast<int>(set.MeasureData.capacity());
        if (count >= capacity)
            return import.full(capacity);
        // Rows go into MeasureData at count+1 upward, setting only this channel's date and value,
        // so other channels' columns in those rows keep what they held.
        MeasureRecord& row = set.MeasureData(++count);
        row.DateVoie(channel) = date;
        // The file holds tenths: a raw 215 stores 21.5. Any nonzero alarm number marks the value
        // as in alarm.
        row.Valeurs(channel).Valeur = static_cast<float>(value / 10.0);
        row.Valeurs(channel).Alarme = alarm != 0;
    });
    return import.result(read, count);
}

csv_import_result ImportAlarmCsv(const QString& path, one_based_vector<EventRecord>& events, double start, double end)
{
    csv_import import(path);
    int count = 0;
    const bool read = import.read([&](const QStringList& f, int line) {
        if (f.size() < 3)
            return;
        double date = 0;
        int word = 0;
        int index = 0;
        if (f.size() < 4 || !import.rowDate(f[0], f[1], date))
            return import.bad(line, QStringLiteral("date"));
        // The alarm word is read as a signed 16-bit value; only its bits 0-3 and 8-9 reach the
        // code.
        if (!toInteger(f[2], -32768, 32767, word))
            return import.bad(line, QStringLiteral("mot d'alarme"));
        // The file numbers channels from 0; Voie stores index + 1, so 0 becomes channel 1.
        if (!toInteger(f[3], 0, kMaxChannels - 1, index))
            return import.bad(line, QStringLiteral("voie"));
        if (!inWindow(date, start, end))
            return;
        if (count >= static_cast<int>(events.capacity()))
            return import.full(static_cast<int>(events.capacity()));
        EventRecord& e = events(++count);
        const auto w = static_cast<std::uint16_t>(word);
        e.DateEvt = date;
        // For word 517 (0x0205): (517 >> 8) & 3 is 2 and 517 & 15 is 5, so Code is 16 * 2 + 5 =
        // 37.
        e.Code = static_cast<std::uint8_t>(16 * ((w >> 8) & 3) + (w & 15));
        e.Voie = static_cast<std::uint8_t>(index + 1);
    });
    return import.result(read, count);
}

csv_import_result ImportEventCsv(const QString& path, data_set& set, int first)
{
    csv_import import(path);
    int count = 0;
    // first is a one-based entry; below 1 the file is not opened at all.
    if (first < 1) {
        WriteLog(QStringLiteral("ImportEventCsv : entrée refusée %1").arg(first));
        return import.result(false, 0);
    }
    const bool read = import.read([&](const QStringList& f, int line) {
        if (f.size() < 3)
            return;
        std::uint8_t number = 0;
        std::uint8_t category = 0;
        // Number and category are read before the date, so rows of other kinds are dropped without
        // a date check and without being counted bad.
        if (!toByte(f[0], number) || !toByte(f[1], category))
            return import.bad(line, QStringLiteral("numéro ou catégorie"));
        if (number != 0 || category != 3)
            return;
        double date = 0;
        if (f.size() < 5 || !import.rowDate(f[2], f[3], date))
            return import.bad(line, QStringLiteral("date"));
        const auto capacity = static_cast<int>(set.UsageLogData.capacity());
        // Rows fill entries first, first+1, ... up to capacity: with first 99 and capacity 100,
        // two rows fit and the third calls full().
        if (first + count > capacity)
            return import.full(capacity);
        UsageLogRecord& e = set.UsageLogData(first + count);
        ++count;
        e.DateLog = date;
        e.Texte = f[4];
    });
    return import.result(read, count);
}

csv_import_result ImportConfigCsv(const QString& path, LoggerRecord& record)
{
    csv_import import(path);
    // The file's existence is checked here so a missing file leaves the record untouched; past
    // this point the record is reset to defaults even if the read then fails.
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) || !QFile::exists(path))
        return import.result(false, 0);
    // Defaults come first so keys absent from the file leave the panel default, not the record's
    // old value.
    InitLoggerDefaults(record, ModelType::Quenby);

    using channel_setter = std::function<bool(ChannelRecord&, const QString&)>;
    // Three setter factories build a converter per field through member pointers: tenths divides
    // by ten, byte needs 0..255, and flag takes whatever ParseBoolText makes of the text and never
    // fails.
    auto tenths = [](float ChannelRecord::*field) {
        return channel_setter([field](ChannelRecord& c, const QString& t) {
            bool ok = false;
            const double v = ParseNumber(t, &ok);
            if (ok && std::isfinite(v))
                c.*field = static_cast<float>(v / 10.0);
            return ok;
        });
    };
    auto byte = [](std::uint8_t ChannelRecord::*field) {
        return channel_setter([field](ChannelRecord& c, const QString& t) { return toByte(t, c.*field); });
    };
    auto flag = [](bool ChannelRecord::*field) {
        return channel_setter([field](ChannelRecord& c, const QString& t) {
            c.*field = ParseBoolText(t);
            return true;
        });
    };
    // Keys listed here carry one value per channel from column 3 on; a key found neither here nor
    // among the global keys below is ignored.
    const QHash<QString, channel_setter> perChannel{
        {QStringLiteral("ValiditeVoie_bit"), flag(&ChannelRecord::Valide)},
        {QStringLiteral("ValiditeAlmV_bit"), flag(&ChannelRecord::AlarmeValide)},
        {QStringLiteral("EchBasse4/20V_s16"), tenths(&ChannelRecord::EchelleBasse)},
        {QStringLiteral("EchHaute4/20V_s16"), tenths(&ChannelRecord::EchelleHaute)},
        {QStringLiteral("NomVoie_str20"), [](ChannelRecord& c, const QString& t) { c.Nom = t; return true; }},
        {QStringLiteral("ETORInhibAlarme_u16"), byte(&ChannelRecord::EtorNeutAlarme)},
        {QStringLiteral("ETORInhibEnreg_u16"), byte(&ChannelRecord::EtorNeutEnreg)},
        {QStringLiteral("Offset_s16"), tenths(&ChannelRecord::Offset)},
        {QStringLiteral("SeuilBas_s16"), tenths(&ChannelRecord::SeuilBas)},
        {QStringLiteral("SeuilHaut_s16"), tenths(&ChannelRecord::SeuilHaut)},
        {QStringLiteral("SortieAlm_u16"), byte(&ChannelRecord::SortieAlarme)},
        {QStringLiteral("TempoAlm_u16"), byte(&ChannelRecord::TempoAlarme)},
        {QStringLiteral("TempoEnreg_u16"), byte(&ChannelRecord::PeriodeVoie)},
        {QStringLiteral("Type_u16"), byte(&ChannelRecord::NatureCapteur)},
        {QStringLiteral("Unite_u16"), byte(&ChannelRecord::CodeUnite)},
    };

    const bool read = import.read([&](const QStringList& raw, int line) {
        // Field 2 is the key and fields 3..18 hold one value per channel, hence at least 19
        // fields.
        if (raw.size() < 19)
            return;
        QStringList f;
        // Quotes are removed anywhere in each field, then it is trimmed, before the key is
        // matched.
        for (const QString& field : raw)
            f << QString(field).remove(QLatin1Char('"')).trimmed();
        const QString& key = f[2];
        if (const auto it = perChannel.constFind(key); it != perChannel.cend()) {
            for (int ch = 1; ch <= kMaxChannels; ++ch) {
                // Each failing channel value adds one bad count, so one line can add several, and
                // the remaining channels are still set.
                if (!(*it)(record.Voies(ch), f[2 + ch]))
                    import.bad(line, key);
            }
            return;
        }
        const QString& v = f[3];
        std::uint8_t b = 0;
        if (key == QLatin1String("Entete1_str20")) {
            record.Entete1 = v;
        } else if (key == QLatin1String("Entete2_str20")) {
            record.Entete2 = v;
        } else if (key == QLatin1String("NbVoiesMax_u16")) {
            // A count outside 1..kMaxChannels is refused and NbVoies keeps its default.
            if (toByte(v, b) && b >= 1 && b <= kMaxChannels)
                record.NbVoies = b;
            else
                import.bad(line, QStringLiteral("nombre de voies refusé ") + v);
        } else if (key == QLatin1String("CfgRelais1_u16") || key == QLatin1String("CfgRelais2_u16")) {
            if (toByte(v, b))
                record.Relais(key == QLatin1String("CfgRelais1_u16") ? 1 : 2) = b;
            else
                import.bad(line, key);
        } else if (key == QLatin1String("Buzzer_bit")) {
            record.Buzzer = ParseBoolText(v);
        } else if (key == QLatin1String("NumVersion_u16")) {
            int n = 0;
            // Accepts the signed or unsigned 16-bit range; the cast keeps the low 16 bits, so -1
            // becomes 0xFFFF. High byte and low byte form the text: 259 (0x0103) gives "V 1.3".
            if (toInteger(v, -32768, 65535, n)) {
                const auto bits = static_cast<std::uint16_t>(n);
                record.Version = static_cast<std::int16_t>(bits);
                record.VersionText = QStringLiteral("V %1.%2").arg(bits >> 8).arg(bits & 0xFF);
            } else {
                import.bad(line, key);
            }
        }
    });
    // This import always reports a count of 0; only read and the bad tallies carry meaning.
    return import.result(read, 0);
}

} // namespace tessaly
