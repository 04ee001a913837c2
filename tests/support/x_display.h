#pragma once
// A real X server for tests of the program's windows, shared by every test
// that needs one. The parent test starts Xvfb on a display number of its own,
// then the desktop programs asked for (a window manager, a tray host), each
// told that display, and then disabled tests of its own executable in child
// processes on it (the child's Qt uses the xcb platform). A window manager
// counts as started once it has set its mark on the root window. Everything
// started ends with the test. The waits are bounds that only catch a hang: a
// loaded machine running the whole suite can keep a server starting for a
// long while.
//
// The display number is taken under a lock held until the server has ended:
// a server that is shutting down removes its socket's path after it stopped
// listening, so a server left to pick the lowest free number (-displayfd
// alone) can take the number of one ending in a parallel test and lose its
// path to it, and the clients started after that find no display.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QRandomGenerator>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <functional>
#include <list>
#include <sys/file.h>
#include <unistd.h>

namespace tessaly::testing {

// The variable that tells the child it runs on the display started for it.
inline const char* const kXChildEnv = "TESSALY_X_CHILD";

// How long a server or a window manager may take to start, and a child test
// to run, before the test takes it for hung.
constexpr int kDesktopStartMs = 120000;
constexpr int kXChildRunMs = 600000;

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

// A desktop program started on the display: its name on PATH and arguments.
struct desktop_program {
    QString name;
    QStringList arguments;
};

// A server of the test's own with its desktop programs.
class x_desktop {
public:
    // The first program the test needs that is not installed (Xvfb, the
    // desktop's programs, xprop, which tells when a window manager has
    // started, and the tools the child runs, such as xdotool), with its Debian
    // package; empty when all are there.
    static QString missing(const QList<desktop_program>& desktop, const QStringList& tools = {})
    {
        QStringList needed{QStringLiteral("Xvfb")};
        for (const desktop_program& d : desktop) {
            needed.push_back(d.name);
            if (d.name == QLatin1String("openbox"))
                needed.push_back(QStringLiteral("xprop"));
        }
        needed += tools;
        for (const QString& name : needed) {
            if (!QStandardPaths::findExecutable(name).isEmpty())
                continue;
            const QString package = name == QLatin1String("Xvfb")    ? QStringLiteral("xvfb")
                                    : name == QLatin1String("xprop") ? QStringLiteral("x11-utils")
                                                                     : name;
            return QStringLiteral("%1 is not installed (Debian package %2)").arg(name, package);
        }
        return {};
    }

    // Starts the server at that screen size ("1024x768x24"), then each
    // program; empty when all started, else what went wrong. A desktop that
    // fails to start is ended and started again on another display, a few
    // times: the test is about the program's windows, not the server's start.
    QString start(const QString& screen, const QList<desktop_program>& desktop)
    {
        QString why;
        for (int attempt = 0; attempt < 3; ++attempt) {
            why = startOnce(screen, desktop);
            if (why.isEmpty())
                return {};
            stop();
        }
        return why;
    }

    QString display() const { return m_display; }
    QProcessEnvironment environment() const { return m_env; }

    // A desktop program that ended while the test ran (with its output), or empty.
    QString ended()
    {
        auto name = m_names.cbegin();
        for (child_process& c : m_programs) {
            if (c.p.state() == QProcess::NotRunning)
                return QStringLiteral("%1 ended (%2): %3")
                    .arg(*name)
                    .arg(c.p.exitCode())
                    .arg(QString::fromLocal8Bit(c.p.readAll()));
            ++name;
        }
        return {};
    }

    // Runs the disabled tests childTest ("Suite.DISABLED_Name", or a pattern
    // that matches `tests` of them) of this executable on the display, with
    // these variables besides, and expects them to pass.
    void runChild(const QString& childTest, const QList<std::pair<QString, QString>>& variables = {},
                  int tests = 1)
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QString::fromLatin1(kXChildEnv), QStringLiteral("1"));
        // The xcb platform's system libraries keep some memory for the process's life.
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=" TESSALY_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0"));
        for (const auto& [name, value] : variables)
            env.insert(name, value);
        child_process run;
        run.p.setProcessEnvironment(env);
        run.p.setProcessChannelMode(QProcess::MergedChannels);
        run.p.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=" + childTest});
        ASSERT_TRUE(run.p.waitForStarted(kDesktopStartMs));
        const bool finished = run.p.waitForFinished(kXChildRunMs);
        const QByteArray out = run.p.readAll();
        ASSERT_TRUE(finished) << "the child test did not end: " << out.toStdString();
        EXPECT_EQ(run.p.exitCode(), 0) << out.toStdString();
        const QByteArray passed = tests == 1 ? QByteArrayLiteral("[  PASSED  ] 1 test.")
                                             : "[  PASSED  ] " + QByteArray::number(tests) + " tests.";
        EXPECT_TRUE(out.contains(passed)) << out.toStdString();
    }

