// Starts the real tessaly program: a first instance, then a second that hands
// its command line over and ends.
#include "core/Hand_Over.h"
#include "core/IDevices_Models.h"
#include "pelion_map.h"
#include "platform/single_instance.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/program_devices.h"
#include "foreign_user_peer.h"
#include "simulated_recorder.h"
#include "x_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessaly;

namespace {

class StartUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        env = QProcessEnvironment::systemEnvironment();
        env.insert("TESSALY_ROOT", dir.path());
        // A private runtime folder of the test's own holds the socket.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
        qunsetenv("TESSALY_ROOT");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    // The text of every daily log file (a run may cross midnight).
    QString logs() const
    {
        QString all;
        for (const QFileInfo& fi : QDir(dir.filePath("logs")).entryInfoList({"Log_*.txt"}, QDir::Files, QDir::Time | QDir::Reversed)) {
            QFile f(fi.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                all += QString::fromLatin1(f.readAll());
        }
        return all;
    }
    QTemporaryDir runtime;
    QTemporaryDir dir;
    QProcessEnvironment env;
    QProcess first;
};

QString socketPath()
{
    return platform::handOverAddress(QStringLiteral("Tessaly")).path;
}

QProcessEnvironment withoutDisplay(QProcessEnvironment env);

} // namespace

TEST_F(StartUp, SecondInstanceHandsOverAndEnds)
{
    // An empty root: the missing Conf.ini is reported (in the log, as nobody
    // sees the off-screen message box) and the start goes on.
    ASSERT_TRUE(QDir(dir.path()).isEmpty());
    first.start(TESSALY_EXE, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString name = socketPath();
    // Ready once its start lines are written and it listens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs().contains("Start_Monitoring"); }, 30000)) << logs().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform::instanceRunning(name, 200); }, 10000));

    const QDate today = QDate::currentDate();
    const QString expectedFile = QStringLiteral("Log_%1-%2-%3.txt").arg(today.day()).arg(today.month()).arg(today.year());
    EXPECT_TRUE(QFile::exists(dir.filePath("logs/" + expectedFile)) || QDate::currentDate() != today);
    QString text = logs();
    for (const char* line : {"Aucune pr\xe9" "c\xe9" "dente Instance d\xe9" "tect\xe9" "e\r\n", "Start Tessaly v ",
                             "Arguments : \r\n", "Path_File2Open = \r\n"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains("Conf.ini absent")) << text.toStdString();
    // Lines are "<date> <time> , <text>".
    EXPECT_TRUE(QRegularExpression("^\\S.* \\d\\d:\\d\\d:\\d\\d , Aucune").match(text).hasMatch()) << text.toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(TESSALY_EXE, {"-log"});
    // The bound only catches a hang: a busy machine may take its time.
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second instance did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return logs().contains("ception Message, data : -log"); }, 30000));
    text = logs();
    for (const char* line : {"Pr\xe9" "c\xe9" "dente Instance d\xe9" "tect\xe9" "e\r\n", "Args : -log\r\n",
                             "FindShowPrevInstance - Une autre instance a \xe9" "t\xe9" " trouv\xe9" "e\r\n",
                             "R\xe9" "ception Message, data : -log\r\n", "ret SendMessage de WM_COPYDATA = 1\r\n"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();

    // 300 bytes declared and sent: refused, not applied, and the program goes on.
    QLocalSocket raw;
    raw.connectToServer(name);
    ASSERT_TRUE(raw.waitForConnected(5000));
    QByteArray frame(8, '\0');
    qToLittleEndian<quint32>(1, frame.data());
    qToLittleEndian<quint32>(300, frame.data() + 4);
    frame += QByteArray("-backup ") + QByteArray(292, 'z');
    raw.write(frame);
    ASSERT_TRUE(raw.waitForBytesWritten(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return raw.bytesAvailable() >= 4 || raw.state() != QLocalSocket::ConnectedState; }, 30000));
    const QByteArray answer = raw.readAll();
    ASSERT_EQ(answer.size(), 4);
    EXPECT_EQ(qFromLittleEndian<qint32>(answer.constData()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs().contains("taille : 300 octets"); }, 30000));
    // A good line after it, as the sentinel: once it is in, the refused one
    // would have been applied before it.
    ASSERT_EQ(platform::sendHandOver(name, kHandOverKindCommandLine, *EncodeHandOverLine(QString())),
              std::optional<qint32>(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs().count("ception Message, data") == 2; }, 30000));
    text = logs();
    EXPECT_FALSE(text.contains(QStringLiteral("Demande d'exécution d'un backup")));
    EXPECT_EQ(text.count("ception Message, data"), 2);
    // "-log" named no file: nothing was opened, supervision never paused.
    EXPECT_FALSE(text.contains("Pause_Monitoring")) << text.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(platform::instanceRunning(name, 30000));
}

