#include "link_fixture.h"

#include "core/Global_Texts.h"

#include <QFile>
#include <QTimer>
#include <cstdio>
#include <map>
#include <mutex>
#include <time.h>

using namespace tessaly;
using namespace tessaly::testing;
using peers::Fault;
using peers::FaultKind;
using peers::Link;

namespace {

// What the link carries for an RTU frame: the frame itself, or the MODBUS TCP
// header with transaction id tid followed by the frame without its CRC.
peers::Bytes onLink(Link link, const peers::Bytes& rtu, std::uint16_t tid)
{
    if (link != Link::ModbusTcp)
        return rtu;
    const auto len = static_cast<std::uint16_t>(rtu.size() - 2);
    peers::Bytes out{static_cast<std::uint8_t>(tid >> 8), static_cast<std::uint8_t>(tid), 0, 0,
                     static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)};
    out.insert(out.end(), rtu.begin(), rtu.end() - 2);
    return out;
}

class EveryLink : public LinkTest, public ::testing::WithParamInterface<Link> {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        connect(GetParam());
    }
};

class TcpLink : public EveryLink {};

std::string paramName(const ::testing::TestParamInfo<Link>& info)
{
    return linkName(info.param);
}

} // namespace

TEST_P(EveryLink, ReadsOneRegisterWithTheStandardBytes)
{
    QString text;
    std::int16_t number = 0;
    ASSERT_EQ(ReadFirmwareVersion(1, text, number), kMbOk);
    EXPECT_EQ(text, QStringLiteral("V 3.5"));
    EXPECT_EQ(number, 773);
    EXPECT_EQ(FirmwareVersion(), 773);
    const transaction_reply reply = ReadHoldingRegisters(1, 0, 1, 1000);
    ASSERT_TRUE(reply.ok());

    const auto log = sim->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(bytesOf(log[0].frame).toHex(' '), bytesOf(onLink(GetParam(), hex("01 03 00 00 00 01 84 0A"), 1)).toHex(' '));
    EXPECT_EQ(reply.at(3), 0x03);
    EXPECT_EQ(reply.at(4), 0x05);
    EXPECT_EQ(statusTexts, (QStringList{"Comm", ResText(2606), ResText(2605), "Comm", ResText(2606), ResText(2605)}));
}

TEST_P(EveryLink, WritesAndReadsBackEveryFunction)
{
    // Function 6: the low 16 bits of the value go out.
    ASSERT_EQ(WriteSingleRegister(1, 10, 0x12345678, 1000), kMbOk);
    EXPECT_EQ(sim->holding(10), 0x5678);

    const std::uint8_t data[] = {0xAB, 0xCD, 0x00, 0x07};
    ASSERT_EQ(WriteMultipleRegisters(1, 20, 2, data, 4, 1000), kMbOk);
    EXPECT_EQ(sim->holding(20), 0xABCD);
    EXPECT_EQ(sim->holding(21), 0x0007);

    const std::uint8_t bits[] = {0b00000101};
    ASSERT_EQ(WriteMultipleCoils(1, 3, 3, bits, 1, 1000), kMbOk);
    EXPECT_TRUE(sim->coil(3));
    EXPECT_FALSE(sim->coil(4));
    EXPECT_TRUE(sim->coil(5));

    const transaction_reply reply = ReadHoldingRegisters(1, 20, 2, 1000);
    ASSERT_EQ(reply, kMbOk);
    EXPECT_EQ(reply.at(2), 4);
    EXPECT_EQ(reply.at(3), 0xAB);
    EXPECT_EQ(reply.at(6), 0x07);
    // MODBUS TCP replies keep the length the checks gave them (CRC counted).
    EXPECT_EQ(reply.size(), 9);

    const auto log = sim->requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(bytesOf(log[1].frame), bytesOf(onLink(GetParam(), peers::WithCrc(hex("01 10 00 14 00 02 04 AB CD 00 07")), 2)));
    EXPECT_EQ(bytesOf(log[2].frame), bytesOf(onLink(GetParam(), peers::WithCrc(hex("01 0F 00 03 00 03 01 05")), 3)));
}

