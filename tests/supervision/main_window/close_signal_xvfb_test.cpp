// SIGTERM ends the real program in its own order whatever dialog is open, on
// a real desktop (Xvfb and openbox, started by the test), where the dialogs
// are shown: the small model's programming dialog waiting for a recorder that
// has gone silent, and the error box of a file handed over by a second start.
#include "core/Global_Connected_Devices.h"
#include "core/Hand_Over.h"
#include "platform/single_instance.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/program_devices.h"
#include "talvo_sim.h"
#include "x_display.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tessaly;
using tessaly::testing::InXChild;
using tessaly::testing::SaveScreen;
using tessaly::testing::XdoTool;

namespace {

// The program's visible windows (the main window and what it opened).
int visibleWindows(qint64 pid)
{
    const QString tool = QStandardPaths::findExecutable("xdotool");
    QProcess p;
    p.start(tool, {"search", "--onlyvisible", "--pid", QString::number(pid)});
    if (!p.waitForFinished(30000))
        return -1;
    return static_cast<int>(QString::fromLatin1(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size());
}

class CloseSignalChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        peers::TalvoSetup setup;
        setup.records = {{41, 0}};
        talvo = std::make_unique<peers::TalvoSimulator>(setup);
        const QString pty = QString::fromStdString(talvo->start());

        // Conf.ini: the small model on COM1.
        ClearAllDevices();
        DeviceRecord& d = ConnectedDevices()(1);
        d.IdSlave = 1;
        d.Model = ModelCode(ModelType::TalvoT);
        d.IfType = kIfSerial;
        d.ComPort = 1;
        ASSERT_TRUE(WriteConfIni());
        ClearAllDevices();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESSALY_ROOT", root.path());
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("TESSALY_SERIAL_PORTS", pty);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        talvo.reset();
        qunsetenv("TESSALY_ROOT");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    QString log() const
    {
        QString all;
        QStringDecoder decode("windows-1252");
        for (const QFileInfo& fi : QDir(root.filePath("logs")).entryInfoList({"Log_*.txt"}, QDir::Files, QDir::Time | QDir::Reversed)) {
            QFile f(fi.absoluteFilePath());
            if (f.open(QIODevice::ReadOnly))
                all += decode(f.readAll());
        }
        return all;
    }
    // Starts the program and waits until its start has ended (the recorder
    // probed, supervision started) and its main window is up.
    void startProgram()
    {
        program.start(TESSALY_EXE, {});
        ASSERT_TRUE(program.waitForStarted(30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("Start_Monitoring"); }, 120000)) << log().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(program.processId()) >= 1; }, 60000));
    }
    // SIGTERM: the program ends in its order and exits 0. The bound only
    // catches a program that never ends.
    void terminateAndCheck(const QString& picture)
    {
        QTest::qWait(500);
        SaveScreen(picture);
        program.terminate();
        const bool ended = program.waitForFinished(90000);
        ASSERT_TRUE(ended) << "the program does not end\n" << log().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        const QString text = log();
        EXPECT_TRUE(text.contains("Signal de fin reçu (SIGTERM)")) << text.toStdString();
        EXPECT_TRUE(text.contains(" , Tessaly Fin\r\n")) << text.toStdString();
        EXPECT_TRUE(QFile::exists(root.filePath("Conf.ini")));
    }

    QTemporaryDir root;
    QTemporaryDir runtime;
    std::unique_ptr<peers::TalvoSimulator> talvo;
    QProcess program;
};

} // namespace

TEST(CloseSignalUnderX, EndsTheProgramWhateverDialogIsOpen)
{
    for (const char* child : {"CloseSignalChild.DISABLED_SmallModelDialogWaitingForASilentRecorder",
                              "CloseSignalChild.DISABLED_ErrorBoxOfAHandedOverFile"}) {
        SCOPED_TRACE(child);
        tessaly::testing::RunChildOnOwnDisplay(QString::fromLatin1(child),
                                               {{"openbox", {"--sm-disable"}}}, {"xdotool"});
    }
}

// Runs only in the child started above, on the display with the window manager.
TEST_F(CloseSignalChild, DISABLED_SmallModelDialogWaitingForASilentRecorder)
{
    if (!InXChild())
        GTEST_SKIP() << "started by CloseSignalUnderX only";
    startProgram();
    if (HasFatalFailure())
        return;
    // From now on the recorder never ends an answer.
    talvo->setResume([] { return false; });
    for (char command : {'Q', 'I', 'M', 'J', 'C', 'A', 'S', 'D'})
        talvo->plan({command, peers::TalvoCut::Pause, 0, -1});
    const std::size_t asked = talvo->commands().size();
    const int windows = visibleWindows(program.processId());

    // Configuration > Settings > the recorder, by the keyboard.
    ASSERT_TRUE(XdoTool({"key", "--delay", "300", "alt+c", "Right", "Return"}))
        << "xdotool (Debian package xdotool) types the keys";
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(program.processId()) > windows; }, 60000))
        << "the dialog did not open";
    // Its read of the recorder waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return talvo->commands().size() > asked; }, 60000));
    terminateAndCheck(QStringLiteral("close-signal-small-model-dialog.png"));
}

TEST_F(CloseSignalChild, DISABLED_ErrorBoxOfAHandedOverFile)
{
    if (!InXChild())
        GTEST_SKIP() << "started by CloseSignalUnderX only";
    startProgram();
    if (HasFatalFailure())
        return;
    const int windows = visibleWindows(program.processId());
    // A second start hands over a file that is not there: its error box opens.
    const QString name = platform::handOverAddress(QStringLiteral("Tessaly")).path;
    ASSERT_EQ(platform::sendHandOver(name, kHandOverKindCommandLine, *EncodeHandOverLine(root.filePath("gone.pnd"))),
              std::optional<qint32>(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(program.processId()) > windows; }, 60000))
        << "no error box";
    terminateAndCheck(QStringLiteral("close-signal-error-box.png"));
}
