// Operator-panel recorder: its register map against the simulated recorder on
// MODBUS TCP, and the UDP discovery against a responder on 127.0.0.1.
#include "link_fixture.h"
#include "quenby_map.h"
#include "recorder_access/REQ_QUENBY.h"

#include "core/Global_Log.h"
#include "core/Global_Records.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace tessaly {
namespace {

using testing::LinkTest;

// Turns a calendar date and a time to the minute into the double that platform::toOleDate gives,
// so the tests can compare the clock and configuration dates the requests report using
// EXPECT_DOUBLE_EQ.
double at(int y, int mo, int d, int h, int mi)
{
    return platform::toOleDate(QDateTime(QDate(y, mo, d), QTime(h, mi)));
}

// Every test starts from a simulator built on the Quenby register map, reached over MODBUS TCP,
// and a record holding the Quenby defaults addressed to slave 1.
class QuenbyRequests : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        sim = std::make_unique<peers::SimulatedRecorder>(peers::QuenbyRecorderMap());
        // The link is made only after the simulator exists; the relay test below replaces the
        // simulator and calls connect again in the same order.
        connect(peers::Link::ModbusTcp);
        InitLoggerDefaults(record, ModelType::Quenby);
        record.IdSlave = 1;
    }
    LoggerRecord record;
};

// NbVoies starts at 4, so the check on 16 shows that the count comes from the recorder. The
// simulated map derives each channel's values from its number: channel 1 has a low threshold of
// (-125 - 1) / 10 = -12.6, a high threshold of 30.1, a top of scale of 250.1 and a period of 11,
// and only odd channels are valid.
TEST_F(QuenbyRequests, ConfigurationReadFillsSixteenChannels)
{
    record.NbVoies = 4;
    ASSERT_EQ(REQ_QUENBY::ReadRecorderConfig(record), kMbOk);
    EXPECT_EQ(record.NbVoies, 16);
    EXPECT_TRUE(record.Buzzer);
    for (int ch = 1; ch <= 16; ++ch) {
        const ChannelRecord& c = record.Voies(ch);
        EXPECT_EQ(c.Nom, QStringLiteral("Cuve %1").arg(ch)) << ch;
        EXPECT_FLOAT_EQ(c.SeuilBas, (-125 - ch) / 10.0f) << ch;
        EXPECT_FLOAT_EQ(c.SeuilHaut, (300 + ch) / 10.0f) << ch;
        EXPECT_FLOAT_EQ(c.EchelleHaute, (2500 + ch) / 10.0f) << ch;
        EXPECT_EQ(c.PeriodeVoie, 10 + ch) << ch;
        EXPECT_EQ(c.Valide, ch % 2 == 1) << ch;
        EXPECT_FLOAT_EQ(c.Offset, -0.5f) << ch;
        EXPECT_EQ(c.SortieAlarme, 3) << ch;
    }
    EXPECT_FLOAT_EQ(record.Voies(1).SeuilBas, -12.6f);
    // The sensor nature differs from channel to channel, so a read that mixes up channels fails
    // here.
    EXPECT_EQ(record.Voies(3).NatureCapteur, 3);
    EXPECT_EQ(record.Voies(4).NatureCapteur, 2);
    EXPECT_EQ(record.Voies(5).NatureCapteur, 1);
    EXPECT_EQ(record.Voies(2).EtorNeutAlarme, 0); // 20 names no channel
    EXPECT_EQ(record.Voies(1).EtorNeutAlarme, 1);
    EXPECT_EQ(record.Entete1, QStringLiteral("Site nord"));
    EXPECT_EQ(record.Entete2, QStringLiteral("Ligne 2"));
    // The configuration date is Tuesday 5 March 2024 at 14:07; a weekday of 2 agrees with the
    // clock write below, which stores 0 for a Sunday.
    EXPECT_DOUBLE_EQ(record.DateConfig, at(2024, 3, 5, 14, 7));
    EXPECT_EQ(record.JourSemaine, 2);
    EXPECT_EQ(record.Relais(1), 3); // register 0
    EXPECT_EQ(record.Relais(2), 1);
    EXPECT_FALSE(record.PrintOnTheFly);
}

