// The small window a start shows while a backup without a window holds the
// install root: it stays until the holder lets the root go, and closing it
// gives the start up. Its picture is kept in English and French.
#include "core/Global_Texts.h"
#include "core/Hand_Over.h"
#include "main_window/Frm_Patientez.h"
#include "main_window/Start_Up.h"
#include "platform/file_lock.h"
#include "platform/single_instance.h"
#include "supervision_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

class BackupWait : public tessaly::testing::EnglishSupervisionTest {
protected:
    QString lockPath() const { return dir.filePath("instance.lock"); }
    // Where nothing listens.
    QString nobody() const { return dir.filePath("no-socket"); }
    static Frm_Patientez* shownWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<Frm_Patientez*>(w); p && p->isVisible())
                return p;
        return nullptr;
    }
};

} // namespace

TEST_F(BackupWait, TheWindowStaysUntilTheBackupLetsTheRootGo)
{
    for (const auto& [language, name] :
        {std::pair {text_language::English, "en"}, std::pair {text_language::French, "fr"}}) {
        SetTextLanguage(language);
        const QString suffix = QLatin1String(name);
        platform::file_lock backup(lockPath());
        ASSERT_TRUE(backup.try_lock());
        platform::file_lock start(lockPath());
        QString shownText;
        bool releasedWhileShown = false;
        QTimer::singleShot(0, [&, suffix] {
            Frm_Patientez* w
                = QTest::qWaitFor([] { return shownWindow() != nullptr; }, 30000) ? shownWindow() : nullptr;
            if (!w) {
                ADD_FAILURE() << "no window shown";
                backup.unlock(); // the wait ends
                return;
            }
            shownText = w->Label1->text();
            // Every word of the text fits the window.
            EXPECT_GE(w->Label1->height(), w->Label1->heightForWidth(w->Label1->width()));
            QDir().mkpath(TESSALY_BINARY_DIR "/screenshots");
            EXPECT_TRUE(
                w->grab().save(QStringLiteral(TESSALY_BINARY_DIR "/screenshots/backup_wait_%1.png").arg(suffix)));
            // Still waiting while the backup holds the root.
            QTest::qWait(300);
            EXPECT_NE(shownWindow(), nullptr);
            releasedWhileShown = true;
            backup.unlock();
        });
        EXPECT_EQ(WaitForBackupToEnd(start, nobody(), QString()), std::nullopt);
        EXPECT_TRUE(releasedWhileShown);
        EXPECT_TRUE(start.held());
        EXPECT_EQ(shownText, ResText(3050));
        EXPECT_EQ(shownWindow(), nullptr);
    }
    EXPECT_TRUE(QString::fromLatin1(todaysLog())
                    .contains(QString::fromLatin1("Sauvegarde termin\xe9"
                                                  "e : d\xe9"
                                                  "marrage du logiciel")));
}

TEST_F(BackupWait, ClosingTheWindowGivesTheStartUp)
{
    platform::file_lock backup(lockPath());
    ASSERT_TRUE(backup.try_lock());
    platform::file_lock start(lockPath());
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitFor([] { return shownWindow() != nullptr; }, 30000)) {
            shownWindow()->close();
        } else {
            ADD_FAILURE() << "no window shown";
            backup.unlock(); // the wait ends
        }
    });
    EXPECT_EQ(WaitForBackupToEnd(start, nobody(), QString()), std::optional<int>(0));
    EXPECT_FALSE(start.held());
    EXPECT_TRUE(backup.held());
    EXPECT_TRUE(QString::fromLatin1(todaysLog())
                    .contains(QString::fromLatin1("D\xe9"
                                                  "marrage abandonn\xe9 pendant la sauvegarde en cours")));
}

// The backup ended and a program took the root between two looks of this
// start: it never saw the socket unanswered, but another process answers
// there now, and it is handed the line.
TEST_F(BackupWait, AProgramThatListensWhereTheBackupDidIsHandedTheLine)
{
    platform::file_lock holder(lockPath());
    ASSERT_TRUE(holder.try_lock());
    platform::file_lock start(lockPath());
    const QString socket = dir.filePath("socket");
    // The program: a server on a thread of its own (a standard thread, whose
    // promise and join a thread checker sees).
    std::mutex received;
    QString line;
    std::atomic<bool> stop{false};
    std::promise<bool> listening;
    std::thread program([&] {
        QEventLoop loop; // first: the thread's event dispatcher, for the server's socket
        platform::hand_over_server server;
        server.set_handler([&](quint32, const QByteArray& data) {
            const std::lock_guard lock(received);
            line = DecodeHandOverData(data).value_or(QString());
            return kHandOverTaken;
        });
        listening.set_value(server.listen(socket));
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop)
                loop.quit();
        });
        poll.start(20);
        loop.exec();
    });
    struct ended {
        std::atomic<bool>& stop;
        std::thread& t;
        ~ended()
        {
            stop = true;
            t.join();
        }
    } end{stop, program};
    ASSERT_TRUE(listening.get_future().get());
    // The bound only catches a start that waits for ever.
    QTimer::singleShot(60000, [] {
        if (Frm_Patientez* w = shownWindow())
            w->close();
    });
    // The backup's process has ended: any process id but this one's.
    const qint64 backupPid = QCoreApplication::applicationPid() + 1;
    EXPECT_EQ(WaitForBackupToEnd(start, socket, QStringLiteral("-log"), backupPid), std::optional<int>(0));
    const std::lock_guard lock(received);
    EXPECT_EQ(line, QStringLiteral("-log"));
    EXPECT_FALSE(start.held());
}
