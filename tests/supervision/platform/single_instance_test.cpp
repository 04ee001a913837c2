#include "platform/single_instance.h"

#include "foreign_user_peer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <thread>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessaly::platform;

namespace {

// Runs a blocking client on a thread while this thread's event loop serves.
template <typename F>
auto onThread(F f)
{
    using R = decltype(f());
    R result{};
    bool done = false;
    QThread* t = QThread::create([&] { result = f(); done = true; });
    t->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return t->isFinished(); }, 10000));
    t->wait();
    delete t;
    EXPECT_TRUE(done);
    return result;
}

// A private runtime folder of the test's own for the sockets.
class RuntimeFolder {
public:
    RuntimeFolder()
    {
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_old = qgetenv("XDG_RUNTIME_DIR");
        m_had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
    }
    ~RuntimeFolder()
    {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_had = false;
};

QString addressOf(const QString& program)
{
    const hand_over_address a = handOverAddress(program);
    EXPECT_TRUE(a.ok()) << a.error.toStdString();
    return a.path;
}

class HandOverServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
        name = addressOf(QStringLiteral("TestProgram"));
        server.set_handler([this](quint32 kind, const QByteArray& data) {
            received.append({kind, data});
            return static_cast<qint32>(data.size());
        });
        server.set_refused_handler([this](quint32 size) { refused.append(size); });
        ASSERT_TRUE(server.listen(name));
    }
    void TearDown() override { qunsetenv("TESSALY_ROOT"); }

    RuntimeFolder runtime;
    QTemporaryDir dir;
    QString name;
    hand_over_server server;
    QList<QPair<quint32, QByteArray>> received;
    QList<quint32> refused;
};

} // namespace

TEST(HandOverName, APrivateRuntimeFolderHoldsOneNamePerProgramUserAndRoot)
{
    RuntimeFolder runtime;
    qputenv("TESSALY_ROOT", "/a");
    const QString a = addressOf("Tessaly");
    qputenv("TESSALY_ROOT", "/b");
    const QString b = addressOf("Tessaly");
    qunsetenv("TESSALY_ROOT");
    EXPECT_NE(a, b);
    EXPECT_EQ(QFileInfo(a).path(), runtime.path());
    // The user comes from the system, not from USER.
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QStringLiteral("Tessaly-%1-").arg(::getuid())));
}

TEST(HandOverName, AFolderOthersMayUseIsRefused)
{
    RuntimeFolder runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther
                                              | QFile::ExeOther | QFile::ReadOther);
    hand_over_address a = handOverAddress("Tessaly");
    EXPECT_FALSE(a.ok());
    EXPECT_TRUE(a.path.isEmpty());
    EXPECT_TRUE(a.error.contains("open to other users")) << a.error.toStdString();

    // A link to a private folder is no private folder.
    QTemporaryDir target;
    const QString link = runtime.path() + "/link";
    ASSERT_TRUE(QFile::link(target.path(), link));
    qputenv("XDG_RUNTIME_DIR", link.toLocal8Bit());
    a = handOverAddress("Tessaly");
    EXPECT_TRUE(a.error.contains("symbolic link")) << a.error.toStdString();

    qputenv("XDG_RUNTIME_DIR", "relative/run");
    EXPECT_TRUE(handOverAddress("Tessaly").error.contains("absolute")) << handOverAddress("Tessaly").error.toStdString();
}

// Without a runtime folder: a folder of ours in the temporary folder, made private.
class FallbackFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QFileInfo::exists(QStringLiteral("/run/user/%1").arg(::getuid())))
            GTEST_SKIP() << "/run/user/" << ::getuid() << " exists: it is the runtime folder";
        m_had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_old = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
        // Like /tmp: anyone may create entries, the sticky bit keeps them apart.
        ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 01777), 0);
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qunsetenv("TMPDIR");
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
    }
    QString folder() const { return tmp.path() + QStringLiteral("/tessaly-%1").arg(::getuid()); }

    QTemporaryDir tmp;
    bool m_had = false;
    QByteArray m_old;
};