// The version register holds major times 100 plus minor. Setting it to 1234 gives the text "V
// 12.34" and the number 12 * 256 + 34 = 3106, with the major in the high byte. The first read's
// 261 is likewise 1 * 256 + 5, for "V 1.5".
TEST_F(QuenbyRequests, VersionLiveValuesAndStatus)
{
    QString text;
    std::int16_t number = 0;
    ASSERT_EQ(REQ_QUENBY::ReadVersion(1, text, number), kMbOk);
    EXPECT_EQ(text, QStringLiteral("V 1.5"));
    EXPECT_EQ(number, 261);
    sim->setHolding(10679, 1234);
    (void)REQ_QUENBY::ReadVersion(1, text, number);
    EXPECT_EQ(text, QStringLiteral("V 12.34"));
    EXPECT_EQ(number, 3106);

    float value = 0;
    std::uint8_t ch = 17;
    // A channel number of 17, past the sixteen channels, comes back as 1.
    ASSERT_EQ(REQ_QUENBY::ReadLiveValue(1, value, ch), kMbOk);
    EXPECT_EQ(ch, 1);
    EXPECT_FLOAT_EQ(value, 21.6f);
    std::uint8_t status = 0;
    ch = 2;
    ASSERT_EQ(REQ_QUENBY::ReadChannelStatus(1, status, ch), kMbOk);
    // The status byte for channel 2 is 18, written as 1 * 16 + 2 to show its two four-bit halves.
    EXPECT_EQ(status, 1 * 16 + 2);
}