TEST_F(StartUp, BackupRunWithoutADisplayNeverWaitsForADialog)
{
    // A "-backup" run started by the scheduler on a broken install: the
    // missing-file message cannot be seen, so it is logged and the run goes on.
    ASSERT_FALSE(QFile::exists(dir.filePath("Conf.ini")));
    first.start(TESSALY_EXE, {"-backup"});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(first.waitForFinished(30000)) << "the backup run waits for an answer nobody can give\n"
                                              << logs().toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    // No recorder configured: nothing was saved.
    EXPECT_EQ(first.exitCode(), 1);
    const QString text = logs();
    EXPECT_TRUE(text.contains("Conf.ini absent")) << text.toStdString();
    EXPECT_TRUE(text.contains("Message sans affichage possible")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLatin1("Demande d'ex\xe9" "cution d'un backup"))) << text.toStdString();
    // The backup start writes Conf.ini anew.
    EXPECT_TRUE(QFile::exists(dir.filePath("Conf.ini")));
}

TEST_F(StartUp, BackupRunWithNoDisplaySetChoosesTheOffScreenPlatform)
{
    // Started by the scheduler: no display and no platform named.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    first.setProcessEnvironment(env);
    first.start(TESSALY_EXE, {"-BACKUP"});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(first.waitForFinished(30000)) << logs().toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 1);
    EXPECT_TRUE(logs().contains(QString::fromLatin1("Demande d'ex\xe9" "cution d'un backup"))) << logs().toStdString();
}

// A run that saved nothing, or not where it was asked, ends non-zero with one
// line on stderr (cron mails it) beside the French log line.
TEST_F(StartUp, ABackupRunThatSavedNothingSaysSoOnStderr)
{
    const struct {
        QStringList args;
        const char* stderrText;
        const char* logText;
    } cases[] = {
        {{"-backup"}, "backup nothing saved: no recorder is configured in ", "Backup : aucun enregistreur configur\xe9"},
        {{"-backup", "/p", dir.filePath("missing/folder")}, "does not exist (or is not a full path): files went to '",
         "Backup : dossier inexistant ignor\xe9 : "},
    };
    for (const auto& c : cases) {
        QProcess run;
        run.setProcessEnvironment(withoutDisplay(env));
        run.start(TESSALY_EXE, c.args);
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 1) << c.args.join(' ').toStdString();
        const QString err = QString::fromLocal8Bit(run.readAllStandardError());
        EXPECT_TRUE(err.startsWith("tessaly: backup ")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.stderrText)) << err.toStdString();
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        EXPECT_TRUE(logs().contains(QString::fromLatin1(c.logText))) << logs().toStdString();
    }
}

