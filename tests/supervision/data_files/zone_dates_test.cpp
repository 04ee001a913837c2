// A recorder's dates in the hour summer time skips and in the hour it
// repeats, written and read by every kind of file under zones with summer
// time: the machine's zone changes no stored byte and no date.
#include "data_files/Export_To_Excel.h"
#include "data_files/File_Dispatch.h"
#include "data_files/file_dates.h"
#include "data_files_fixture.h"
#include "machine_zone.h"

namespace tessaly::testing {
namespace {

class ZoneDatesTest : public DataFilesTest { };

// The dates of the record: per zone with summer time, a row at the clock time
// its spring change skips, an event a quarter of an hour later and a
// usage-log entry twenty minutes earlier; then the same at the time its
// autumn change repeats. In date order.
struct zone_dates {
    QList<double> rows, events, logs;
};
zone_dates SummerTimeDates()
{
    struct moment {
        QDate day;
        QTime time;
    };
    QList<moment> moments;
    for (const summer_time_zone& z : kSummerTimeZones) {
        moments.append({z.springDay, z.skipped});
        moments.append({z.autumnDay, z.repeated});
    }
    std::sort(moments.begin(), moments.end(),
        [](const moment& a, const moment& b) { return a.day < b.day || (a.day == b.day && a.time < b.time); });
    zone_dates d;
    for (const moment& m : moments) {
        d.rows.append(platform::toOleDate(m.day, m.time));
        d.events.append(platform::toOleDate(m.day, m.time.addSecs(15 * 60)));
        d.logs.append(platform::toOleDate(m.day, m.time.addSecs(-20 * 60)));
    }
    return d;
}

LoggerRecord ZoneRecord(ModelType type, int channels, const zone_dates& d, data_set& set)
{
    LoggerRecord r;
    InitLoggerDefaults(r, type);
    r.NbVoies = static_cast<std::uint8_t>(channels);
    r.Identite = QStringLiteral("ETE-1");
    const int n = static_cast<int>(d.rows.size());
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= channels; ++k) {
            set.MeasureData(i).DateVoie(k) = d.rows[i - 1];
            set.MeasureData(i).Valeurs(k).Valeur = 10.f * i + k;
        }
    for (int k = 1; k <= kMaxChannels; ++k)
        r.Voies(k).NbMesuresVoie = k <= channels ? static_cast<float>(n) : 0.f;
    r.NbMesures = static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
        set.EventData(i).DateEvt = d.events[i - 1];
        set.EventData(i).Voie = 1;
        set.EventData(i).Code = static_cast<std::uint8_t>(i);
        set.UsageLogData(i).DateLog = d.logs[i - 1];
        set.UsageLogData(i).Texte = QStringLiteral("Arrêt n°%1").arg(i);
    }
    r.NbAlarmes = static_cast<std::int16_t>(n);
    r.NbLogs = static_cast<std::int16_t>(n);
    return r;
}

// The first line where two files differ, as "line n: a | b"; empty when the
// bytes are the same.
QString FirstDifference(const QByteArray& a, const QByteArray& b)
{
    if (a == b)
        return QString();
    const QList<QByteArray> x = a.split('\n'), y = b.split('\n');
    for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i)
        if (x.value(i) != y.value(i))
            return QStringLiteral("line %1: %2 | %3")
                .arg(i + 1)
                .arg(platform::fromWindows1252(x.value(i)).trimmed(), platform::fromWindows1252(y.value(i)).trimmed());
    return QStringLiteral("same lines, other bytes");
}

struct zone_kind {
    const char* ext;
    ModelType type;
    int channels;
    bool rows, events, logs;
};
const zone_kind kZoneKinds[] = {
    {".sod", ModelType::Sorvex, 2, true, true, true},
    {".qvd", ModelType::QV8, 5, true, true, true},
    {".tad", ModelType::TalvoTH, 2, true, false, false},
    {".pnd", ModelType::Pelion, 4, true, true, true},
    {".pnl", ModelType::Pelion, 4, false, false, true},
    {".qud", ModelType::Quenby, 2, true, true, true},
};

// Every kind written under UTC, then under each zone with summer time: the
// same bytes (the export's too), and every row, event and entry read back on
// its date in that zone.
TEST_F(ZoneDatesTest, EveryKindKeepsTheHoursSummerTimeSkipsAndRepeats)
{
    const zone_dates d = SummerTimeDates();
    QMap<QString, QByteArray> written; // by file name, under UTC
    const char* zones[] = {"UTC", kSummerTimeZones[0].zone, kSummerTimeZones[1].zone};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        machine_zone use(zone);
        for (const zone_kind& k : kZoneKinds) {
            SCOPED_TRACE(k.ext);
            data_set set;
            const LoggerRecord r = ZoneRecord(k.type, k.channels, d, set);
            QString file = path(QStringLiteral("ete") + QLatin1String(k.ext));
            ASSERT_TRUE(SaveFileByExtension(file, r, set, {}, -1.0, -1.0));
            const QString exported = path(QStringLiteral("ete-") + QLatin1String(k.ext + 1) + QStringLiteral(".csv"));
            ASSERT_TRUE(Export_To_Excel(exported, r, set));
            for (const QString& f : {file, exported}) {
                const QString name = QFileInfo(f).fileName();
                if (QLatin1String(zone) == QLatin1String("UTC"))
                    written[name] = ReadAll(f);
                else
                    EXPECT_EQ(FirstDifference(ReadAll(f), written.value(name)), QString()) << name.toStdString();
            }

            LoggerRecord back;
            data_set read;
            const file_result opened = OpenFileByExtension(file, back, read);
            ASSERT_TRUE(opened) << opened.error.toStdString();
            const int channels = k.type == ModelType::Quenby ? k.channels : 1;
            for (int ch = 1; ch <= channels && k.rows; ++ch) {
                ASSERT_EQ(static_cast<qsizetype>(back.Voies(ch).NbMesuresVoie), d.rows.size()) << "channel " << ch;
                for (qsizetype i = 1; i <= d.rows.size(); ++i)
                    EXPECT_EQ(read.MeasureData(i).DateVoie(ch), d.rows[i - 1]) << "row " << i << " channel " << ch;
            }
            ASSERT_EQ(back.NbAlarmes, k.events ? d.events.size() : 0);
            for (qsizetype i = 1; i <= back.NbAlarmes; ++i)
                EXPECT_EQ(read.EventData(i).DateEvt, d.events[i - 1]) << "event " << i;
            ASSERT_EQ(back.NbLogs, k.logs ? d.logs.size() : 0);
            for (qsizetype i = 1; i <= back.NbLogs; ++i)
                EXPECT_EQ(read.UsageLogData(i).DateLog, d.logs[i - 1]) << "entry " << i;
        }
    }
    // What the files hold: the skipped hour as written by the recorder.
    EXPECT_TRUE(written.value(QStringLiteral("ete.sod")).contains("2026-03-29 02:30:00;"));
    EXPECT_TRUE(written.value(QStringLiteral("ete.sod")).contains("2026-03-08 02:45:00;1;1"));
    EXPECT_TRUE(written.value(QStringLiteral("ete.pnl")).contains("2026-03-29 02:10:00;"));
    EXPECT_TRUE(answers.asked().empty());
}

} // namespace
} // namespace tessaly::testing