private:
    QString startOnce(const QString& screen, const QList<desktop_program>& desktop)
    {
        const QString why = startServer(screen);
        if (!why.isEmpty())
            return why;
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_display);
        for (const desktop_program& d : desktop) {
            child_process& c = m_programs.emplace_back();
            m_names.push_back(d.name);
            c.p.setProcessEnvironment(m_env);
            c.p.setProcessChannelMode(QProcess::MergedChannels);
            c.p.start(QStandardPaths::findExecutable(d.name), d.arguments);
            if (!c.p.waitForStarted(kDesktopStartMs))
                return d.name + QStringLiteral(" did not start: ") + c.p.errorString();
            if (d.name == QLatin1String("openbox")) {
                const QString why = waitForWindowManager(c.p);
                if (!why.isEmpty())
                    return why;
            }
        }
        return {};
    }

    // Ends the desktop's programs, then the server, then lets its number go.
    void stop()
    {
        m_programs.clear();
        m_names.clear();
        if (m_server.p.state() != QProcess::NotRunning) {
            m_server.p.terminate();
            if (!m_server.p.waitForFinished(10000))
                m_server.p.kill();
            m_server.p.waitForFinished(10000);
        }
        releaseDisplayNumber();
    }

    // Takes a free display number under this user's lock for it, starts the
    // server there and waits until it listens; empty once it does (stop()
    // cleans up after a failure).
    QString startServer(const QString& screen)
    {
        if (!takeDisplayNumber())
            return QStringLiteral("no free display number");
        m_server.p.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                         {m_display, "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        if (!m_server.p.waitForStarted(kDesktopStartMs))
            return QStringLiteral("Xvfb did not start: ") + m_server.p.errorString();
        // The server writes its display's number, then a line end, once it listens.
        QByteArray number;
        const QDeadlineTimer deadline(kDesktopStartMs);
        while (!number.contains('\n')) {
            if (m_server.p.state() != QProcess::Running || deadline.hasExpired())
                return QStringLiteral("Xvfb gave no display %1 (%2): %3")
                    .arg(m_display,
                         m_server.p.state() == QProcess::Running ? QStringLiteral("still starting")
                                                                 : QStringLiteral("it ended"),
                         QString::fromLocal8Bit(m_server.p.readAllStandardError()));
            m_server.p.waitForReadyRead(1000);
            number += m_server.p.readAllStandardOutput();
        }
        return {};
    }

    // Locks a number no other server uses (its socket absent, its lock free)
    // and keeps the lock until this object ends, after the server.
    bool takeDisplayNumber()
    {
        const QString dir = QDir::tempPath() + QStringLiteral("/tessaly-x-displays-") + QString::number(getuid());
        QDir().mkpath(dir);
        constexpr int kFirst = 100;
        constexpr int kCount = 900;
        const int from = static_cast<int>(QRandomGenerator::global()->bounded(kCount));
        for (int i = 0; i < kCount; ++i) {
            const int n = kFirst + (from + i) % kCount;
            const QByteArray lock = QFile::encodeName(dir + QStringLiteral("/%1.lock").arg(n));
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                continue;
            }
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                ::close(fd);
                continue;
            }
            m_lock.fd = fd;
            m_display = QLatin1Char(':') + QString::number(n);
            return true;
        }
        return false;
    }

    void releaseDisplayNumber()
    {
        m_lock.release();
        m_display.clear();
    }

    // Waits until the window manager has taken the display: it then sets
    // _NET_SUPPORTING_WM_CHECK on the root window, so the windows the test
    // shows are framed. Empty once it has, else why not.
    QString waitForWindowManager(QProcess& wm)
    {
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        const QDeadlineTimer deadline(kDesktopStartMs);
        for (;;) {
            QProcess p;
            p.setProcessEnvironment(m_env);
            p.start(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"});
            if (p.waitForFinished(kDesktopStartMs) && p.readAllStandardOutput().contains("window id"))
                return {};
            if (wm.state() != QProcess::Running)
                return QStringLiteral("the window manager ended before it took the display %1 (%2): %3%4")
                    .arg(m_display)
                    .arg(wm.exitCode())
                    .arg(QString::fromLocal8Bit(wm.readAll()),
                         m_server.p.state() == QProcess::Running
                             ? QString()
                             : QStringLiteral("; Xvfb had ended: ")
                                   + QString::fromLocal8Bit(m_server.p.readAllStandardError()));
            if (deadline.hasExpired())
                return QStringLiteral("the window manager has not taken the display after %1 s")
                    .arg(kDesktopStartMs / 1000);
            QTest::qWait(100);
        }
    }

    // The lock on the display number, declared first: it is let go after the server ended.
    struct display_lock {
        int fd = -1;
        void release()
        {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
        ~display_lock() { release(); }
    } m_lock;
    child_process m_server;
    // Declared after the server: they end before it.
    std::list<child_process> m_programs;
    QStringList m_names;
    QString m_display;
    QProcessEnvironment m_env;
};

// Starts a desktop of the test's own at that screen size, then the child test
// childTest on it, and expects it to pass. Skips when Xvfb, one of the
// programs or one of the tools the child runs is not installed.
inline void RunChildOnOwnDisplay(const QString& childTest, const QList<desktop_program>& desktop,
                                 const QStringList& tools = {},
                                 const QString& screen = QStringLiteral("1024x768x24"))
{
    const QString missing = x_desktop::missing(desktop, tools);
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << ": no real X desktop to test on";
    x_desktop x;
    const QString failed = x.start(screen, desktop);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    x.runChild(childTest, {{QStringLiteral("TESSALY_X_SCREEN"), screen.section(QLatin1Char('x'), 0, 1)}});
    const QString ended = x.ended();
    EXPECT_TRUE(ended.isEmpty()) << ended.toStdString();
}

// xdotool on the child's display (the pointer and the keyboard of a real
// user); false when it is missing or fails.
inline bool XdoTool(const QStringList& arguments)
{
    const QString tool = QStandardPaths::findExecutable("xdotool");
    return !tool.isEmpty() && QProcess::execute(tool, arguments) == 0;
}

// Drags with the first button from one point of the screen to another as a
// hand does, giving the window manager time to take the press and the first
// move, until moved() holds. Tried again (three times in all): on a loaded
// machine the window manager may still be framing or raising the window when
// the first press comes, and that press then moves nothing.
inline bool DragUntil(QPoint from, QPoint to, const std::function<bool()>& moved, int waitMs = 20000)
{
    const auto at = [](QPoint p) { return QStringList {QString::number(p.x()), QString::number(p.y())}; };
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QPoint step = from + QPoint(to.x() < from.x() ? -10 : 10, 10);
        if (!XdoTool(QStringList {"mousemove", "--sync"} + at(from)) || !XdoTool({"mousedown", "1"}))
            return false;
        QTest::qWait(150);
        if (!XdoTool(QStringList {"mousemove", "--sync"} + at(step)))
            return false;
        QTest::qWait(150);
        if (!XdoTool(QStringList {"mousemove", "--sync"} + at(to)))
            return false;
        QTest::qWait(150);
        if (!XdoTool({"mouseup", "1"}))
            return false;
        if (QTest::qWaitFor(moved, waitMs))
            return true;
    }
    return false;
}