namespace {

// Starts the first instance and waits until it listens.
bool startFirst(QProcess& first, const QStringList& args, const std::function<QString()>& logs)
{
    first.start(TESSALY_EXE, args);
    if (!first.waitForStarted(10000))
        return false;
    const QString name = socketPath();
    return QTest::qWaitFor([&] { return logs().contains("Path_File2Open"); }, 30000)
        && QTest::qWaitFor([&] { return platform::instanceRunning(name, 200); }, 10000);
}

QProcessEnvironment withoutDisplay(QProcessEnvironment env)
{
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

} // namespace

// A termination signal is a close request: the program ends in its own
// order, writes Conf.ini and its closing line, and exits 0.
TEST_F(StartUp, TerminationSignalClosesInOrder)
{
    ASSERT_TRUE(startFirst(first, {}, [&] { return logs(); })) << logs().toStdString();
    QFile::remove(dir.filePath("Conf.ini"));
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000)) << logs().toStdString();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    const QString text = logs();
    EXPECT_TRUE(text.contains("Demande de fermeture du logiciel Tessaly\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" , Tessaly Fin\r\n")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("Conf.ini")));
    // The hand-over name is free again.
    EXPECT_FALSE(platform::instanceRunning(socketPath(), 200));
}

// A start beside a copy that is stopped (SIGSTOP: it holds the install root
// and its socket takes connections, but nothing answers them): once the
// bound has run out the start is given up, with a line in the log and on
// stderr, and, started from a desktop, a box that says so. The copy, once it
// goes on, drops the lines whose senders gave up: no file opens.
TEST_F(StartUp, AStartBesideAStoppedCopyIsGivenUpAndSaysSo)
{
    using tessaly::testing::x_desktop;
    const QString missing = x_desktop::missing({{QStringLiteral("openbox"), {}}}, {QStringLiteral("xdotool")});
    std::optional<x_desktop> x;
    if (missing.isEmpty()) {
        x.emplace();
        const QString failed = x->start(QStringLiteral("1024x768x24"), {{QStringLiteral("openbox"), {}}});
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    } else {
        std::printf("%s: the start from a desktop is not tried\n", qPrintable(missing));
    }
    ASSERT_TRUE(startFirst(first, {}, [&] { return logs(); })) << logs().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
    struct going_on {
        QProcess& p;
        ~going_on() { ::kill(static_cast<pid_t>(p.processId()), SIGCONT); }
    } resume{first};

    QProcess headless;
    headless.setProcessEnvironment(withoutDisplay(env));
    headless.start(TESSALY_EXE, {dir.filePath("from-a-terminal.pnd")});
    QProcess desktop;
    if (x) {
        QProcessEnvironment e = env;
        e.insert("DISPLAY", x->display());
        e.insert("QT_QPA_PLATFORM", "xcb");
        // The xcb platform's system libraries keep some memory for the process's life.
        e.insert("LSAN_OPTIONS", "suppressions=" TESSALY_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0");
        desktop.setProcessEnvironment(e);
        desktop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desktop.start(TESSALY_EXE, {dir.filePath("from-the-desktop.pnd")});
    }
    // The bounds only catch a hang: the starts wait for the answer 30 s.
    ASSERT_TRUE(headless.waitForFinished(180000)) << logs().toStdString();
    EXPECT_EQ(headless.exitCode(), 3);
    EXPECT_TRUE(headless.readAllStandardError().contains("the running copy does not answer"));
    if (x) {
        const auto xdotool = [&](const QStringList& arguments) {
            QProcess p;
            p.setProcessEnvironment(x->environment());
            p.start("xdotool", arguments);
            return p.waitForFinished(30000) && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed()
                                                                 : QString();
        };
        // The box, titled with the program's name.
        QString box;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                box = xdotool({"search", "--onlyvisible", "--name", "^Tessaly$"}).section('\n', 0, 0);
                return !box.isEmpty() || desktop.state() == QProcess::NotRunning;
            },
            180000));
        ASSERT_FALSE(box.isEmpty()) << logs().toStdString();
        EXPECT_EQ(desktop.state(), QProcess::Running);
        xdotool({"windowactivate", "--sync", box});
        xdotool({"key", "--window", box, "Return"});
        ASSERT_TRUE(desktop.waitForFinished(60000));
        EXPECT_EQ(desktop.exitCode(), 3);
    }
    EXPECT_EQ(logs().count("Démarrage abandonné : la copie en cours du logiciel ne répond pas"), x ? 2 : 1)
        << logs().toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGCONT), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return logs().count("Réception Message abandonnée") == (x ? 2 : 1); }, 60000))
        << logs().toStdString();
    // A line handed over after them is the sentinel: once it is in, the
    // dropped ones would have been opened before it.
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(TESSALY_EXE, {"-log"});
    ASSERT_TRUE(next.waitForFinished(60000));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return logs().contains("ception Message, data : -log"); }, 30000));
    for (const char* name : {"from-a-terminal.pnd", "from-the-desktop.pnd"})
        EXPECT_FALSE(logs().contains("ception Message, data : " + dir.filePath(name))) << logs().toStdString();
    EXPECT_FALSE(logs().contains("OpenDataFile")) << logs().toStdString();
}

// A running copy that is slow to answer (stopped here, as a long load or a
// busy machine would hold it) still takes the line, and the second start
// waits for that answer rather than report a refusal after a second or two.
TEST_F(StartUp, ASlowRunningCopyStillTakesTheLine)
{
    ASSERT_TRUE(startFirst(first, {}, [&] { return logs(); })) << logs().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(TESSALY_EXE, {"-log"});
    // The second start has sent its line and waits for the answer.
    const bool waiting = QTest::qWaitFor([&] { return logs().contains("Args : -log"); }, 60000);
    // Longer than the wait the second start used to allow.
    if (waiting)
        QTest::qWait(3000);
    const bool stillWaiting = second.state() == QProcess::Running;
    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGCONT), 0);
    ASSERT_TRUE(waiting) << logs().toStdString();
    EXPECT_TRUE(stillWaiting);
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second instance did not end";
    EXPECT_EQ(second.exitCode(), 0) << logs().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return logs().contains("ception Message, data : -log"); }, 10000));
}

