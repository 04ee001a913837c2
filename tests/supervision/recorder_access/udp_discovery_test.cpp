#include "link_fixture.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The discovery socket pointed at a peer on 127.0.0.1 that plays the recorders.
class UdpDiscovery : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        platform::set_app_clock(nullptr);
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
        auto& clock = platform::app_clock();
        return clock.wait_until(done, clock.deadline_in(30000)); // only catches a hang
    }

    QUdpSocket peer;
    quint16 localPort = 0;
};

} // namespace

TEST_F(UdpDiscovery, KeepsTheFirst1001BytesOfEachAnswerWhateverItsPort)
{
    InitUdpDiscovery();
    SendUdp(QByteArray("FIND", 4));
    ASSERT_TRUE(waitFor([&] { return peer.hasPendingDatagrams(); }));
    const QNetworkDatagram request = peer.receiveDatagram();
    EXPECT_EQ(request.data(), QByteArray("FIND"));
    EXPECT_EQ(request.senderPort(), localPort);

    // A recorder may answer from another port than the one asked: kept too.
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    ASSERT_NE(stranger.localPort(), peer.localPort());
    stranger.writeDatagram(QByteArray("other port"), QHostAddress::LocalHost, localPort);
    QByteArray answer(1200, 'a');
    answer[5] = '\0';
    answer[1000] = 'Z';
    answer[1001] = 'Y';
    peer.writeDatagram(answer, QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(waitFor([] { return GetUdpAnswers().size() >= 3; }));

    const auto answers = GetUdpAnswers();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2], UdpAnswerRecord{});
    const auto long_one = std::find_if(answers.begin(), answers.end(), [](const UdpAnswerRecord& a) { return a.Text.size() > 100; });
    ASSERT_NE(long_one, answers.end());
    EXPECT_EQ(long_one->RemoteIp, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(long_one->Text.size(), 1001);
    EXPECT_EQ(long_one->Text.at(5), QLatin1Char(' '));
    EXPECT_TRUE(long_one->Text.endsWith(QLatin1Char('Z')));
    const auto other = std::find_if(answers.begin(), answers.end(), [](const UdpAnswerRecord& a) { return a.Text == "other port"; });
    ASSERT_NE(other, answers.end());
    EXPECT_EQ(other->RemoteIp, QStringLiteral("127.0.0.1"));

    // After the discovery window nothing more is kept: the port is given
    // back (the test binds it), so a late answer reaches the test, not us.
    ResetUdpSocket();
    QUdpSocket taker;
    ASSERT_TRUE(taker.bind(QHostAddress::LocalHost, localPort));
    peer.writeDatagram(QByteArray("late"), QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(waitFor([&] { return taker.hasPendingDatagrams(); }));
    EXPECT_EQ(GetUdpAnswers().size(), 3u);
}

TEST_F(UdpDiscovery, KeepsABoundedNumberOfAnswers)
{
    InitUdpDiscovery();
    // A last datagram of its own size tells when every one before it was read.
    constexpr int kLastSize = 777;
    bool lastRead = false;
    UdpControl().setDataArrival([&](qint64 n) {
        OnUdpData(static_cast<std::int32_t>(n));
        if (n == kLastSize)
            lastRead = true;
    });
    for (int i = 0; i < kMaxUdpAnswers + 40; ++i)
        peer.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(waitFor([] { return GetUdpAnswers().size() > static_cast<std::size_t>(kMaxUdpAnswers); }));
    // Sent once the socket's buffer has room again; read after every earlier one.
    peer.writeDatagram(QByteArray(kLastSize, 'x'), QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(waitFor([&] { return lastRead; }));
    const auto answers = GetUdpAnswers();
    ASSERT_EQ(answers.size(), static_cast<std::size_t>(kMaxUdpAnswers) + 1);
    EXPECT_EQ(answers.front().Text, QStringLiteral("0"));
    EXPECT_TRUE(answers.back().Text.isEmpty());
}

// A UDP control that only records where discovery would send: nothing leaves the machine.
class RecordingUdp final : public udp_socket_control {
public:
    explicit RecordingUdp(QString local) : m_local(std::move(local)) {}
    void setRemoteHost(const QString& host) override { remoteHost = host; }
    bool setLocalPort(quint16) override { return true; }
    void setRemotePort(quint16) override {}
    void close() override {}
    int state() const override { return kSockClosed; }
    QString localIp() const override { return m_local; }
    QString remoteHostIp() const override { return {}; }
    QByteArray getData() override { return {}; }
    bool sendData(const QByteArray&) override { return false; }
    void setDataArrival(std::function<void(qint64)>) override {}
    QString remoteHost = QStringLiteral("unset");

private:
    QString m_local;
};

namespace {

// Where a discovery from that local address sends.
QString discoveryTarget(const QString& local)
{
    RecordingUdp udp(local);
    InstallCommControls(nullptr, nullptr, &udp);
    InitUdpDiscovery();
    InstallCommControls(nullptr, nullptr, nullptr);
    return udp.remoteHost;
}

} // namespace

TEST_F(UdpDiscovery, TargetIsTheOwnBroadcastOfTheInterfaceNotADotTwoFiftyFive)
{
    transportSettings().discoveryAddress.clear();
    // Loopback is a /8: its target is never the /24 guess 127.0.0.255.
    const QString loopbackTarget = discoveryTarget(QStringLiteral("127.0.0.1"));
    EXPECT_NE(loopbackTarget, QStringLiteral("127.0.0.255"));
    EXPECT_NE(loopbackTarget, QStringLiteral("unset"));
    // Every IPv4 address of this machine gets its own interface's broadcast
    // address, whatever the prefix length.
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol || e.broadcast().isNull())
                continue;
            EXPECT_EQ(discoveryTarget(e.ip().toString()), e.broadcast().toString()) << e.ip().toString().toStdString();
        }
    }
    // A configured target is used as it is.
    transportSettings().discoveryAddress = QStringLiteral("127.0.0.1");
    EXPECT_EQ(discoveryTarget(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
}

TEST_F(UdpDiscovery, DefaultTargetIsTheBroadcastAddressOfTheLocalInterface)
{
    // An address of no interface here has no broadcast address: nothing would be sent.
    EXPECT_TRUE(InterfaceBroadcastAddress(QStringLiteral("203.0.113.7")).isEmpty());
    EXPECT_TRUE(InterfaceBroadcastAddress(QStringLiteral("not an address")).isEmpty());
    EXPECT_EQ(GetLocalIp().split(QLatin1Char('.')).size(), 4);
}
