/*
 * Shared helpers for the data-file tests: OLE dates from calendar fields, raw byte read and write,
 * Windows-1252 CR LF text, a check of the damaged-file message, and a runner for Python peer
 * scripts under the source tree. DataFilesTest builds on the English supervision set-up and gives
 * per-test paths. SampleRecord makes a recorder record, FillData puts measures, events and usage
 * logs into a data_set and sets that record's counters, and ExpectSameData compares two record and
 * data-set pairs. ExpectSameData bounds its loops by the records' counters, so both records need
 * counters set the way FillData sets them.
 */
#pragma once
// Shared set-up of the data-file tests: the supervision set-up, sample
// records and data sets, and file helpers.
#include "core/Global_Records.h"
#include "core/Global_Texts.h"
#include "program_state/global_data.h"
#include "data_files/file_common.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace tessaly::testing {

// Time parts default to zero, so At(2024, 3, 1) is midnight at the start of that day.
inline double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return platform::toOleDate(QDate(y, mo, d), QTime(h, mi, s));
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that can't be opened gives an empty array, so callers can't tell it from an empty
    // file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT here only returns from this helper; the calling test goes on running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Lines joined with CR LF, Windows-1252.
inline QByteArray CrLf(const QStringList& lines)
{
    QByteArray b;
    for (const QString& l : lines)
        b += platform::toWindows1252(l) + "\r\n";
    return b;
}

// The damaged-file box: "Corrupted file !" (English sessions), then on a
// second line its cause.
inline bool SaysDamaged(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Needs exactly two lines, so a trailing newline or a cause spread over more lines fails the
    // check.
    return lines.size() == 2 && lines[0] == QLatin1String("Corrupted file !") && !lines[1].isEmpty();
}

inline QStringList FileLines(const QString& path)
{
    QStringList lines;
    QString error;
    // EXPECT rather than ASSERT, so a failed read is reported with its error text and the test
    // goes on with the returned list.
    EXPECT_TRUE(platform::readTextLines(path, lines, &error)) << error.toStdString();
    return lines;
}

struct python_run {
    bool ok = false;
    QString out;
    QString err;
};