TEST_F(FallbackFolderTest, IsMadePrivate)
{
    const QString a = addressOf("Tessaly");
    EXPECT_EQ(QFileInfo(a).path(), folder());
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
}

TEST_F(FallbackFolderTest, AnotherUsersFolderInItsPlaceIsAnErrorNeverAHandOver)
{
    if (!tessaly::testing::ForeignUser::possible())
        GTEST_SKIP() << "only root can run a process of another user";
    // Another user got there first, with a socket anyone may connect to that
    // answers every hand-over with "taken".
    tessaly::testing::ForeignUser squatter;
    ASSERT_TRUE(squatter.listen({"squat", folder(), QStringLiteral("Tessaly-%1-x").arg(::getuid())}));
    const hand_over_address a = handOverAddress("Tessaly");
    ASSERT_FALSE(a.ok());
    EXPECT_TRUE(a.error.contains("is not ours")) << a.error.toStdString();
    EXPECT_TRUE(a.error.contains("uid 65534")) << a.error.toStdString();
}

TEST_F(HandOverServerTest, DeliversDataAndReturnsTheAnswer)
{
    EXPECT_TRUE(onThread([this] { return instanceRunning(name); }));
    const auto reply = onThread([this] { return sendHandOver(name, 1, QByteArray("-log\0", 5)); });
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, 5);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].first, 1u);
    EXPECT_EQ(received[0].second, QByteArray("-log\0", 5));
}

TEST_F(HandOverServerTest, OversizedDataIsRefusedUnread)
{
    const auto reply = onThread([this] { return sendHandOver(name, 1, QByteArray(300, 'x')); });
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, 0);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(refused, QList<quint32>{300u});
    // The server still serves the next one.
    const auto next = onThread([this] { return sendHandOver(name, 2, QByteArray(255, 'y')); });
    EXPECT_EQ(next, std::optional<qint32>(255));
}

TEST_F(HandOverServerTest, ASilentClientDoesNotBlockOthers)
{
    QLocalSocket idle;
    idle.connectToServer(name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle.state() == QLocalSocket::ConnectedState; }, 30000));
    idle.write(QByteArray(3, '\0'));  // a partial header, then nothing
    idle.flush();
    const auto reply = onThread([this] { return sendHandOver(name, 1, QByteArray("a", 1)); });
    EXPECT_EQ(reply, std::optional<qint32>(1));
}

// A copy too busy to answer within the sender's bound (its thread held, as
// a long load or a stopped process holds it): the sender is told nothing was
// taken, and the copy, once it reads the line, drops it instead of carrying
// it out. A copy that answers, even late within the bound, still serves.
TEST_F(HandOverServerTest, ALineWhoseSenderGaveUpIsDropped)
{
    QList<QByteArray> abandoned;
    server.set_abandoned_handler([&abandoned](quint32, const QByteArray& data) { abandoned.append(data); });
    std::optional<qint32> reply = 0;
    // This thread (the copy's) is held until the sender has given up.
    std::thread sender([this, &reply] { reply = sendHandOver(name, 1, QByteArray("late", 4), 200); });
    sender.join();
    EXPECT_FALSE(reply.has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !abandoned.isEmpty(); }, 30000));
    EXPECT_EQ(abandoned, QList<QByteArray>{QByteArray("late", 4)});
    EXPECT_TRUE(received.isEmpty());
    // The next one is served.
    EXPECT_EQ(onThread([this] { return sendHandOver(name, 1, QByteArray("next", 4)); }), std::optional<qint32>(4));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].second, QByteArray("next", 4));
}

TEST(HandOverClient, NoInstanceGivesNoAnswer)
{
    EXPECT_FALSE(instanceRunning(QStringLiteral("/nonexistent/tessaly-test-nobody-listens"), 100));
    QString why;
    EXPECT_FALSE(sendHandOver(QStringLiteral("/nonexistent/tessaly-test-nobody-listens"), 1, "x", 100, &why).has_value());
    EXPECT_FALSE(why.isEmpty());
}