// A window's frame as the window system tells it now.
inline QRect FrameOf(const QWidget* w)
{
    return w->windowHandle() ? w->windowHandle()->frameGeometry() : w->frameGeometry();
}

// Waits until the window manager has framed the window and it stands still.
inline void Settled(QWidget* w)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FrameOf(w) != w->geometry(); }, 60000)) << "no frame";
    QRect last;
    (void)QTest::qWaitFor(
        [&] {
            const QRect now = FrameOf(w);
            const bool still = now == last;
            last = now;
            return still;
        },
        5000);
}

// The program's windows from the bottom of the stack to its top, as the
// window manager stacks them (xprop, Debian's x11-utils); empty without it.
inline QList<WId> StackingOrder()
{
    QProcess p;
    p.start(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    if (!p.waitForFinished(10000))
        return {};
    QList<WId> ids;
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    for (const QString& part : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << part.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// True when over lies above every window of under in the stack.
inline bool AboveAll(const QWidget* over, const QList<QWidget*>& under)
{
    const QList<WId> order = StackingOrder();
    const qsizetype top = order.indexOf(over->winId());
    if (top < 0)
        return false;
    for (const QWidget* w : under)
        if (order.indexOf(w->winId()) >= top)
            return false;
    return true;
}

} // namespace tessaly::testing