TEST_F(StartUp, WithoutADisplay)
{
    // A first start with no display and no "-backup": a clear message, no abort.
    QProcess lone;
    lone.setProcessEnvironment(withoutDisplay(env));
    lone.start(TESSALY_EXE, {});
    ASSERT_TRUE(lone.waitForFinished(60000));
    EXPECT_EQ(lone.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(lone.exitCode(), 0);
    EXPECT_TRUE(lone.readAllStandardError().contains("no display"));

    // A second start with no display hands its line over to the first.
    ASSERT_TRUE(startFirst(first, {}, [&] { return logs(); })) << logs().toStdString();
    QProcess second;
    second.setProcessEnvironment(withoutDisplay(env));
    second.start(TESSALY_EXE, {"-log"});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return logs().contains("ception Message, data : -log"); }, 10000));

    // A line too long for the hand-over: said on stderr, non-zero.
    QProcess tooLong;
    tooLong.setProcessEnvironment(env);
    tooLong.start(TESSALY_EXE, {"/data/" + QString(300, 'a') + ".pnd"});
    ASSERT_TRUE(tooLong.waitForFinished(60000));
    EXPECT_NE(tooLong.exitCode(), 0);
    EXPECT_TRUE(tooLong.readAllStandardError().contains("too long"));
}

// The same install root reached through a symbolic link is the same copy;
// a file name outside Windows-1252 survives the hand-over.
TEST_F(StartUp, LinkedRootAndForeignFileNamesReachTheRunningCopy)
{
    ASSERT_TRUE(startFirst(first, {}, [&] { return logs(); })) << logs().toStdString();
    QTemporaryDir other;
    const QString link = other.filePath("root-link");
    ASSERT_TRUE(QFile::link(dir.path(), link));
    QProcessEnvironment viaLink = env;
    viaLink.insert("TESSALY_ROOT", link);
    QProcess second;
    second.setProcessEnvironment(viaLink);
    const QString name = QStringLiteral("/data/データ.pnd");
    second.start(TESSALY_EXE, {name});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    // The log is Windows-1252: the name arrives whole, and is written as the
    // log can hold it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return logs().contains("ception Message, data : /data/"); }, 10000))
        << logs().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

// Another local user holds the socket's folder (and a socket there that
// answers every hand-over with "taken"): a scheduled backup start says so and
// fails; it neither hands its line over nor runs unseen by later starts.
TEST_F(StartUp, AnotherUsersSocketFolderIsAnErrorNotAHandOver)
{
    if (!tessaly::testing::ForeignUser::possible())
        GTEST_SKIP() << "only root can run a process of another user";
    if (QFileInfo::exists(QStringLiteral("/run/user/%1").arg(::getuid())))
        GTEST_SKIP() << "/run/user/" << ::getuid() << " is the runtime folder here";
    QTemporaryDir tmp;
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
    const QString folder = tmp.path() + QStringLiteral("/tessaly-%1").arg(::getuid());
    tessaly::testing::ForeignUser squatter;
    ASSERT_TRUE(squatter.listen({"squat", folder, "Tessaly-0-squat"}));

    QProcessEnvironment window = env;
    window.remove("XDG_RUNTIME_DIR");
    window.insert("TMPDIR", tmp.path());
    const QProcessEnvironment cron = withoutDisplay(window);
    const struct {
        QStringList args;
        QProcessEnvironment env;
    } starts[] = {{{"-backup", "/tb", "all"}, cron}, {{}, window}};
    for (const auto& [args, startEnv] : starts) {
        QProcess run;
        run.setProcessEnvironment(startEnv);
        run.start(TESSALY_EXE, args);
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_NE(run.exitCode(), 0) << args.join(' ').toStdString();
        const QString err = QString::fromLocal8Bit(run.readAllStandardError());
        EXPECT_TRUE(err.contains("is not ours: it belongs to uid 65534")) << err.toStdString();
    }
    EXPECT_FALSE(logs().contains(QString::fromLatin1("Demande d'ex\xe9" "cution d'un backup"))) << logs().toStdString();
    EXPECT_TRUE(logs().contains(QString::fromLatin1("Dossier de transmission refus\xe9"))) << logs().toStdString();
    EXPECT_FALSE(squatter.output().contains("GOT")) << squatter.output().toStdString();
}

// A first start with switches alone (expert mode, the synoptic's edit mode)
// searches the configured recorders and supervises them, as a start without
// arguments does: the recorder on its pseudo-terminal is found and its
// configuration read 10 s later. A switch with a file opens the file, and
// supervision waits.
TEST_F(StartUp, SwitchesAloneSuperviseTheRecordersAndAFileBesideThemOpens)
{
    peers::PelionSetup setup;
    setup.channels = 2;
    setup.header1 = "Cold room";
    peers::SimulatedRecorder sim(peers::PelionRecorderMap(std::make_shared<peers::PelionRecorder>(setup)));
    env.insert("TESSALY_SERIAL_PORTS", QString::fromStdString(sim.startSerial()));
    first.setProcessEnvironment(env);
    ClearAllDevices();
    DeviceRecord& d = ConnectedDevices()(1);
    d.IdSlave = 1;
    d.ModbusAddress = sim.slaveAddress();
    d.Model = ModelCode(ModelType::Pelion);
    d.IfType = kIfSerial;
    d.ComPort = 1;
    ASSERT_TRUE(WriteConfIni());
    ClearAllDevices();
    const QString file = dir.filePath("cold room.pnd");
    ASSERT_TRUE(QFile::copy(TESSALY_SOURCE_DIR "/tests/data/data_files/english.pnd", file));

    const struct {
        QStringList args;
        QString opened;
    } starts[] = {{{"-log"}, {}}, {{"-editsyno"}, {}}, {{"-log", file}, file}};
    for (const auto& start : starts) {
        SCOPED_TRACE(start.args.join(' ').toStdString());
        const qsizetype from = logs().size();
        const auto text = [&] { return logs().mid(from); };
        first.start(TESSALY_EXE, start.args);
        ASSERT_TRUE(first.waitForStarted(10000));
        if (start.opened.isEmpty()) {
            // The bound only catches a hang.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return text().contains("Tick_Monitoring - MONSTATE_READCONFIGLOGGER, IndexCurrentLogger = 1"); },
                120000))
                << text().toStdString();
            EXPECT_TRUE(text().contains("Path_File2Open = \r\n")) << text().toStdString();
            EXPECT_TRUE(text().contains("Start_Monitoring")) << text().toStdString();
            EXPECT_FALSE(text().contains("Pause_Monitoring")) << text().toStdString();
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return text().contains("OpenDataFile " + file + "\r\n"); }, 60000))
                << text().toStdString();
            // The argument with a blank travels quoted.
            EXPECT_TRUE(text().contains("Path_File2Open = \"" + file + "\"\r\n")) << text().toStdString();
            EXPECT_TRUE(text().contains("Pause_Monitoring")) << text().toStdString();
            EXPECT_FALSE(text().contains("Start_Monitoring")) << text().toStdString();
        }
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(60000)) << text().toStdString();
        EXPECT_EQ(first.exitCode(), 0);
    }
}