TEST_P(EveryLink, FileRecordsGoThroughTheModelHooks)
{
    peers::RegisterMap map = peers::BasicRecorderMap();
    // Written on the simulated recorder's thread, read here: the reply that
    // orders the two goes through a socket, which a thread checker cannot see.
    std::mutex filesMutex;
    std::map<std::pair<int, int>, peers::Bytes> files;
    map.readFileRecord = [](peers::RegisterImage&, std::uint16_t file, std::uint16_t record, std::uint16_t length) {
        peers::Bytes b;
        for (int i = 0; i < 2 * length; ++i)
            b.push_back(static_cast<std::uint8_t>(file + record + i));
        return std::optional<peers::Bytes>(b);
    };
    map.writeFileRecord = [&](peers::RegisterImage&, std::uint16_t file, std::uint16_t record, const peers::Bytes& data) {
        std::lock_guard lock(filesMutex);
        files[{file, record}] = data;
        return true;
    };
    sim = std::make_unique<peers::SimulatedRecorder>(map);
    connect(GetParam());

    const std::uint16_t fileNos[] = {4, 4, 5};
    const std::uint16_t records[] = {0, 1, 9};
    const transaction_reply reply = ReadFileRecord(1, fileNos, records, 3, 1000, 3);
    ASSERT_EQ(reply, kMbOk);
    // Each sub-answer: length 7, reference 6, 6 data bytes.
    EXPECT_EQ(reply.at(2), 3 * 8);
    EXPECT_EQ(reply.at(3), 7);
    EXPECT_EQ(reply.at(4), 6);
    EXPECT_EQ(reply.at(5), 4);
    EXPECT_EQ(reply.at(3 + 16 + 2), 14);

    const std::uint8_t data[] = {1, 2, 3, 4};
    ASSERT_EQ(WriteFileRecord(1, 7, 2, data, 4, 1000), kMbOk);
    {
        std::lock_guard lock(filesMutex);
        EXPECT_EQ(files[std::make_pair(7, 2)], hex("01 02 03 04"));
    }
    const auto log = sim->requests();
    EXPECT_EQ(bytesOf(log.back().frame),
              bytesOf(onLink(GetParam(), peers::WithCrc(hex("01 15 0B 06 00 07 00 02 00 02 01 02 03 04")), 2)));
}

INSTANTIATE_TEST_SUITE_P(Links, EveryLink, ::testing::Values(Link::Serial, Link::RtuOverTcp, Link::ModbusTcp), paramName);

TEST_F(LinkTest, ModbusTcpRetriesKeepTheTransactionIdAndTheNextTakesTheNextOne)
{
    connect(Link::ModbusTcp);
    // A reply gets far more real time than any machine takes; the attempts
    // the recorder leaves unanswered end once it has read them.
    clock.graceMs = 30000;
    clock.silentPeerEndsWait = true;
    comm().ModbusTransactionId = 65534;
    sim->injectFault({FaultKind::NoReply, 4});
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 30000), kMbOk);
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 30000), kMbOk);
    const auto log = sim->requests();
    ASSERT_EQ(log.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bytesOf(log[i].frame).left(2).toHex(), "ffff") << i;
    EXPECT_EQ(bytesOf(log[5].frame).left(2).toHex(), "0000");
}

TEST_F(LinkTest, UnknownIdSlaveExchangesNothingAndEndsWith15AfterFiveAttempts)
{
    connect(Link::Serial);
    const DeviceRecord none = FindDevice(session_links(), 9);
    comm().TxLength = 8;
    EXPECT_EQ(SendFrame(none, 1), kCommOk);
    EXPECT_EQ(ReceiveFrame(1000, none), kCommOk);
    EXPECT_EQ(comm().RxLength, 0);

    EXPECT_EQ(ReadHoldingRegisters(9, 0, 1, 1000), kMbNoAnswer);
    EXPECT_EQ(clock.pauses, (QList<qint64>{1000, 1000, 1000, 1000, 1000}));
    EXPECT_TRUE(sim->requests().empty());
}

// Supervision's reads of a recorder that has just left a read unanswered
// are sent once; the next transactions get their five attempts again.
TEST_F(LinkTest, ASingleAttemptSendsTheRequestOnce)
{
    connect(Link::Serial);
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    sim->injectFault({FaultKind::NoReply, -1});
    clock.graceMs = 50;
    comm().SingleAttempt = true;
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbNoAnswer);
    EXPECT_EQ(sim->requests().size(), 2u);
    comm().SingleAttempt = false;
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbNoAnswer);
    EXPECT_EQ(sim->requests().size(), 7u);
}

