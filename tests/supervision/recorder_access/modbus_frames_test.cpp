/*
 * Unit tests of ModbusCrc16 and of Verif_trame, which checks the reply in the session's receive
 * buffer against the request in its transmit buffer and returns a status. Each test opens a
 * recorder_session and a session_scope on it before touching comm(). It writes a request with its
 * CRC through setTx and a reply as given through setRx, then compares the status for a serial or
 * MODBUS TCP device record.
 */
#include "core/Global_Connected_Devices.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace tessaly;

namespace {

std::vector<std::uint8_t> hexBytes(const char* text)
{
    const QByteArray raw = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return std::vector<std::uint8_t>(raw.begin(), raw.end());
}

std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> b)
{
    // Appends the two CRC bytes in the order ModbusCrc16 returns them: 01 03 00 00 00 01 becomes
    // 01 03 00 00 00 01 84 0A.
    const auto crc = ModbusCrc16(b);
    b.push_back(crc[0]);
    b.push_back(crc[1]);
    return b;
}

void setTx(const std::vector<std::uint8_t>& frame)
{
    // The frame must fit in TxBuffer and stay under 256 bytes, since TxLength holds eight bits.
    std::copy(frame.begin(), frame.end(), comm().TxBuffer.begin());
    comm().TxLength = static_cast<std::uint8_t>(frame.size());
}

void setRx(const std::vector<std::uint8_t>& frame)
{
    // Zero-filling first leaves no byte of an earlier, longer reply past the new RxLength.
    comm().RxBuffer.fill(0);
    std::copy(frame.begin(), frame.end(), comm().RxBuffer.begin());
    comm().RxLength = static_cast<std::int16_t>(frame.size());
}

DeviceRecord link(std::uint8_t ifType)
{
    DeviceRecord d;
    // Slave 1 matches the first byte of every request below, so replies naming slave 2 fail the
    // slave check.
    d.IdSlave = 1;
    d.IfType = ifType;
    return d;
}

struct CheckCase {
    const char* name;
    const char* request; // without CRC
    // Used as is: each case adds the CRC with withCrc, leaves it out or spoils it on purpose.
    std::vector<std::uint8_t> reply;
    ModbusStatus expected;
};

class VerifTrame : public ::testing::TestWithParam<CheckCase> {
protected:
    recorder_session s;
    // Declared after s, so the scope is built on an already constructed session and ends before
    // it.
    session_scope scope{s};
};

} // namespace

TEST(ModbusCrc16, MatchesTheStandardFrames)
{
    EXPECT_EQ(ModbusCrc16(hexBytes("01 03 00 00 00 01")), (std::array<std::uint8_t, 2>{0x84, 0x0A}));
    EXPECT_EQ(ModbusCrc16(hexBytes("01 06 00 01 00 03")), (std::array<std::uint8_t, 2>{0x98, 0x0B}));
    // An empty input gives FF FF, the CRC's starting value left untouched.
    EXPECT_EQ(ModbusCrc16({}), (std::array<std::uint8_t, 2>{0xFF, 0xFF}));
}

TEST_P(VerifTrame, ChecksTheReplyAgainstTheRequest)
{
    const CheckCase& c = GetParam();
    setTx(withCrc(hexBytes(c.request)));
    setRx(c.reply);
    EXPECT_EQ(Verif_trame(link(kIfSerial)), c.expected);
}