// Twenty starts at once on one install root: exactly one becomes the
// program (it takes the root's lock before it listens); each of the others
// waits until it listens, hands its line over and ends.
TEST_F(StartUp, TwentyStartsAtOnceMakeOneProgramAndNineteenHandOvers)
{
    constexpr int kStarts = 20;
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < kStarts; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        starts.push_back(std::move(p));
    }
    for (int i = 0; i < kStarts; ++i)
        starts[i]->start(TESSALY_EXE, {QStringLiteral("-log")});
    // The bound only catches a hang: nineteen of them end.
    const auto ended = [&] {
        return std::count_if(starts.begin(), starts.end(),
                             [](const auto& p) { return p->state() == QProcess::NotRunning; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended() == kStarts - 1; }, 180000)) << logs().toStdString();
    // Still one: the program keeps running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logs().count("ception Message, data : -log\r\n") == kStarts - 1; }, 60000))
        << logs().toStdString();
    EXPECT_EQ(ended(), kStarts - 1);
    QProcess* program = nullptr;
    for (const auto& p : starts) {
        if (p->state() != QProcess::NotRunning) {
            program = p.get();
            continue;
        }
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    ASSERT_NE(program, nullptr);
    const QString text = logs();
    EXPECT_EQ(text.count(QString::fromLatin1("Aucune pr\xe9" "c\xe9" "dente Instance d\xe9" "tect\xe9" "e\r\n")), 1)
        << text.toStdString();
    EXPECT_EQ(text.count("ret SendMessage de WM_COPYDATA = 1\r\n"), kStarts - 1) << text.toStdString();
    EXPECT_EQ(text.count("Args : -log\r\n"), kStarts - 1) << text.toStdString();
    EXPECT_EQ(text.count("Start Tessaly v "), 1) << text.toStdString();
    program->terminate();
    ASSERT_TRUE(program->waitForFinished(60000)) << logs().toStdString();
    EXPECT_EQ(program->exitCode(), 0);
}
