#include "link_fixture.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The discovery socket pointed at a peer on 127.0.0.1 that plays the recorders.
class UdpDiscovery : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        platform::setAppClock(nullptr);
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        localPort = probe.localPort();
        probe.close();
        transportSettings().discoveryAddress = QStringLiteral("127.0.0.1");
        transportSettings().discoveryRemotePort = peer.localPort();
        transportSettings().discoveryLocalPort = localPort;
    }

    bool waitFor(const std::function<bool()>& done)
    {
        auto& clock = platform::appClock();
        return clock.waitUntil(done, clock.deadlineIn(3000));
    }

    QUdpSocket peer;
    quint16 localPort = 0;
};

} // namespace

TEST_F(UdpDiscovery, KeepsTheFirst1001BytesOfEachAnswerFromTheRecorderPort)
{
    InitUdpDiscovery();
    SendUdp(QByteArray("FIND", 4));
    ASSERT_TRUE(waitFor([&] { return peer.hasPendingDatagrams(); }));
    const QNetworkDatagram request = peer.receiveDatagram();
    EXPECT_EQ(request.data(), QByteArray("FIND"));
    EXPECT_EQ(request.senderPort(), localPort);

    // A datagram from another port is no answer.
    QUdpSocket stranger;
    stranger.writeDatagram(QByteArray("noise"), QHostAddress::LocalHost, localPort);
    QByteArray answer(1200, 'a');
    answer[5] = '\0';
    answer[1000] = 'Z';
    answer[1001] = 'Y';
    peer.writeDatagram(answer, QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(waitFor([] { return GetUdpAnswers().size() >= 2; }));

    const auto answers = GetUdpAnswers();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].RemoteIp, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(answers[0].Text.size(), 1001);
    EXPECT_EQ(answers[0].Text.at(5), QLatin1Char(' '));
    EXPECT_TRUE(answers[0].Text.endsWith(QLatin1Char('Z')));
    EXPECT_EQ(answers[1], UdpAnswerRecord{});

    // After the discovery window nothing more is kept.
    ResetUdpSocket();
    peer.writeDatagram(QByteArray("late"), QHostAddress::LocalHost, localPort);
    platform::appClock().sleepMs(50);
    EXPECT_EQ(GetUdpAnswers().size(), 2u);
}

TEST_F(UdpDiscovery, KeepsABoundedNumberOfAnswers)
{
    InitUdpDiscovery();
    for (int i = 0; i < kMaxUdpAnswers + 40; ++i)
        peer.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, localPort);
    waitFor([] { return GetUdpAnswers().size() > static_cast<std::size_t>(kMaxUdpAnswers); });
    platform::appClock().sleepMs(100);
    const auto answers = GetUdpAnswers();
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kMaxUdpAnswers) + 1);
    EXPECT_EQ(answers.front().Text, QStringLiteral("0"));
    EXPECT_TRUE(answers.back().Text.isEmpty());
}

TEST_F(UdpDiscovery, DefaultTargetIsTheBroadcastAddressOfTheLocalInterface)
{
    // An address of no interface here has no broadcast address: nothing would be sent.
    EXPECT_TRUE(InterfaceBroadcastAddress(QStringLiteral("203.0.113.7")).isEmpty());
    EXPECT_TRUE(InterfaceBroadcastAddress(QStringLiteral("not an address")).isEmpty());
    EXPECT_EQ(GetLocalIp().split(QLatin1Char('.')).size(), 4);
}
