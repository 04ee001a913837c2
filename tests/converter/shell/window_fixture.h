#pragma once
// Logs of every kind for the window's tests, a scripted question interface that
// notes every call made off the user-interface thread, and a profile and settings
// store of the test's own.
#include "scripted_ui.h"
#include "sqlite_fixture.h"

#include "dtl_fixture.h"
#include "evt_fixture.h"
#include "engine/log_reader.h"
#include "shell/gui_thread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#include <gtest/gtest.h>

namespace tabulon::test {

// A scripted interface that counts the calls that did not arrive on the
// user-interface thread.
class ThreadCheckingUi : public ScriptedConversionUi {
public:
    MessageAnswer MessageBox(int textId, MessageButtons buttons) override
    {
        note();
        return ScriptedConversionUi::MessageBox(textId, buttons);
    }
    void DetailText(const QString& text, bool console) override
    {
        note();
        ScriptedConversionUi::DetailText(text, console);
    }
    std::unique_ptr<DataSeriesDialog> CreateDataSeriesDialog(int channelCount, bool namesGiven) override
    {
        note();
        return ScriptedConversionUi::CreateDataSeriesDialog(channelCount, namesGiven);
    }
    std::unique_ptr<DateIntervalDialog> CreateDateIntervalDialog() override
    {
        note();
        return ScriptedConversionUi::CreateDateIntervalDialog();
    }
    std::atomic<int> offGuiCalls{0};

private:
    void note()
    {
        if (!OnGuiThread())
            ++offGuiCalls;
    }
};

// An edit view that keeps the text and counts calls off the user-interface thread.
class RecordingView : public EditView {
public:
    void SetWholeText(const QString& text) override
    {
        note();
        shown = text;
    }
    void AppendAtCaret(const QString& text) override
    {
        note();
        shown += text;
    }
    QString shown;
    int offGuiCalls = 0;

private:
    void note()
    {
        if (!OnGuiThread())
            ++offGuiCalls;
    }
};

// The logs, written into dir.
struct LogFiles {
    explicit LogFiles(const QString& dir) : m_dir(dir) {}

    QString dtl(const char* name, int records) const
    {
        dtlfixture::DtlBuilder b(0x12000);
        b.names(true).channel(dtlfixture::UINT16, 1, "Level").channel(dtlfixture::REAL32, 2, "Temp");
        for (int i = 0; i < records; ++i)
            b.record(dtlfixture::storedTime(2024, 3, 9, 13, 5, i % 60), static_cast<std::uint8_t>(i % 100),
                     dtlfixture::cat({dtlfixture::u16(static_cast<std::uint16_t>(i)),
                                      dtlfixture::real32(static_cast<float>(i) / 4)}));
        const QString path = file(name);
        EXPECT_TRUE(b.write(path.toStdString()));
        return path;
    }
    QString evt(const char* name, std::uint32_t version, int events) const
    {
        const QString path = file(name);
        EXPECT_TRUE(evtfixture::sampleLog(version, events).write(path.toStdString()));
        return path;
    }
    QString eventDb(const char* name) const
    {
        return db(name, EventLogSchema()
                            + "INSERT INTO event_log VALUES(1, 4, '', 'Door open', 'Porte ouverte', 'M3', 'M4', "
                              "'Puerta abierta', 'M6', 'M7', 'M8');\n"
                              "INSERT INTO event VALUES(1, 1, 1362492429, 1362492439, 0, 1,2,3,4,5,6,7,8,"
                              "9,10,11,12,13,14,15,16);\n");
    }
    QString dataDb(const char* name) const
    {
        return db(name, DataLogSchema()
                            + ", a, b);\nINSERT INTO data_format VALUES(0,'Level','INT16',1),(1,'T','REAL64',4);\n"
                              "INSERT INTO data(time,a,b) VALUES('1709989500.5', 100, 1.5), ('1710075900.25', 101, 2.5);\n");
    }
    QString opLogDb(const char* name) const
    {
        return db(name, OpLogDataSchema()
                            + "INSERT INTO data VALUES(7, 1391247005, 'admin', 2, 10, 'Btn_Start', 'Start pump', "
                              "'Press', 'PLC1', '', '', '', '');\n");
    }
    QString bytes(const char* name, const QByteArray& content) const
    {
        const QString path = file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QString file(const char* name) const { return m_dir + QLatin1Char('/') + QString::fromUtf8(name); }

private:
    // The sqlite3 tool makes the database. Started with posix_spawn rather than
    // QProcess: the child Qt forks shares the test's memory until it runs the tool,
    // which a thread checker cannot follow.
    QString db(const char* name, const QString& sql) const
    {
        const QString path = file(name);
        const QString script = path + QStringLiteral(".sql");
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sql.toUtf8());
        f.close();
        const QByteArray db = QFile::encodeName(path), read = ".read " + QFile::encodeName(script);
        char* argv[] = {const_cast<char*>("sqlite3"), const_cast<char*>("-batch"), const_cast<char*>("-bail"),
                        const_cast<char*>(db.constData()), const_cast<char*>(read.constData()), nullptr};
        pid_t pid = 0;
        EXPECT_EQ(posix_spawnp(&pid, "sqlite3", nullptr, nullptr, argv, environ), 0);
        int status = -1;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        return path;
    }
    QString m_dir;
};

// A log's bytes as a reader takes them.
inline LogSource SourceOf(const QByteArray& bytes)
{
    LogSource source;
    source.bytes = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    source.size = static_cast<std::size_t>(bytes.size());
    return source;
}

inline QString Joined(const TextChunks& chunks)
{
    QString all;
    for (const QString& c : chunks)
        all += c;
    return all;
}

// The text as a text view holds it (line ends as "\n").
inline QString AsShown(const TextChunks& chunks)
{
    return Joined(chunks).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace tabulon::test
