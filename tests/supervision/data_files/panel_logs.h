#pragma once
// The operator-panel recorder's logs, written with the .dtl and .evt fixture
// generators, and the set-up of the tests that convert them with tabulon.
#include "dtl_fixture.h"
#include "evt_fixture.h"
#include "platform/clock.h"
#include "supervision_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace tessaly::testing {

inline double at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return platform::toOleDate(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

struct channel_row {
    int minute;          // 2024-03-09 12:mm:00
    std::int16_t tenths; // value times 10
    std::uint16_t alarm;
};

struct alarm_row {
    int minute;
    std::int16_t word;
    std::uint16_t index; // channel from 0
};

inline bool makeFolderFor(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

// A channel's data log: value times 10 and alarm state.
inline bool writeChannelLog(const QString& path, const std::vector<channel_row>& rows)
{
    using namespace dtlfixture;
    DtlBuilder log(0x11000);
    log.channel(INT16, 1, "Valeur").channel(UINT16, 1, "Alarme");
    for (const channel_row& r : rows)
        log.record(storedTime(2024, 3, 9, 12, r.minute, 0), 0, cat({i16(r.tenths), u16(r.alarm)}));
    return makeFolderFor(path) && log.write(path.toStdString());
}

inline bool writeAlarmLog(const QString& path, const std::vector<alarm_row>& rows)
{
    using namespace dtlfixture;
    DtlBuilder log(0x11000);
    log.channel(INT16, 1, "Mot").channel(UINT16, 1, "Voie");
    for (const alarm_row& r : rows)
        log.record(storedTime(2024, 3, 9, 12, r.minute, 0), 0, cat({i16(r.word), u16(r.index)}));
    return makeFolderFor(path) && log.write(path.toStdString());
}

// The configuration log: key text and 16 channel values, as text channels.
inline bool writeConfigLog(const QString& path, const std::vector<std::pair<std::string, std::vector<std::string>>>& rows)
{
    using namespace dtlfixture;
    DtlBuilder log(0x11000);
    log.channel(STRING, 12, "Cle");
    for (int ch = 1; ch <= 16; ++ch)
        log.channel(STRING, 12, "V" + std::to_string(ch));
    std::uint32_t t = storedTime(2024, 3, 9, 11, 0, 0);
    for (const auto& [key, values] : rows) {
        Bytes record = utf8Text(key, 12);
        for (int ch = 0; ch < 16; ++ch) {
            const std::string v = values.size() == 1 ? values[0] : values.at(static_cast<std::size_t>(ch));
            const Bytes b = utf8Text(v, 12);
            record.insert(record.end(), b.begin(), b.end());
        }
        log.record(t++, 0, record);
    }
    return makeFolderFor(path) && log.write(path.toStdString());
}

inline bool writeEventLog(const QString& path, std::uint32_t layout, const std::vector<evtfixture::Event>& events)
{
    evtfixture::EvtBuilder log(layout);
    for (const auto& e : events)
        log.event(e);
    return makeFolderFor(path) && log.write(path.toStdString());
}

// The body of a converter stand-in whose CSV of each log holds a row that
// reads and one that does not (its time is none): channel 1's data log, the
// alarm log and an event log; any other log converts to its header alone.
inline QByteArray ConverterWithABadRowPerLog()
{
    return "case \"$3\" in\n"
           "  *V01.dtl) printf 'Date,Time,Value,Alarm\\r\\n"
           "2024/03/09,12:00:00,12,0\\r\\n2024/03/09,midi,13,0\\r\\n' > \"$4\" ;;\n"
           "  *Alarmes.dtl) printf 'Date,Time,Code,Channel\\r\\n"
           "2024/03/09,12:20:00,1,1\\r\\n2024/03/09,midi,1,1\\r\\n' > \"$4\" ;;\n"
           "  *.evt) printf 'Event,Category,Date,Time,Message\\r\\n"
           "0,3,2024/03/15,14:05:00,Door\\r\\n0,3,2024/03/15,midi,Door\\r\\n' > \"$4\" ;;\n"
           "  *) printf 'Date,Time,Value,Alarm\\r\\n' > \"$4\" ;;\n"
           "esac";
}

// A private configuration folder for tabulon and the job folders' parent.
class PanelTest : public SupervisionTest {
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        SupervisionTest::TearDown();
    }
    QString tempFolder() const { return dir.path() + QStringLiteral("/Sauvegardes/Temp"); }
    // Entries left below Sauvegardes/Temp.
    QStringList leftInTemp() const
    {
        return QDir(tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Files anywhere below a folder whose name starts with the text.
    static QStringList filesNamed(const QString& root, const QString& start)
    {
        QStringList found;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName().startsWith(start))
                found << it.filePath();
        }
        return found;
    }
    // A converter stand-in: a shell script with the given body.
    QString script(const QString& name, const QByteArray& body) const
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private:
    QByteArray m_oldConfig;
};

} // namespace tessaly::testing