TEST_F(QuenbyRequests, WritesReadBackAsWritten)
{
    record.NbVoies = 16;
    ChannelRecord& c = record.Voies(5);
    c.Valide = true;
    c.AlarmeValide = true;
    c.SeuilBas = -12.5f;
    c.SeuilHaut = 99.9f;
    c.EchelleBasse = -50;
    c.EchelleHaute = 150.5f;
    c.PeriodeVoie = 60;
    c.TempoAlarme = 45;
    c.CodeUnite = 2;
    c.EtorNeutAlarme = 3;
    c.EtorNeutEnreg = 4;
    // Each sensor nature goes through a write and a read of channel 5, so each nature's encoding
    // has to round-trip together with the other fields.
    for (std::uint8_t nature : {0, 1, 2, 3}) {
        c.NatureCapteur = nature;
        std::uint8_t ch = 5;
        ASSERT_EQ(REQ_QUENBY::WriteChannelConfig(record, ch), kMbOk);
        // The copy has every written field zeroed before the read, so equality proves that the
        // read filled them and did not just keep the copied values.
        LoggerRecord back = record;
        ChannelRecord& b = back.Voies(5);
        b.Valide = b.AlarmeValide = false;
        b.SeuilBas = b.SeuilHaut = b.EchelleBasse = b.EchelleHaute = 0;
        b.PeriodeVoie = b.TempoAlarme = b.CodeUnite = b.EtorNeutAlarme = b.EtorNeutEnreg = b.NatureCapteur = 0;
        ASSERT_EQ(REQ_QUENBY::ReadChannelConfig(back, ch), kMbOk);
        EXPECT_EQ(back.Voies(5), c) << int(nature);
    }
    // Thresholds are stored in tenths as 16-bit two's complement: -12.5 becomes -125, and 65536 -
    // 125 = 65411.
    EXPECT_EQ(sim->holding(10339 + 10), 65411); // -12.5
    {
        // Tenths as the window shows the values, a half away from zero.
        c.SeuilBas = -12.25f;
        c.SeuilHaut = 8.25f;
        std::uint8_t ch = 5;
        ASSERT_EQ(REQ_QUENBY::WriteChannelConfig(record, ch), kMbOk);
        // -12.25 is -122.5 tenths, rounded to -123 and stored as 65536 - 123 = 65413; 8.25 is 82.5
        // tenths, which gives 83.
        EXPECT_EQ(sim->holding(10339 + 10), 65413); // -12.3
        EXPECT_EQ(sim->holding(10340 + 10), 83);
    }

    for (std::uint8_t code : {0, 1, 2, 3}) {
        std::uint8_t read = 99;
        ASSERT_EQ(REQ_QUENBY::WriteRelayConfig(1, code, 2), kMbOk);
        ASSERT_EQ(REQ_QUENBY::ReadRelayConfig(1, read, 2), kMbOk);
        EXPECT_EQ(read, code);
    }

    std::uint8_t ch = 3;
    // Leading blanks are dropped and the name is padded with blanks. Each register holds two
    // characters, the first in the low byte, so "Cu" is stored at 10153 and " 1" at 10155. The
    // read removes the padding and the trailing blank and gives back "Cuve 1".
    ASSERT_EQ(REQ_QUENBY::WriteChannelName(1, QStringLiteral("  Cuve 1 "), ch), kMbOk);
    EXPECT_EQ(sim->holding(10153), 'u' << 8 | 'C');
    EXPECT_EQ(sim->holding(10155), '1' << 8 | ' ');
    EXPECT_EQ(sim->holding(10162), ' ' << 8 | ' ');
    QString name;
    ASSERT_EQ(REQ_QUENBY::ReadChannelName(1, name, ch), kMbOk);
    EXPECT_EQ(name, QStringLiteral("Cuve 1"));

    ASSERT_EQ(REQ_QUENBY::WriteHeaderTexts(1, QStringLiteral("Un"), QStringLiteral("Deux")), kMbOk);
    QString l1, l2;
    ASSERT_EQ(REQ_QUENBY::ReadHeaderTexts(1, l1, l2), kMbOk);
    EXPECT_EQ(l1 + '|' + l2, QStringLiteral("Un|Deux"));

    sim->clearRequests();
    // The requests are cleared first, so the empty list proves that a date before 2000 is refused
    // with status 3 before anything is sent.
    EXPECT_EQ(REQ_QUENBY::WriteClock(1, at(1999, 12, 31, 23, 0)), 3);
    EXPECT_TRUE(sim->requests().empty());
    ASSERT_EQ(REQ_QUENBY::WriteClock(1, at(2024, 3, 10, 8, 30)), kMbOk); // a Sunday
    // For Sunday 10 March 2024 the write stores weekday 0 at 9023 and the year 2024 at 9022, and
    // the read returns the same date.
    EXPECT_EQ(sim->holding(9023), 0);
    EXPECT_EQ(sim->holding(9022), 2024);
    double date = 0;
    std::uint8_t weekday = 9;
    ASSERT_EQ(REQ_QUENBY::ReadClock(1, date, weekday), kMbOk);
    EXPECT_DOUBLE_EQ(date, at(2024, 3, 10, 8, 30));

    // A last argument of 17 is refused with status 3, the same status the early clock gave.
    EXPECT_EQ(REQ_QUENBY::WriteAlarmOutput(1, 2, 17), 3);
    ASSERT_EQ(REQ_QUENBY::WriteFlag10699(1, false), kMbOk);
    EXPECT_EQ(sim->holding(10699), 0);
    ASSERT_EQ(REQ_QUENBY::SetCoil139(1), kMbOk);
    ASSERT_EQ(REQ_QUENBY::SetCoil100(1), kMbOk);
    EXPECT_TRUE(sim->coil(139));
    EXPECT_TRUE(sim->coil(100));
}

// The fault answers one request with exception code 2. The function returns that code, while count
// and buzzer still come back as 16 and true.
TEST_F(QuenbyRequests, ChannelCountReportsTheFirstFailureAndRefusesLargeCounts)
{
    sim->injectFault({peers::FaultKind::Exception, 1, 2});
    std::uint8_t count = 0;
    bool buzzer = false;
    EXPECT_EQ(REQ_QUENBY::ReadChannelCountAndFlag(1, count, buzzer), 2);
    EXPECT_EQ(count, 16);
    EXPECT_TRUE(buzzer);

    // A channel count of 40 in register 10132 is refused with status 3 and count keeps 16; the
    // whole configuration read then fails with the same status.
    sim->setHolding(10132, 40);
    EXPECT_EQ(REQ_QUENBY::ReadChannelCountAndFlag(1, count, buzzer), 3);
    EXPECT_EQ(count, 16);
    record.NbVoies = 8;
    EXPECT_EQ(REQ_QUENBY::ReadRecorderConfig(record), 3);
}

