// The program's start and end as tessaly_main.cpp runs them (Main), in a
// process of its own: the desktop session's quit while the main window is
// hidden in the tray closes the program in its own order; a close request
// (SIGTERM, SIGHUP, the session's quit) during a configuration write neither
// writes nor erases anything more (a simulated recorder on a pseudo-terminal
// logs what it received).
#include "config_editor/Frm_UpLoad.h"
#include "config_editor/config_editor_model.h"
#include "core/Global_Connected_Devices.h"
#include "core/IDevices_Models.h"
#include "main_window/Frm_Principal.h"
#include "main_window/Start_Up.h"
#include "pelion_map.h"
#include "platform/prompt.h"
#include "program_state/Global_Conf_Ini.h"
#include "program_state/program_devices.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tessaly;

namespace {

QString logs(const QString& root)
{
    QString all;
    QStringDecoder decode("windows-1252");
    for (const QFileInfo& fi : QDir(root + "/logs").entryInfoList({"Log_*.txt"}, QDir::Files, QDir::Time | QDir::Reversed)) {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            all += decode(f.readAll());
    }
    return all;
}

} // namespace

TEST(ProgramEnd, TheSessionsQuitClosesInOrderWithTheWindowInTheTray)
{
    QTemporaryDir root;
    QTemporaryDir runtime;
    ASSERT_TRUE(root.isValid() && runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

    // Once started, the window goes into the tray, then the session ends.
    bool quitAsked = false;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!logs(root.path()).contains("Start_Monitoring"))
            return;
        watch.stop();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Frm_Principal*>(w))
                w->hide();
        quitAsked = true;
        QCoreApplication::quit();
    });
    watch.start();
    const int rc = Main(*qApp, QString());

    EXPECT_TRUE(quitAsked);
    EXPECT_EQ(rc, 0);
    const QString text = logs(root.path());
    EXPECT_TRUE(text.contains("Fin de session : fermeture du logiciel")) << text.toStdString();
    EXPECT_TRUE(text.contains("Demande de fermeture du logiciel Tessaly\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" , Tessaly Fin\r\n")) << text.toStdString();
    EXPECT_TRUE(QFile::exists(root.filePath("Conf.ini")));
    qunsetenv("TESSALY_ROOT");
    qunsetenv("XDG_RUNTIME_DIR");
}

namespace {

enum class close_kind { sigterm, sighup, session_quit };
// Where in the configuration write the close request comes: the read of the
// channel count (the recorder then holds another count, so the question of
// its change follows), a channel's first write, the last write (the erase
// question follows).
enum class close_moment { channel_count_read, channel_write, last_write };

// What the simulated recorder saw once the configuration write began.
struct write_watch {
    std::atomic<bool> armed{false};
    std::atomic<bool> asked{false};  // the close request was made
    std::atomic<bool> closing{false}; // the program took it
    std::atomic<int> writes{0};      // function 6 or 16 once armed, the close's moment's included
    std::atomic<int> writesAfterClose{0};
    std::atomic<int> erases{0};      // function 6 to the erase command register
};

std::uint16_t pduAddress(const peers::Bytes& pdu)
{
    return pdu.size() >= 3 ? static_cast<std::uint16_t>(pdu[1] << 8 | pdu[2]) : 0;
}

void requestClose(close_kind kind)
{
    switch (kind) {
    case close_kind::sigterm:
        ::kill(::getpid(), SIGTERM);
        break;
    case close_kind::sighup:
        ::kill(::getpid(), SIGHUP);
        break;
    case close_kind::session_quit:
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        break;
    }
}

} // namespace

TEST(ProgramEnd, ACloseRequestDuringAConfigurationWriteNeverWritesNorErases)
{
    struct Case {
        close_kind kind;
        close_moment at;
        const char* log;
    };
    std::vector<Case> cases;
    for (close_moment at : {close_moment::channel_count_read, close_moment::channel_write, close_moment::last_write}) {
        cases.push_back({close_kind::sigterm, at, "Signal de fin re\xe7u (SIGTERM)"});
        cases.push_back({close_kind::sighup, at, "Signal de fin re\xe7u (SIGHUP)"});
        cases.push_back({close_kind::session_quit, at, "Fin de session : fermeture du logiciel"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "close " << static_cast<int>(c.kind) << " at " << static_cast<int>(c.at));
        QTemporaryDir root;
        QTemporaryDir runtime;
        ASSERT_TRUE(root.isValid() && runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("TESSALY_ROOT", root.path().toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());

        // A radio-capable recorder of 2 channels on COM1; the requests of
        // the write are watched, the close asked at the case's moment, and
        // the reply held until the program has taken the close.
        peers::PelionSetup setup;
        setup.channels = 2;
        setup.header1 = "Cold room";
        auto recorder = std::make_shared<peers::PelionRecorder>(setup);
        peers::RegisterMap map = peers::PelionRecorderMap(recorder);
        write_watch watch;
        map.execute = [recorder, &watch, c](peers::RegisterImage&, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
            const std::uint8_t fc = pdu.empty() ? 0 : pdu[0];
            const std::uint16_t at = pduAddress(pdu);
            const bool write = fc == 6 || fc == 16;
            if (!watch.armed)
                return recorder->execute(pdu);
            if (write) {
                ++watch.writes;
                if (watch.closing)
                    ++watch.writesAfterClose;
                if (fc == 6 && at == 357)
                    ++watch.erases;
            }
            const bool moment = !watch.asked
                && ((c.at == close_moment::channel_count_read && fc == 3 && at == 374)
                    || (c.at == close_moment::channel_write && write)
                    || (c.at == close_moment::last_write && fc == 16 && at == 355));
            peers::Bytes reply = recorder->execute(pdu);
            if (moment) {
                watch.asked = true;
                requestClose(c.kind);
                const QDeadlineTimer hang(60000); // only catches a program that never takes it
                while (!watch.closing && !hang.hasExpired())
                    QThread::msleep(1);
                // The recorder holds 1 channel: the record's 2 is a change of count.
                if (c.at == close_moment::channel_count_read && reply.size() >= 4)
                    reply[3] = 1;
            }
            return reply;
        };
        peers::SimulatedRecorder sim(map);
        qputenv("TESSALY_SERIAL_PORTS", QByteArray::fromStdString(sim.startSerial()));
        ClearAllDevices();
        DeviceRecord& d = ConnectedDevices()(1);
        d.IdSlave = 1;
        d.Model = ModelCode(ModelType::Pelion);
        d.IfType = kIfSerial;
        d.ComPort = 1;
        d.ModbusAddress = 1;
        ASSERT_TRUE(WriteConfIni());
        ClearAllDevices();

        // Once started: Configuration > the recorder, then Configure.
        int stage = 0;
        std::optional<platform::prompt_answer> askedWhileClosing;
        QPointer<Frm_Principal> main;
        QPointer<Frm_UpLoad> editor;
        QTimer drive;
        drive.setInterval(20);
        const QDeadlineTimer hang(240000); // only catches a hang
        QObject::connect(&drive, &QTimer::timeout, [&] {
            if (hang.hasExpired()) {
                ADD_FAILURE() << "stuck at stage " << stage;
                drive.stop();
                if (main)
                    main->close();
                return;
            }
            if (stage == 0) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* f = qobject_cast<Frm_Principal*>(w))
                        main = f;
                if (!main || main->busy() || !logs(root.path()).contains("Start_Monitoring"))
                    return;
                QObject::connect(main, &Frm_Principal::closing, [&] {
                    watch.closing = true;
                    // From the close on a question gets the answer that changes nothing.
                    askedWhileClosing = platform::prompt().message(QStringLiteral("?"), QStringLiteral("Tessaly"),
                                                                  platform::prompt_icon::Question,
                                                                  platform::prompt_buttons::YesNo);
                });
                ASSERT_TRUE(main->commands().run(command_id::configuration, 1));
                stage = 1;
            } else if (stage == 1) {
                editor = main->findChild<Frm_UpLoad*>();
                if (!editor || editor->model().busy() || !editor->Mnu_Programmer->isEnabled())
                    return;
                watch.armed = true;
                editor->Mnu_Programmer->trigger();
                stage = 2;
                drive.stop();
            }
        });
        drive.start();
        const int rc = Main(*qApp, QString());
        drive.stop();

        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(watch.asked) << "the write never reached the close's moment";
        EXPECT_TRUE(watch.closing);
        const QString text = logs(root.path());
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.log))) << text.toStdString();
        EXPECT_TRUE(text.contains(" , Tessaly Fin\r\n")) << text.toStdString();
        EXPECT_EQ(askedWhileClosing, std::optional(platform::prompt_answer::No));
        EXPECT_EQ(watch.erases.load(), 0) << "the recorder was erased";
        EXPECT_EQ(watch.writesAfterClose.load(), 0) << "written after the close";
        if (c.at == close_moment::channel_count_read)
            EXPECT_EQ(watch.writes.load(), 0) << "written after the question of the channel count";
        ClearAllDevices();
        qunsetenv("TESSALY_SERIAL_PORTS");
        qunsetenv("TESSALY_ROOT");
        qunsetenv("XDG_RUNTIME_DIR");
    }
}
