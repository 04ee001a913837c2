// The question after Configure, "Do you want to erase all data of the
// module ?", on a real desktop (Xvfb and openbox, started by the test) at two
// screen sizes, in English and French: the real program and a simulated
// recorder on a pseudo-terminal; the user answers by Enter, which is No, and
// the recorder receives no erase (function 6 to register 357).
#include "core/Global_Connected_Devices.h"
#include "core/IDevices_Models.h"
#include "pelion_map.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/program_devices.h"
#include "x_display.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace tessaly;
using tessaly::testing::InXChild;
using tessaly::testing::SaveScreen;
using tessaly::testing::XdoTool;

namespace {

// Counts the windows xdotool finds visible for this pid, one window id per output line. It gives
// -1 if xdotool has not finished within 30 seconds, and 0 when nothing is found, because empty
// lines are skipped.
int visibleWindows(qint64 pid)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid)});
    if (!p.waitForFinished(30000))
        return -1;
    return static_cast<int>(QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size());
}

} // namespace

TEST(EraseQuestionUnderX, EnterAnswersNo)
{
    // Two screen sizes times two locales gives four runs, each on a fresh desktop started inside
    // the loop.
    for (const char* screen : {"1024x768x24", "1600x1000x24"}) {
        for (const char* language : {"C.UTF-8", "fr_FR.UTF-8"}) {
            SCOPED_TRACE(std::string(screen) + " " + language);
            const QString missing = tessaly::testing::x_desktop::missing({{"openbox", {"--sm-disable"}}}, {"xdotool"});
            // A non-empty result from missing skips the whole test instead of failing it.
            if (!missing.isEmpty())
                GTEST_SKIP() << missing.toStdString() << ": no real X desktop to test on";
            tessaly::testing::x_desktop x;
            const QString failed = x.start(QString::fromLatin1(screen), {{"openbox", {"--sm-disable"}}});
            ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
            // The child gets only width and height: section 0 to 1 of "1024x768x24" split on 'x'
            // is "1024x768", which becomes part of the child's picture names.
            x.runChild(QStringLiteral("EraseQuestionChild.DISABLED_EnterAnswersNo"),
                       {{QStringLiteral("TESSALY_X_SCREEN"), QString::fromLatin1(screen).section(QLatin1Char('x'), 0, 1)},
                        {QStringLiteral("TESSALY_X_LANG"), QString::fromLatin1(language)}});
            // An empty text from ended means the child finished without a reported problem.
            const QString ended = x.ended();
            EXPECT_TRUE(ended.isEmpty()) << ended.toStdString();
        }
    }
}