// SeuilHaut is 7 before the read. After the failure it holds 250 and the period holds 30, so a
// failed read overwrites the channel with defaults rather than keeping the old values.
TEST_F(QuenbyRequests, FailedChannelReadGivesTheDefaults)
{
    record.NbVoies = 16;
    record.Voies(2).SeuilHaut = 7;
    sim->injectFault({peers::FaultKind::Exception, 1, 2});
    std::uint8_t ch = 2;
    EXPECT_EQ(REQ_QUENBY::ReadChannelConfig(record, ch), 2);
    EXPECT_FLOAT_EQ(record.Voies(2).SeuilHaut, 250);
    EXPECT_EQ(record.Voies(2).PeriodeVoie, 30);
}

TEST_F(QuenbyRequests, AFailedRelayReadIsReported)
{
    std::uint8_t code = 7;
    sim->injectFault({peers::FaultKind::Exception, 1, 2});
    EXPECT_EQ(REQ_QUENBY::ReadRelayConfig(1, code, 1), 2);
    EXPECT_EQ(code, 7); // not a value the recorder gave
    // The fault hit only the first read, so the next reads of relay 1 and relay 2 succeed and give
    // 3 and 1.
    EXPECT_EQ(REQ_QUENBY::ReadRelayConfig(1, code, 1), kMbOk);
    EXPECT_EQ(code, 3); // register 0
    EXPECT_EQ(REQ_QUENBY::ReadRelayConfig(1, code, 2), kMbOk);
    EXPECT_EQ(code, 1);

    // The configuration read ends on it too: the second relay's register is refused.
    sim.reset();
    peers::RegisterMap map = peers::QuenbyRecorderMap();
    // The hook answers a read-holding-registers request (function 3) that starts at 10518 with the
    // exception reply 0x83, code 2. Returning nullopt leaves every other request to the map, as
    // relay 1 still reading 3 shows.
    map.execute = [](peers::RegisterImage&, const peers::Bytes& pdu) -> std::optional<peers::Bytes> {
        if (pdu.size() >= 3 && pdu[0] == 3 && ((pdu[1] << 8) | pdu[2]) == 10518)
            return peers::Bytes{0x83, 2};
        return std::nullopt;
    };
    sim = std::make_unique<peers::SimulatedRecorder>(map);
    connect(peers::Link::ModbusTcp);
    record.NbVoies = 2;
    // The configuration read returns the exception code, yet the first relay's value, read before
    // the refusal, stays in the record.
    EXPECT_EQ(REQ_QUENBY::ReadRecorderConfig(record), 2);
    EXPECT_EQ(record.Relais(1), 3);
}

// Discovery: the transport sends to a responder on 127.0.0.1 that plays the recorders.
class QuenbyDiscovery : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Responder and stranger bind to free loopback ports. The probe is there only to find a
        // free port for the scan's own end, and it is closed so that the scan can bind that port.
        ASSERT_TRUE(responder.bind(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        localPort = probe.localPort();
        probe.close();
        transportSettings().discoveryAddress = QStringLiteral("127.0.0.1");
        transportSettings().discoveryRemotePort = responder.localPort();
        transportSettings().discoveryLocalPort = localPort;
        // Bytes 8 to 11 of the discovery datagram carry this address.
        recorder.data().LocalIpAddress = QStringLiteral("192.168.1.10");
        // For each request, the responder records it and sends every entry of replies from its own
        // port and every entry of strangerReplies from the stranger socket, all to the sender's
        // address and port; then it sets answered.
        QObject::connect(&responder, &QUdpSocket::readyRead, [this] {
            while (responder.hasPendingDatagrams()) {
                const QNetworkDatagram request = responder.receiveDatagram();
                requests << request.data();
                for (const QByteArray& r : replies)
                    responder.writeDatagram(r, request.senderAddress(), static_cast<quint16>(request.senderPort()));
                for (const QByteArray& r : strangerReplies)
                    stranger.writeDatagram(r, request.senderAddress(), static_cast<quint16>(request.senderPort()));
                answered = true;
            }
        });
        // The scan's window lasts until the replies are in (a bound of tens of seconds catches a hang).
        clock.peerBusy = [this] { return !answered || GetUdpAnswers().size() < expected + 1; };
    }
    QUdpSocket responder;
    QUdpSocket stranger;
    quint16 localPort = 0;
    QList<QByteArray> requests;
    QList<QByteArray> replies;
    QList<QByteArray> strangerReplies;
    std::size_t expected = 0;
    bool answered = false;
};