TEST(HandOverServerRestart, AStaleSocketOrAPlainFileInItsPlaceIsReplaced)
{
    RuntimeFolder runtime;
    QTemporaryDir dir;
    qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
    const QString name = addressOf(QStringLiteral("StaleTest"));
    for (const bool socket : {true, false}) {
        if (socket) {
            // What an instance that died leaves behind: the name taken, nobody answering.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr = {};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, QFile::encodeName(name).constData(), sizeof addr.sun_path - 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ::close(fd);
        } else {
            // A plain file squatting the name must not turn the single-instance rule off.
            QFile squat(name);
            ASSERT_TRUE(squat.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QFileInfo::exists(name));
        EXPECT_FALSE(instanceRunning(name, 200));
        hand_over_server second;
        EXPECT_TRUE(second.listen(name)) << second.lastError().toStdString();
        EXPECT_TRUE(onThread([&name] { return instanceRunning(name); }));
        // A third one does not take the name from it.
        hand_over_server third;
        EXPECT_FALSE(third.listen(name));
        EXPECT_TRUE(third.lastError().contains("another instance")) << third.lastError().toStdString();
        second.close();
        EXPECT_FALSE(QFileInfo::exists(name));
    }
    qunsetenv("TESSALY_ROOT");
}

TEST_F(HandOverServerTest, OnlyTheSameUserMayConnect)
{
    // The socket file carries the owner's rights only: another user cannot connect to it.
    const QFileInfo socket(name);
    ASSERT_TRUE(socket.exists());
    EXPECT_EQ(socket.ownerId(), static_cast<uint>(::getuid()));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(socket.permissions() & others, QFile::Permissions{}) << std::hex << socket.permissions().toInt();
    EXPECT_TRUE(socket.permissions() & QFile::WriteOwner);

    if (!tessaly::testing::ForeignUser::possible())
        return;
    // Even with the rights opened up, another user's connection is dropped unread.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0777), 0);
    const QString reply = onThread([this] { return tessaly::testing::ForeignUser::connect(name); });
    EXPECT_FALSE(reply.startsWith("REPLY 1")) << reply.toStdString();
    EXPECT_EQ(server.foreignRefused(), 1);
    EXPECT_TRUE(received.isEmpty());
}

// Another user's process at the name (root can bind there, then become
// that user): found by its credentials, never handed anything.
TEST(HandOverPeer, AnotherUsersProcessAtTheNameIsForeign)
{
    if (!tessaly::testing::ForeignUser::possible())
        GTEST_SKIP() << "only root can run a process of another user";
    for (const bool chownFile : {false, true}) {
        RuntimeFolder runtime;
        const QString path = runtime.path() + "/Tessaly-test";
        tessaly::testing::ForeignUser other;
        QStringList args{"listen", path};
        if (chownFile)
            args << "--chown";
        ASSERT_TRUE(other.listen(args));
        const instance_probe probe = probeInstance(path, 2000);
        EXPECT_EQ(probe.state, instance_state::foreign) << chownFile;
        EXPECT_TRUE(probe.error.contains("65534")) << probe.error.toStdString();
        EXPECT_FALSE(instanceRunning(path, 2000));
        QString why;
        EXPECT_FALSE(sendHandOver(path, 1, QByteArray("-log\0", 5), 2000, &why).has_value());
        EXPECT_TRUE(why.contains("uid 65534")) << why.toStdString();
        // A server does not take the name from it either.
        hand_over_server server;
        EXPECT_FALSE(server.listen(path));
        EXPECT_TRUE(server.lastError().contains("65534")) << server.lastError().toStdString();
        // The other user's process received no data (it answers each connection).
        EXPECT_FALSE(other.output().contains("GOT 13")) << other.output().toStdString();
    }
}
