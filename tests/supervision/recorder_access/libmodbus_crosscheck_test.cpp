/*
 * Cross-checks the program's MODBUS framing against libmodbus, on MODBUS TCP and on a serial RTU
 * line. AgainstLibmodbusServer points slot 1's DeviceRecord at a libmodbus reference server, then
 * drives the program's read, write and coil requests against it. LibmodbusClient points a
 * libmodbus context at the simulated recorder and compares the request bytes it logged with the
 * expected PDUs.
 */
#include "link_fixture.h"
#include "reference_modbus.h"

#include <cerrno>
#include <modbus/modbus.h>

using namespace tessaly;
using namespace tessaly::testing;
using peers::Link;

namespace {

// Our requests against libmodbus's server, on MODBUS TCP and on an RTU line.
class AgainstLibmodbusServer : public LinkTest, public ::testing::WithParamInterface<Link> {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        server = std::make_unique<peers::ReferenceModbusServer>();
        // Register i holds 0x0100 * i + 7, so each register has a distinct high byte.
        for (int i = 0; i < 20; ++i)
            server->setHolding(i, static_cast<std::uint16_t>(0x0100 * i + 7));
        DeviceRecord& d = session_links()(1);
        d = DeviceRecord{};
        d.IdSlave = 1;
        d.ModbusAddress = 1;
        if (GetParam() == Link::ModbusTcp) {
            transportSettings().modbusTcpPort = server->start();
            d.IfType = kIfModbusTcp;
            d.IpAddress = QStringLiteral("127.0.0.1");
        } else {
            // On the serial link, the program finds the server's RTU device through this
            // environment variable, and slot 1 uses COM port 1.
            qputenv("TESSALY_SERIAL_PORTS", QByteArray::fromStdString(server->startRtu()));
            d.IfType = kIfSerial;
            d.ComPort = 1;
        }
        clock.graceMs = 10000;
    }
    void TearDown() override
    {
        // The program's links are closed before the server they talk to is destroyed.
        ResetTcpSocket();
        CloseAllComPorts();
        server.reset();
        LinkTest::TearDown();
    }
    std::unique_ptr<peers::ReferenceModbusServer> server;
};

// libmodbus's client against our simulated recorder.
class LibmodbusClient : public ::testing::TestWithParam<Link> {
protected:
    void SetUp() override
    {
        if (GetParam() == Link::ModbusTcp) {
            const std::uint16_t port = sim.startModbusTcp();
            ctx = modbus_new_tcp("127.0.0.1", port);
        } else {
            path = sim.startSerial();
            ctx = modbus_new_rtu(path.c_str(), 115200, 'N', 8, 1);
        }
        ASSERT_NE(ctx, nullptr);
        ASSERT_EQ(modbus_set_slave(ctx, 1), 0);
        ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    }
    void TearDown() override
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    // The request as libmodbus put it on the link, without MODBUS TCP header or CRC.
    QByteArray lastPdu()
    {
        const auto log = sim.requests();
        if (log.empty())
            return {};
        const QByteArray f = bytesOf(log.back().frame);
        // MODBUS TCP drops the 6 bytes before the unit id, and RTU drops the 2 CRC bytes. Both
        // leave the address byte followed by the PDU.
        return GetParam() == Link::ModbusTcp ? f.mid(6) : f.left(f.size() - 2);
    }
    peers::SimulatedRecorder sim{peers::BasicRecorderMap()};
    std::string path;
    modbus_t* ctx = nullptr;
};

std::string linkParam(const ::testing::TestParamInfo<Link>& info)
{
    return linkName(info.param);
}

} // namespace