// The expected statuses mix named codes with the recorder's own exception code. "01 83 04" with a
// valid CRC yields 4, an exception with code 0 counts as a wrong function, and one with a bad CRC
// counts as a CRC error. Case names become test names, so each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Rtu, VerifTrame,
    ::testing::Values(
        CheckCase{"Good", "01 03 00 00 00 01", withCrc(hexBytes("01 03 02 03 05")), kMbOk},
        CheckCase{"Empty", "01 03 00 00 00 01", {}, kMbNoAnswer},
        CheckCase{"OneByte", "01 03 00 00 00 01", {0x01}, kMbNoAnswer},
        CheckCase{"BadCrc", "01 03 00 00 00 01", hexBytes("01 03 02 03 05 00 00"), kMbCrcError},
        // The exception code of a damaged frame is not believed.
        CheckCase{"ExceptionWithBadCrc", "01 03 00 00 00 01", hexBytes("01 83 02 00 00"), kMbCrcError},
        CheckCase{"Exception", "01 03 00 00 00 01", withCrc(hexBytes("01 83 04")), 4},
        CheckCase{"ExceptionOfAnotherSlave", "01 03 00 00 00 01", withCrc(hexBytes("02 83 02")), kMbWrongSlave},
        CheckCase{"ExceptionForAnotherFunction", "01 03 00 00 00 01", withCrc(hexBytes("01 90 02")), kMbWrongFunction},
        CheckCase{"ExceptionCodeZero", "01 03 00 00 00 01", withCrc(hexBytes("01 83 00")), kMbWrongFunction},
        CheckCase{"OtherSlave", "01 03 00 00 00 01", withCrc(hexBytes("02 03 02 03 05")), kMbWrongSlave},
        CheckCase{"OtherFunction", "01 03 00 00 00 01", withCrc(hexBytes("01 04 02 03 05")), kMbWrongFunction},
        // A consistent frame with more registers than asked.
        CheckCase{"MoreRegistersThanAsked", "01 03 00 00 00 01", withCrc(hexBytes("01 03 04 03 05 00 00")), kMbWrongLength},
        CheckCase{"ByteCountDisagreesWithLength", "01 03 00 00 00 02", withCrc(hexBytes("01 03 02 03 05 00 00")), kMbWrongLength},
        CheckCase{"WriteEchoed", "01 06 00 0A 56 78", withCrc(hexBytes("01 06 00 0A 56 78")), kMbOk},
        CheckCase{"WriteValueNotEchoed", "01 06 00 0A 56 78", withCrc(hexBytes("01 06 00 0A 56 79")), kMbNoEcho},
        CheckCase{"WriteTooLong", "01 06 00 0A 56 78", withCrc(hexBytes("01 06 00 0A 56 78 00")), kMbWrongLength},
        CheckCase{"MultipleOtherCount", "01 10 00 14 00 02 04 AB CD 00 07", withCrc(hexBytes("01 10 00 14 00 03")), kMbNoEcho},
        CheckCase{"MultipleEchoed", "01 10 00 14 00 02 04 AB CD 00 07", withCrc(hexBytes("01 10 00 14 00 02")), kMbOk},
        CheckCase{"CoilsEchoed", "01 0F 00 03 00 03 01 05", withCrc(hexBytes("01 0F 00 03 00 03")), kMbOk},
        CheckCase{"FileRecordRead", "01 14 0E 06 00 04 00 00 00 01 06 00 04 00 01 00 01",
                  withCrc(hexBytes("01 14 08 03 06 AA BB 03 06 CC DD")), kMbOk},
        CheckCase{"FileRecordReadShort", "01 14 0E 06 00 04 00 00 00 01 06 00 04 00 01 00 01",
                  withCrc(hexBytes("01 14 08 03 06 AA BB")), kMbWrongLength},
        // The recorders' own layout: records behind one header.
        CheckCase{"FileRecordReadPacked", "01 14 0E 06 00 04 00 00 00 01 06 00 04 00 01 00 01",
                  withCrc(hexBytes("01 14 06 05 06 AA BB CC DD")), kMbOk},
        CheckCase{"FileRecordWriteEchoed", "01 15 09 06 00 07 00 02 00 01 01 02",
                  withCrc(hexBytes("01 15 09 06 00 07 00 02 00 01 01 02")), kMbOk},
        CheckCase{"FileRecordWriteCut", "01 15 09 06 00 07 00 02 00 01 01 02", withCrc(hexBytes("01 15 02 06 00")),
                  kMbWrongLength}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST(VerifTrameTcp, CountsTheMissingCrcAndKeepsThatLength)
{
    recorder_session s;
    session_scope scope(s);
    setTx(withCrc(hexBytes("01 03 00 00 00 01")));
    setRx(hexBytes("01 03 02 03 05"));
    comm().RxHeaderMismatch = false;
    // Over MODBUS TCP the reply carries no CRC, so the five-byte reply passes and RxLength becomes
    // 7, the length with the two CRC bytes counted.
    EXPECT_EQ(Verif_trame(link(kIfModbusTcp)), kMbOk);
    EXPECT_EQ(comm().RxLength, 7);

    // A header whose length disagrees with the PDU.
    setRx(hexBytes("01 03 02 03 05"));
    // The flag stands for a transport header whose length disagrees with the PDU. Set by hand
    // here, it alone turns the same reply into kMbWrongLength.
    comm().RxHeaderMismatch = true;
    EXPECT_EQ(Verif_trame(link(kIfModbusTcp)), kMbWrongLength);
    comm().RxHeaderMismatch = false;
}