TEST_F(LinkTest, LinkWithoutPortOrAddressGives68AndSendsNothing)
{
    DeviceRecord& d = connect(Link::Serial);
    d.ComPort = 0;
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbLinkUnusable);
    d.IfType = kIfModbusTcp;
    d.IpAddress = QStringLiteral("  ");
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbLinkUnusable);
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_TRUE(sim->requests().empty());
}

TEST_F(LinkTest, AfterCloseCommEveryExchangeReturns68AtOnce)
{
    connect(Link::Serial);
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    CloseComm();
    const qint64 before = clock.monotonic_ms();
    const DeviceRecord d = FindDevice(session_links(), 1);
    EXPECT_EQ(SendFrame(d, 1), kCommUnusable);
    EXPECT_EQ(ReceiveFrame(1000, d), kCommUnusable);
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbLinkUnusable);
    EXPECT_EQ(clock.monotonic_ms(), before);
    EXPECT_EQ(sim->requests().size(), 1u);
}

TEST_F(LinkTest, ClosingDuringAReplyWaitEndsTheExchangeWith68)
{
    connect(Link::Serial);
    clock.graceMs = 5000;
    sim->injectFault({FaultKind::NoReply, -1});
    // Close once the recorder has the request and the reply wait runs, so
    // that neither a loaded machine nor a quick one closes during the send.
    QTimer closer;
    closer.setInterval(2);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!sim->requests().empty() && clock.inConditionWait) {
            closer.stop();
            CloseComm();
        }
    });
    closer.start();
    const qint64 start = clock.monotonic_ms();
    // The wait ends at once, the attempt fails and pauses, the next send sees the flag.
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 3000), kMbLinkUnusable);
    EXPECT_EQ(sim->requests().size(), 1u);
    EXPECT_EQ(clock.monotonic_ms() - start, 5 + 1 + 1000);
}

TEST_F(LinkTest, RefusedConnectionGives68WithoutWaitingFiveSeconds)
{
    connect(Link::ModbusTcp);
    sim->stop();
    clock.graceMs = 5000;
    const qint64 start = clock.monotonic_ms();
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbLinkUnusable);
    EXPECT_LT(clock.monotonic_ms() - start, 5000);
}

TEST_F(LinkTest, ReplyWaitLastsTheWholeTimeOutOnTheMonotonicClock)
{
    connect(Link::Serial);
    const DeviceRecord d = FindDevice(session_links(), 1);
    // Half a second is waited in full, not rounded down to a whole second.
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    sim->injectFault({FaultKind::NoReply, 1});
    ASSERT_EQ(SendFrame(d, 1), kCommOk);
    const qint64 start = clock.monotonic_ms();
    EXPECT_EQ(ReceiveFrame(500, d), kCommNoAnswer);
    EXPECT_EQ(clock.monotonic_ms() - start, 500);

    // A reply 100 ms late is received within a 300 ms time-out.
    clock.graceMs = 30000;
    sim->injectFault({FaultKind::LateReply, 1, 0, 100});
    ASSERT_EQ(SendFrame(d, 1), kCommOk);
    EXPECT_EQ(ReceiveFrame(300, d), kCommOk);
    EXPECT_EQ(comm().RxLength, 7);
}