// Runs only in the child started above, on the display with the window manager.
TEST(EraseQuestionChild, DISABLED_EnterAnswersNo)
{
    if (!InXChild())
        GTEST_SKIP() << "started by EraseQuestionUnderX only";
    QTemporaryDir root;
    QTemporaryDir runtime;
    ASSERT_TRUE(root.isValid() && runtime.isValid());
    // The runtime directory given to the program as XDG_RUNTIME_DIR is made owner-only, the mode
    // Qt expects of that directory.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set here as well, so WriteConfIni below writes into the same temporary root that the program
    // is later given.
    qputenv("TESSALY_ROOT", root.path().toLocal8Bit());

    peers::PelionSetup setup;
    setup.channels = 2;
    setup.header1 = "Cold room";
    auto recorder = std::make_shared<peers::PelionRecorder>(setup);
    std::atomic<int> headerWrites{0};
    std::atomic<int> erases{0};
    peers::RegisterMap map = peers::PelionRecorderMap(recorder);
    // Every request is counted by what it targets and then forwarded, so the simulated recorder
    // still answers normally. Byte 0 is the function code and bytes 1 and 2 the big-endian
    // register. For example {6, 0x01, 0x65, …} gives at = 357 and counts as an erase.
    map.execute = [recorder, &headerWrites, &erases](peers::RegisterImage&, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
        // A request shorter than 3 bytes gives -1, which matches neither register.
        const int at = pdu.size() >= 3 ? (pdu[1] << 8 | pdu[2]) : -1;
        if (!pdu.empty() && pdu[0] == 16 && at == 355)
            ++headerWrites;
        if (!pdu.empty() && pdu[0] == 6 && at == 357)
            ++erases;
        return recorder->execute(pdu);
    };
    peers::SimulatedRecorder sim(map);
    // The pseudo-terminal's path reaches the program through TESSALY_SERIAL_PORTS.
    const QString pty = QString::fromStdString(sim.startSerial());
    ClearAllDevices();
    // Slot 1 describes the recorder as a serial device at address 1. WriteConfIni saves it so the
    // started program finds it.
    DeviceRecord& d = ConnectedDevices()(1);
    d.IdSlave = 1;
    d.Model = ModelCode(ModelType::Pelion);
    d.IfType = kIfSerial;
    d.ComPort = 1;
    d.ModbusAddress = 1;
    ASSERT_TRUE(WriteConfIni());

    const QString language = qEnvironmentVariable("TESSALY_X_LANG");
    const QString tag = QStringLiteral("%1-%2").arg(language.startsWith("fr") ? "fr" : "en", qEnvironmentVariable("TESSALY_X_SCREEN"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TESSALY_ROOT", root.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("TESSALY_SERIAL_PORTS", pty);
    env.insert("LANG", language);
    env.insert("LC_ALL", language);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // Joins every Log_*.txt, oldest modification time first, decoded as windows-1252. A missing
    // logs folder gives an empty text.
    const auto log = [&] {
        QString all;
        QStringDecoder decode("windows-1252");
        for (const QFileInfo& fi : QDir(root.filePath("logs")).entryInfoList({"Log_*.txt"}, QDir::Files, QDir::Time | QDir::Reversed)) {
            QFile f(fi.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                all += decode(f.readAll());
        }
        return all;
    };
    program.start(TESSALY_EXE, {});
    ASSERT_TRUE(program.waitForStarted(30000));
    // On a timeout the whole log is printed to show how far the program got.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("Start_Monitoring"); }, 120000)) << log().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(program.processId()) >= 1; }, 60000));
    // This is the baseline count. The editor must add one window, and the question a second.
    const int windows = visibleWindows(program.processId());

    // Configuration > Settings > the recorder, by the keyboard; the editor reads the recorder.
    ASSERT_TRUE(XdoTool({"key", "--delay", "300", "alt+c", "Right", "Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(program.processId()) > windows; }, 60000)) << "no editor";
    // Leaves time for the editor's read of the recorder before the File menu is used.
    QTest::qWait(3000);
    // File > Configure (the fourth item).
    ASSERT_TRUE(XdoTool({"key", "--delay", "300", "alt+f", "Down", "Down", "Down", "Return"}));
    // A function 16 write to register 355 shows that Configure reached the recorder before the
    // question is looked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return headerWrites.load() > 0; }, 120000)) << "Configure did not write";
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(program.processId()) > windows + 1; }, 60000)) << "no question";
    QTest::qWait(1000);
    SaveScreen(QStringLiteral("erase-question-%1.png").arg(tag));
    ASSERT_TRUE(XdoTool({"key", "Return"}));
    // The same French log line is awaited in both languages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains(QString::fromUtf8("Programmation de l'enregistreur : Fin")); }, 60000))
        << log().toStdString();
    // Lets a late erase request reach the counter before it is checked.
    QTest::qWait(1000);
    EXPECT_EQ(erases.load(), 0) << "Enter erased the recorder";

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(90000));
    EXPECT_EQ(program.exitCode(), 0);
    // Checked again after exit, so an erase sent while the program closes also fails.
    EXPECT_EQ(erases.load(), 0);
    // Resets the shared device list and environment for later tests in this process.
    ClearAllDevices();
    qunsetenv("TESSALY_ROOT");
}