inline python_run RunPythonFile(const QString& script, const QStringList& args)
{
    // TESSALY_TEST_PYTHON can point at another interpreter.
    const QString python = qEnvironmentVariable("TESSALY_TEST_PYTHON", QStringLiteral("/usr/bin/python3"));
    QProcess p;
    p.start(python, QStringList{script} + args);
    python_run r;
    // ok needs the process to finish within 120 seconds, exit normally and return code 0; out and
    // err are read even when ok is false.
    r.ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline QString PeerScript(const char* name)
{
    // TESSALY_SOURCE_DIR has to be a string literal, joined to the path literal at compile time.
    return QStringLiteral(TESSALY_SOURCE_DIR "/tests/peers/data_files/") + QLatin1String(name);
}
inline QString GoldenFile(const char* name)
{
    return QStringLiteral(TESSALY_SOURCE_DIR "/tests/data/data_files/") + QLatin1String(name);
}

class DataFilesTest : public EnglishSupervisionTest {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // A recorder of the model with accented channel names and a few options.
    static LoggerRecord SampleRecord(ModelType type, int channels)
    {
        LoggerRecord r;
        InitLoggerDefaults(r, type);
        // NbVoies is one byte, so a channel count above 255 wraps.
        r.NbVoies = static_cast<std::uint8_t>(channels);
        r.Commentaire = QStringLiteral("Chambre froide n°2 été");
        r.Entete1 = QStringLiteral("Société Dupré");
        r.Entete2 = QStringLiteral("Entrepôt");
        for (int k = 1; k <= channels; ++k) {
            ChannelRecord& c = r.Voies(k);
            c.Nom = QStringLiteral("Température %1").arg(k);
            // Only channel 2 is invalid and only odd channels have alarms on, so both flag states
            // reach the files; channel 1 gets thresholds -19.5 and 9.25, offset 0.5 and delay 11.
            c.Valide = k != 2;
            c.AlarmeValide = k % 2 == 1;
            c.SeuilBas = -20.5f + k;
            c.SeuilHaut = 8.25f + k;
            c.Offset = 0.5f * k;
            c.TempoAlarme = static_cast<std::uint8_t>(10 + k);
            c.EtorNeutAlarme = static_cast<std::uint8_t>(k % 3);
            c.EtorNeutEnreg = static_cast<std::uint8_t>(k % 4);
            c.SortieAlarme = static_cast<std::uint8_t>(k % 5);
        }
        r.Relais(1) = 3;
        r.Relais(2) = 1;
        return r;
    }

    // rows records one minute apart on every channel; every 7th in alarm.
    static void FillData(LoggerRecord& r, data_set& set, int rows, int events, int logs)
    {
        const QDateTime start(QDate(2024, 3, 1), QTime(6, 0));
        // Dates as the files give them back: whole minutes through the calendar.
        const auto minute = [&](long long n) { return platform::toOleDate(start.addSecs(60 * n)); };
        for (int i = 1; i <= rows; ++i) {
            MeasureRecord& m = set.MeasureData(i);
            for (int k = 1; k <= r.NbVoies; ++k) {
                m.DateVoie(k) = minute(i - 1);
                // Row 1, channel 1 gives (37 + 11) % 2001 - 1000 = -952, so -95.2; values stay
                // between -100.0 and 100.0 in tenths.
                m.Valeurs(k).Valeur = static_cast<float>(((i * 37 + k * 11) % 2001 - 1000) / 10.0);
                m.Valeurs(k).Alarme = (i + k) % 7 == 0;
            }
        }
        for (int i = 1; i <= events; ++i) {
            EventRecord& e = set.EventData(i);
            // Events fall every 15 minutes from 06:15; logs below fall every hour from 07:00.
            e.DateEvt = minute(15LL * i);
            // Voie runs through 1 to NbVoies and then 0, so with 3 channels event 4 has Voie 0.
            e.Voie = static_cast<std::uint8_t>(i % (r.NbVoies + 1));
            e.Code = static_cast<std::uint8_t>(1 + i % 5);
        }
        for (int i = 1; i <= logs; ++i) {
            UsageLogRecord& l = set.UsageLogData(i);
            l.DateLog = minute(60LL * i);
            l.Texte = QStringLiteral("Arrêt n°%1; relancé").arg(i);
        }
        r.NbMesures = static_cast<float>(rows);
        for (int k = 1; k <= kMaxChannels; ++k)
            r.Voies(k).NbMesuresVoie = k <= r.NbVoies ? static_cast<float>(rows) : 0.f;
        // Both counters are 16-bit, so counts above 32767 don't fit.
        r.NbAlarmes = static_cast<std::int16_t>(events);
        r.NbLogs = static_cast<std::int16_t>(logs);
    }

    static void ExpectSameData(const LoggerRecord& a, const data_set& x, const LoggerRecord& b, const data_set& y,
                               int channels, bool events = true, bool logs = true)
    {
        // Loops run to a's counts only after checking that they equal b's; channels comes from the
        // caller, not from NbVoies.
        ASSERT_EQ(a.NbMesures, b.NbMesures);
        for (long long i = 1; i <= static_cast<long long>(a.NbMesures); ++i)
            for (int k = 1; k <= channels; ++k) {
                ASSERT_EQ(x.MeasureData(i).DateVoie(k), y.MeasureData(i).DateVoie(k)) << i << " " << k;
                ASSERT_EQ(x.MeasureData(i).Valeurs(k), y.MeasureData(i).Valeurs(k)) << i << " " << k;
            }
        // Passing false skips both the count check and the entries of that section.
        if (events) {
            ASSERT_EQ(a.NbAlarmes, b.NbAlarmes);
            for (long long i = 1; i <= a.NbAlarmes; ++i) {
                EXPECT_EQ(x.EventData(i).DateEvt, y.EventData(i).DateEvt);
                EXPECT_EQ(x.EventData(i).Voie, y.EventData(i).Voie);
                EXPECT_EQ(x.EventData(i).Code, y.EventData(i).Code);
            }
        }
        if (logs) {
            ASSERT_EQ(a.NbLogs, b.NbLogs);
            for (long long i = 1; i <= a.NbLogs; ++i)
                EXPECT_EQ(x.UsageLogData(i), y.UsageLogData(i));
        }
    }
};

} // namespace tessaly::testing