TEST_P(AgainstLibmodbusServer, ReadsAndWritesItsRegistersAndCoils)
{
    const transaction_reply reply = ReadHoldingRegisters(1, 2, 10, 1000);
    ASSERT_EQ(reply, kMbOk);
    // The byte count is 20 for 10 registers of 2 bytes. Each register follows at 3 + 2i, high byte
    // first.
    ASSERT_EQ(reply.at(2), 20);
    for (int i = 0; i < 10; ++i) {
        const int v = reply.at(3 + 2 * i) << 8 | reply.at(4 + 2 * i);
        EXPECT_EQ(v, server->holding(2 + i)) << i;
    }

    ASSERT_EQ(WriteSingleRegister(1, 5, 0xBEEF, 1000), kMbOk);
    EXPECT_EQ(server->holding(5), 0xBEEF);

    const std::uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    ASSERT_EQ(WriteMultipleRegisters(1, 30, 3, data, 6, 1000), kMbOk);
    EXPECT_EQ(server->holding(30), 0x1234);
    EXPECT_EQ(server->holding(31), 0x5678);
    EXPECT_EQ(server->holding(32), 0x9ABC);

    // Coils go least significant bit first: 0b10100011 gives 1,1,0,0,0,1,0,1 for coils 8 to 15,
    // and 0b01 gives 1,0 for coils 16 and 17.
    const std::uint8_t bits[] = {0b10100011, 0b01};
    ASSERT_EQ(WriteMultipleCoils(1, 8, 10, bits, 2, 1000), kMbOk);
    const bool expected[] = {true, true, false, false, false, true, false, true, true, false};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(server->coil(8 + i), expected[i]) << i;
    EXPECT_FALSE(server->coil(18));

    // Registers the server does not have: its exception 2 ends the attempts at once.
    EXPECT_EQ(ReadHoldingRegisters(1, 250, 10, 1000), 2);
    // Exactly one 1000 ms wait is recorded, because the exception is not retried.
    EXPECT_EQ(clock.pauses.count(1000), 1);
}

INSTANTIATE_TEST_SUITE_P(Links, AgainstLibmodbusServer, ::testing::Values(Link::Serial, Link::ModbusTcp), linkParam);

TEST_P(LibmodbusClient, IsAnsweredByTheSimulatedRecorder)
{
    std::uint16_t regs[5] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 0, 5, regs), 5) << modbus_strerror(errno);
    EXPECT_EQ(lastPdu().toHex(' '), "01 03 00 00 00 05");
    EXPECT_EQ(regs[0], 0x0305);
    EXPECT_EQ(regs[4], 0x1004);

    ASSERT_EQ(modbus_write_register(ctx, 10, 0x1234), 1) << modbus_strerror(errno);
    EXPECT_EQ(lastPdu().toHex(' '), "01 06 00 0a 12 34");
    EXPECT_EQ(sim.holding(10), 0x1234);

    const std::uint16_t values[3] = {0xAAAA, 0x0001, 0xFFFF};
    ASSERT_EQ(modbus_write_registers(ctx, 20, 3, values), 3) << modbus_strerror(errno);
    EXPECT_EQ(lastPdu().toHex(' '), "01 10 00 14 00 03 06 aa aa 00 01 ff ff");
    EXPECT_EQ(sim.holding(20), 0xAAAA);
    EXPECT_EQ(sim.holding(22), 0xFFFF);

    const std::uint8_t bits[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    ASSERT_EQ(modbus_write_bits(ctx, 4, 10, bits), 10) << modbus_strerror(errno);
    // Bits 1,0,1,1,0,0,0,0 pack as 0x0d and the last two bits as 0x03.
    EXPECT_EQ(lastPdu().toHex(' '), "01 0f 00 04 00 0a 02 0d 03");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sim.coil(static_cast<std::uint16_t>(4 + i)), bits[i] != 0) << i;

    // An injected exception reaches libmodbus as that exception.
    sim.injectFault({peers::FaultKind::Exception, 1, 4});
    EXPECT_EQ(modbus_read_registers(ctx, 0, 1, regs), -1);
    // libmodbus reports exception 4 through errno as EMBXSFAIL.
    EXPECT_EQ(errno, EMBXSFAIL);
}

INSTANTIATE_TEST_SUITE_P(Links, LibmodbusClient, ::testing::Values(Link::Serial, Link::ModbusTcp), linkParam);