TEST_F(QuenbyDiscovery, TwoRepliesListTheRecorderOnce)
{
    replies = {QByteArray("DRAV VELKASAS panel"), QByteArray("drav velkasas\0again", 19),
               QByteArray("VELKASAS without the mark"), QByteArray("DRAV only")};
    strangerReplies = {QByteArray("DRAV VELKASAS from another port")};
    expected = 4;
    EXPECT_EQ(ScanOstrel(), 1);
    EXPECT_EQ(GetScannedRecorderIps(), QStringList{QStringLiteral("127.0.0.1")});
    ASSERT_EQ(requests.size(), 1);
    const QByteArray& d = requests[0];
    ASSERT_EQ(d.size(), 48);
    EXPECT_EQ(d.left(8), QByteArray("DRAV\0\0\0\1", 8));
    EXPECT_EQ(d.mid(8, 4), QByteArray("\x0A\x01\xA8\xC0", 4));
    EXPECT_EQ(static_cast<quint8>(d[14]) | static_cast<quint8>(d[15]) << 8, localPort);
    EXPECT_EQ(d.mid(16), QByteArray(32, '\0'));
    // The log names the found address once for the scan.
    QFile log(LogFilePath(clock.now().date()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("127.0.0.1"), 1);

    // Replies outside the window, or malformed, leave the list as it was.
    responder.writeDatagram(QByteArray("DRAV VELKASAS late"), QHostAddress::LocalHost, localPort);
    replies = {QByteArray("garbage")};
    strangerReplies.clear();
    expected = 1;
    // answered is reset so that the window waits for this scan's own reply.
    answered = false;
    EXPECT_EQ(ScanOstrel(), 0);
    EXPECT_EQ(GetScannedRecorderIps(), QStringList{QStringLiteral("127.0.0.1")});
}

// A panel that answers from another port than the one asked is found all the
// same: answers are told apart by their text and sender only.
TEST_F(QuenbyDiscovery, AnswerFromAnotherPortFindsThePanel)
{
    // The ports must differ, or the test would not show an answer coming from another port.
    ASSERT_NE(stranger.localPort(), responder.localPort());
    strangerReplies = {QByteArray("DRAV VELKASAS panel")};
    expected = 1;
    EXPECT_EQ(ScanOstrel(), 1);
    EXPECT_EQ(GetScannedRecorderIps(), QStringList{QStringLiteral("127.0.0.1")});
}

// A local address with three parts, with five parts, or with a part of 300 makes the scan return
// -1. peerBusy is cleared so that these scans do not wait for replies.
TEST_F(QuenbyDiscovery, UnusableLocalAddressSendsNothing)
{
    recorder.data().LocalIpAddress = QStringLiteral("10.1.2");
    clock.peerBusy = {};
    EXPECT_EQ(ScanOstrel(), -1);
    recorder.data().LocalIpAddress = QStringLiteral("10.1.2.3.4");
    EXPECT_EQ(ScanOstrel(), -1);
    recorder.data().LocalIpAddress = QStringLiteral("10.1.2.300");
    EXPECT_EQ(ScanOstrel(), -1);
    // The pause gives any stray datagram time to reach the responder before the check that none
    // arrived.
    platform::app_clock().sleep_ms(50);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(OstrelDiscoveryDatagram(QStringLiteral("1.2.3.x"), 1).isEmpty());
}

} // namespace
} // namespace tessaly
