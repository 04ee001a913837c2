#pragma once
// A real X server for tests of the program's windows: the parent test starts
// Xvfb on a display of its own, the desktop programs asked for (a window
// manager, a tray host) and then one disabled test of its own executable in
// a child process on that display (the child's Qt uses the xcb platform).
// Everything started ends with the test.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <list>
#include <unistd.h>

namespace tessaly::testing {

// The variable that tells the child it runs on the display started for it.
inline const char* const kXChildEnv = "TESSALY_X_CHILD";

inline bool InXChild()
{
    return qgetenv(kXChildEnv) == "1";
}

inline QString ScreenshotDir()
{
    const QString d = QStringLiteral(TESSALY_BINARY_DIR "/screenshots");
    QDir().mkpath(d);
    return d;
}

// The whole screen, or a part of it, as a PNG in the screenshots folder.
inline void SaveScreen(const QString& name, QRect part = {})
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (part.isNull())
        part = screen->geometry();
    const QPixmap shot = screen->grabWindow(0, part.x(), part.y(), part.width(), part.height());
    EXPECT_TRUE(shot.save(ScreenshotDir() + "/" + name)) << name.toStdString();
}

// A process of the test, ended when the object goes.
struct child_process {
    QProcess p;
    ~child_process()
    {
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(10000))
                p.kill();
            p.waitForFinished(10000);
        }
    }
};

// Waits until a window manager has taken the display (it sets
// _NET_SUPPORTING_WM_CHECK on the root window), so that the windows the test
// shows are framed; false when none has after 60 s. True when xprop (Debian's
// x11-utils) is missing: nothing can tell then.
inline bool WaitForWindowManager(const QProcessEnvironment& env)
{
    const QString xprop = QStandardPaths::findExecutable("xprop");
    if (xprop.isEmpty())
        return true;
    return QTest::qWaitFor(
        [&] {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"});
            return p.waitForFinished(10000) && p.readAllStandardOutput().contains("window id");
        },
        60000);
}

// A desktop program started on the display: its path and arguments.
struct desktop_program {
    QString name;
    QStringList arguments;
};

// Starts Xvfb, the desktop programs, then the child test childTest (a
// "Suite.DISABLED_Name") on that display, and expects it to pass. Skips when
// Xvfb or one of the programs is not installed.
inline void RunChildOnOwnDisplay(const QString& childTest, const QList<desktop_program>& desktop,
                                 const QString& screen = QStringLiteral("1024x768x24"))
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): no real X server to test on";
    for (const desktop_program& d : desktop)
        if (QStandardPaths::findExecutable(d.name).isEmpty())
            GTEST_SKIP() << d.name.toStdString() << " is not installed (Debian package of that name)";

    // A display number of our own: free of lock and socket.
    int display = 40 + static_cast<int>(getpid() % 400);
    while (QFile::exists(QString("/tmp/.X%1-lock").arg(display))
           || QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display)))
        ++display;
    const QString name = QString(":%1").arg(display);
    child_process server;
    server.p.setProcessChannelMode(QProcess::ForwardedChannels);
    server.p.start(xvfb, {name, "-screen", "0", screen, "-nolisten", "tcp"});
    ASSERT_TRUE(server.p.waitForStarted(30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString("/tmp/.X11-unix/X%1").arg(display)); }, 30000));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name);
    std::list<child_process> programs;
    for (const desktop_program& d : desktop) {
        child_process& c = programs.emplace_back();
        c.p.setProcessEnvironment(env);
        c.p.start(QStandardPaths::findExecutable(d.name), d.arguments);
        ASSERT_TRUE(c.p.waitForStarted(30000)) << d.name.toStdString();
        if (d.name == QLatin1String("openbox"))
            ASSERT_TRUE(WaitForWindowManager(env)) << "openbox did not take the display";
    }

    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kXChildEnv, "1");
    env.insert("TESSALY_X_SCREEN", screen.section(QLatin1Char('x'), 0, 1));
    // The xcb platform's system libraries keep some memory for the process's life.
    env.insert("LSAN_OPTIONS", "suppressions=" TESSALY_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0");
    child_process run;
    run.p.setProcessEnvironment(env);
    run.p.setProcessChannelMode(QProcess::MergedChannels);
    run.p.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=" + childTest});
    ASSERT_TRUE(run.p.waitForStarted(30000));
    ASSERT_TRUE(run.p.waitForFinished(240000));
    const QByteArray out = run.p.readAll();
    EXPECT_EQ(run.p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// xdotool on the child's display (the pointer and the keyboard of a real
// user); false when it is missing or fails.
inline bool XdoTool(const QStringList& arguments)
{
    const QString tool = QStandardPaths::findExecutable("xdotool");
    return !tool.isEmpty() && QProcess::execute(tool, arguments) == 0;
}

} // namespace tessaly::testing