TEST_F(LinkTest, IdleReplyWaitUsesNoCpu)
{
    connect(Link::Serial);
    platform::set_app_clock(nullptr);
    const DeviceRecord d = FindDevice(session_links(), 1);
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    sim->injectFault({FaultKind::NoReply, 1});
    ASSERT_EQ(SendFrame(d, 1), kCommOk);
    timespec a{}, b{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    EXPECT_EQ(ReceiveFrame(400, d), kCommNoAnswer);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    const double cpuMs = (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
    // CPU time, not elapsed time: a busy machine does not raise it; a wait
    // that spun would burn about the 400 ms it lasted.
    EXPECT_LT(cpuMs, 200.0) << "a 400 ms wait burnt " << cpuMs << " ms of CPU";
}

TEST_F(LinkTest, ReplyBufferIsClearedBeforeEachAttempt)
{
    connect(Link::Serial);
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    sim->injectFault({FaultKind::NoReply, -1});
    clock.graceMs = 50;
    const transaction_reply failed = ReadHoldingRegisters(1, 0, 1, 1000);
    EXPECT_EQ(failed, kMbNoAnswer);
    EXPECT_TRUE(failed.frame.empty());
    EXPECT_EQ(comm().RxLength, 0);
    EXPECT_EQ(comm().RxBuffer[3], 0);
    EXPECT_EQ(comm().RxBuffer[4], 0);
}

TEST_F(LinkTest, TooLongRequestIsRefusedBeforeSending)
{
    connect(Link::Serial);
    std::vector<std::uint8_t> data(200, 0x11);
    EXPECT_EQ(WriteMultipleRegisters(1, 0, 76, data, 153, 1000), kMbLinkUnusable);
    EXPECT_EQ(WriteMultipleCoils(1, 0, 1224, data, 153, 1000), kMbLinkUnusable);
    EXPECT_EQ(WriteFileRecord(1, 1, 0, data, 150, 1000), kMbLinkUnusable);
    const std::vector<std::uint16_t> many(30, 1);
    EXPECT_EQ(ReadFileRecord(1, many, many, 1, 1000, 23), kMbLinkUnusable);
    // Fewer data bytes than the count says.
    EXPECT_EQ(WriteMultipleRegisters(1, 0, 2, std::span(data).first(2), 4, 1000), kMbLinkUnusable);
    EXPECT_TRUE(sim->requests().empty());
    // The largest frames still go.
    EXPECT_EQ(WriteMultipleRegisters(1, 0, 76, data, 152, 1000), kMbOk);
    EXPECT_EQ(comm().TxLength, 161);
}

TEST_F(LinkTest, PortLeftAt9600IsReopenedAt115200)
{
    connect(Link::Serial);
    ASSERT_EQ(OpenComPort(1, 9600), kCommOk);
    EXPECT_TRUE(SerialControl().settings().startsWith("9600"));
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    EXPECT_EQ(SerialControl().settings(), QStringLiteral("115200, n, 8, 1"));
}

TEST_F(LinkTest, ListComPortsTakesThePortsThatOpen)
{
    std::vector<std::uint8_t> ports{9};
    EXPECT_EQ(ListComPorts(ports), 0);
    EXPECT_TRUE(ports.empty());
    EXPECT_EQ(comm().ComPortCount, 0);

    peers::SimulatedRecorder other(peers::BasicRecorderMap());
    const std::string a = sim->startSerial();
    const std::string b = other.startSerial();
    qputenv("TESSALY_SERIAL_PORTS", QByteArray::fromStdString(a + ",/nonexistent/tty," + b));
    EXPECT_EQ(ListComPorts(ports), 2);
    EXPECT_EQ(ports, (std::vector<std::uint8_t>{1, 3}));
    EXPECT_FALSE(TryOpenComPort(0));
    EXPECT_FALSE(TryOpenComPort(17));
}

TEST(SerialPause, IsTheLineTimeRoundedHalfToEven)
{
    EXPECT_EQ(SerialPauseMs(8), 1);
    EXPECT_EQ(SerialPauseMs(30), 3);
    EXPECT_EQ(SerialPauseMs(0), 0);
    EXPECT_EQ(SerialPauseMs(161), 12);
}

TEST_F(LinkTest, ReplyOf160BytesOrMoreOnTheLinkIsRefused)
{
    struct Case {
        Link link;
        std::uint16_t registers;
        ModbusStatus expected;
    };
    // 77 registers make 159 bytes of RTU; 75 registers 159 bytes of MODBUS TCP.
    const Case cases[] = {
        {Link::Serial, 77, kMbOk}, {Link::Serial, 78, kMbNoAnswer}, {Link::ModbusTcp, 75, kMbOk}, {Link::ModbusTcp, 76, kMbNoAnswer}};
    for (const Case& c : cases) {
        sim = std::make_unique<peers::SimulatedRecorder>(peers::BasicRecorderMap());
        ResetTcpSocket();
        CloseAllComPorts();
        connect(c.link);
        EXPECT_EQ(ReadHoldingRegisters(1, 0, c.registers, 1000), c.expected) << linkName(c.link) << " " << c.registers;
        EXPECT_EQ(sim->requests().size(), c.expected == kMbOk ? 1u : 5u);
    }
}

// A serial adapter unplugged and plugged in again: the pseudo-terminal goes,
// a new one is put behind the same path, and the next exchange opens it.
TEST_F(LinkTest, SerialDeviceReplacedBehindItsPathIsOpenedAgain)
{
    const QString path = root.filePath(QStringLiteral("ttyRecorder"));
    connect(Link::Serial);
    ASSERT_TRUE(QFile::link(qEnvironmentVariable("TESSALY_SERIAL_PORTS"), path));
    qputenv("TESSALY_SERIAL_PORTS", path.toLocal8Bit());
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);

    // Unplugged: nothing answers, and the port stays usable for later.
    clock.peerBusy = {};
    sim->stop();
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_NE(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);

    auto back = std::make_unique<peers::SimulatedRecorder>(peers::BasicRecorderMap());
    ASSERT_TRUE(QFile::link(QString::fromStdString(back->startSerial()), path));
    clock.peerBusy = [&] { return back->busy() || back->requests().empty(); };
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    EXPECT_EQ(back->requests().size(), 1u);
    clock.peerBusy = {};
}

// Unplugged while no exchange runs: a hung-up device leaves its descriptor
// readable with nothing to read, so the port is closed at once rather than at
// the next exchange, and the waits of the thread sleep again.
TEST_F(LinkTest, SerialDeviceThatHangsUpIsClosedAtOnceAndNoWaitSpins)
{
    connect(Link::Serial);
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    ASSERT_TRUE(SerialControl().isOpen());
    clock.peerBusy = {};
    sim->stop();
    // The bound only catches a port left open.
    platform::system_clock_source real;
    EXPECT_TRUE(real.wait_until([] { return !SerialControl().isOpen(); }, real.deadline_in(30000)))
        << "the port stays open";

    // A wait of the thread wakes for events only: a few in 300 ms, not one
    // per turn of a loop on a descriptor that is always ready.
    int wakeups = 0;
    real.wait_until(
        [&] {
            ++wakeups;
            return false;
        },
        real.deadline_in(300));
    EXPECT_LT(wakeups, 50);

    // Plugged in again: read at the next exchange.
    sim = std::make_unique<peers::SimulatedRecorder>(peers::BasicRecorderMap());
    connect(Link::Serial);
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
}

// The same path, not removed but pointed at a new device at once: the port
// open on the old one is closed and the new one opened.
TEST_F(LinkTest, SerialPathPointedAtANewDeviceIsFollowed)
{
    const QString path = root.filePath(QStringLiteral("ttyRecorder"));
    connect(Link::Serial);
    ASSERT_TRUE(QFile::link(qEnvironmentVariable("TESSALY_SERIAL_PORTS"), path));
    qputenv("TESSALY_SERIAL_PORTS", path.toLocal8Bit());
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);

    auto back = std::make_unique<peers::SimulatedRecorder>(peers::BasicRecorderMap());
    const QString fresh = root.filePath(QStringLiteral("ttyFresh"));
    ASSERT_TRUE(QFile::link(QString::fromStdString(back->startSerial()), fresh));
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
    sim->stop();
    clock.peerBusy = [&] { return back->busy() || back->requests().empty(); };
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    EXPECT_EQ(back->requests().size(), 1u);
    clock.peerBusy = {};
}

// A converter stopped and started again on the same port is connected again.
TEST_P(TcpLink, ConverterStoppedAndStartedAgainIsReachedAgain)
{
    ASSERT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    const quint16 port = GetParam() == Link::RtuOverTcp ? transportSettings().converterPort : transportSettings().modbusTcpPort;
    clock.peerBusy = {};
    sim->stop();
    EXPECT_NE(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);

    auto back = std::make_unique<peers::SimulatedRecorder>(peers::BasicRecorderMap());
    ASSERT_EQ(GetParam() == Link::RtuOverTcp ? back->startRtuOverTcp(port) : back->startModbusTcp(port), port);
    clock.peerBusy = [&] { return back->busy() || back->requests().empty(); };
    EXPECT_EQ(ReadHoldingRegisters(1, 0, 1, 1000), kMbOk);
    EXPECT_EQ(back->requests().size(), 1u);
    EXPECT_EQ(back->connectionsAccepted(), 1);
    clock.peerBusy = {};
}

INSTANTIATE_TEST_SUITE_P(Links, TcpLink, ::testing::Values(Link::RtuOverTcp, Link::ModbusTcp), paramName);
