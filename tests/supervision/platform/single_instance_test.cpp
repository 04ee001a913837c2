#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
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

class HandOverServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
        name = handOverServerName(QStringLiteral("TestProgram"));
        server.set_handler([this](quint32 kind, const QByteArray& data) {
            received.append({kind, data});
            return static_cast<qint32>(data.size());
        });
        server.set_refused_handler([this](quint32 size) { refused.append(size); });
        ASSERT_TRUE(server.listen(name));
    }
    void TearDown() override { qunsetenv("TESSALY_ROOT"); }

    QTemporaryDir dir;
    QString name;
    hand_over_server server;
    QList<QPair<quint32, QByteArray>> received;
    QList<quint32> refused;
};

} // namespace

TEST(HandOverName, DependsOnProgramUserAndRoot)
{
    qputenv("TESSALY_ROOT", "/a");
    const QString a = handOverServerName("Tessaly");
    qputenv("TESSALY_ROOT", "/b");
    const QString b = handOverServerName("Tessaly");
    qunsetenv("TESSALY_ROOT");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith("Tessaly-"));
    EXPECT_FALSE(a.contains('/'));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle.state() == QLocalSocket::ConnectedState; }, 5000));
    idle.write(QByteArray(3, '\0'));  // a partial header, then nothing
    idle.flush();
    const auto reply = onThread([this] { return sendHandOver(name, 1, QByteArray("a", 1)); });
    EXPECT_EQ(reply, std::optional<qint32>(1));
}

TEST(HandOverClient, NoInstanceGivesNoAnswer)
{
    EXPECT_FALSE(instanceRunning(QStringLiteral("tessaly-test-nobody-listens"), 100));
    EXPECT_FALSE(sendHandOver(QStringLiteral("tessaly-test-nobody-listens"), 1, "x", 100).has_value());
}

TEST(HandOverServerRestart, AStaleSocketIsReplaced)
{
    QTemporaryDir dir;
    qputenv("TESSALY_ROOT", dir.path().toLocal8Bit());
    const QString name = handOverServerName(QStringLiteral("StaleTest"));
    // What an instance that died leaves behind: the name taken, nobody answering.
    QFile stale(QDir::tempPath() + "/" + name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    hand_over_server second;
    EXPECT_TRUE(second.listen(name));
    EXPECT_TRUE(onThread([&name] { return instanceRunning(name); }));
    second.close();
    QFile::remove(QDir::tempPath() + "/" + name);
    qunsetenv("TESSALY_ROOT");
}

TEST_F(HandOverServerTest, OnlyTheSameUserMayConnect)
{
    // The socket file carries the owner's rights only: another user cannot connect to it.
    const QFileInfo socket(QDir::tempPath() + "/" + name);
    ASSERT_TRUE(socket.exists());
    EXPECT_EQ(socket.ownerId(), static_cast<uint>(::getuid()));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(socket.permissions() & others, QFile::Permissions{}) << std::hex << socket.permissions().toInt();
    EXPECT_TRUE(socket.permissions() & QFile::WriteOwner);
}
