// Fuzzing entry over the MODBUS reply checks and the radio-capable family's request
// decoders: the replies of a recorder come from the input, through an in-memory
// serial link (no socket, no thread, no real wait).
//
// Input: one plan byte (its low three bits: which requests; the others: the firmware
// and the channel count), then one chunk per reply:
// a mode byte, a length byte and that many bytes. Mode 0: the bytes are the whole
// reply; 1: the request's address and function, the bytes and a right CRC; 2: the
// bytes and a right CRC; 3: no reply. When the chunks run out, nothing answers.
#include "modbus_fuzz.h"
#include "scratch_file.h"

#include "core/Global_Connected_Devices.h"
#include "program_state/global_data.h"
#include "platform/clock.h"
#include "recorder_access/A_ETAGE_COMM.h"
#include "recorder_access/B_FONCTIONS_MODBUS.h"
#include "recorder_access/REQ_PELION.h"
#include "recorder_access/comm_controls.h"
#include "recorder_access/recorder_session.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tabulon::fuzz {

namespace {

using namespace tessaly;

constexpr std::array<std::int16_t, 5> kFirmwares{0x0500, 0x0600, 0x0700, 0x0702, 0x0800};

// A reply was given: its frame must be whole and its status one of the table's.
void checkReply(const transaction_reply& r)
{
    if (r.ok() && r.size() < 4)
        __builtin_trap();
    if (!r.ok() && !r.frame.empty())
        __builtin_trap();
}

void runRequests(std::uint8_t plan)
{
    constexpr std::uint8_t id = 1;
    switch (plan & 7) {
    case 0: {
        LoggerRecord record;
        record.IdSlave = id;
        std::uint8_t idOut = 0;
        pelion_tables tables;
        (void)ReadPelionConfig(record, idOut, tables);
        if (record.NbVoies > kMaxChannels)
            __builtin_trap();
        break;
    }
    case 1: {
        std::vector<MeasureRecord> out(10);
        const auto channels = static_cast<std::uint8_t>(1 + (plan >> 3) % 16);
        (void)REQ_PELION::ReadMeasureBlock(id, out, 3, channels, static_cast<std::int16_t>(1 + (plan >> 3) % 10));
        MeasureRecord one;
        (void)REQ_PELION::ReadMeasureRecord(id, one, 0, channels);
        break;
    }
    case 2: {
        for (std::int32_t i = 0; i < 3; ++i) {
            EventRecord event;
            (void)REQ_PELION::ReadEventRecord(id, event, i);
            UsageLogRecord line;
            (void)REQ_PELION::ReadUsageLogRecord(id, line, i);
        }
        break;
    }
    case 3: {
        float f = 0;
        std::uint8_t b = 0, module = 1, channel = 1;
        std::int16_t n = 0;
        std::int32_t identifier = 0;
        bool flag = false;
        QString text;
        double date = 0;
        (void)REQ_PELION::ReadClock(id, date, b);
        (void)REQ_PELION::ReadMeasureCount(id, f);
        (void)REQ_PELION::ReadEventCount(id, n);
        (void)REQ_PELION::ReadUsageLogCount(id, n);
        (void)REQ_PELION::ReadChannelValue(id, f, channel);
        (void)REQ_PELION::ReadChannelState(id, b, channel);
        (void)REQ_PELION::ReadSensorBattery(id, f, module);
        (void)REQ_PELION::ReadSensorVersion(id, text, 1);
        (void)REQ_PELION::ReadSensorSignal(id, f, 1, b);
        (void)REQ_PELION::ReadSensorIdentifier(id, identifier, 1);
        (void)REQ_PELION::ReadGatewayPanId(id, text, 1);
        (void)REQ_PELION::ReadGatewayExtPanId(id, text, 1);
        (void)REQ_PELION::ReadGatewayVersion(id, text, 1);
        RfRepeater repeater;
        (void)REQ_PELION::ReadRepeaterRecord(id, repeater, 1, 1);
        (void)REQ_PELION::ReadChannelSourceId(id, identifier, 1);
        (void)REQ_PELION::ReadSlaveEnabled(id, flag, 1);
        break;
    }
    case 4: {
        std::int16_t n = 0;
        one_based_vector<UsageLogRecord> lines(8);
        (void)ReadPelionUsageLog(id, n, false, lines);
        if (n < 0 || n > 8)
            __builtin_trap();
        break;
    }
    default: {
        const std::array<std::uint16_t, 3> files{1, 2, 3};
        const std::array<std::uint16_t, 3> records{0, 7, 9};
        checkReply(ReadHoldingRegisters(id, 12, 1 + (plan >> 3) % 125, 100));
        checkReply(ReadFileRecord(id, files, records, 7, 100, 3));
        const std::array<std::uint8_t, 4> data{1, 2, 3, 4};
        checkReply(WriteMultipleRegisters(id, 40, 2, data, 4, 100));
        checkReply(WriteSingleRegister(id, 33, 0x1234, 100));
        checkReply(WriteMultipleCoils(id, 5, 9, std::span(data).first(2), 2, 100));
        checkReply(WriteFileRecord(id, 200, 1, data, 4, 100));
        QString version;
        std::int16_t number = 0;
        (void)ReadFirmwareVersion(id, version, number);
        break;
    }
    }
}

} // namespace

void RunModbusPlan(std::uint8_t plan, const std::function<QByteArray(const QByteArray&)>& farEnd)
{
    using namespace tessaly;
    static platform::manual_clock clock;
    clock.set_real_grace_ms(0);
    static const QString root = [] {
        const QString r = QString::fromStdString(ScratchFolder()) + QStringLiteral("/modbus_root");
        QDir().mkpath(r);
        return r;
    }();
    qputenv("TESSALY_ROOT", QFile::encodeName(root));
    qputenv("TESSALY_SERIAL_PORTS", "");  // no scan of the machine's serial devices
    platform::set_app_clock(&clock);

    {
        recorder_session session;
        session_scope scope(session);
        in_memory_port port(farEnd);
        InitComm();
        InstallCommControls(&port, nullptr, nullptr);
        DeviceRecord& d = session_links()(1);
        d.IdSlave = 1;
        d.ModbusAddress = 1;
        d.IfType = kIfSerial;
        d.ComPort = 1;
        d.VersionNumber = kFirmwares[(plan >> 3) % kFirmwares.size()];
        REQ_PELION::ClearLinkFirmwareVersions();

        runRequests(plan);

        REQ_PELION::ClearLinkFirmwareVersions();
        CloseAllComPorts();
        InstallCommControls(nullptr, nullptr, nullptr);
    }
    QDir(root + QStringLiteral("/logs")).removeRecursively();
    platform::set_app_clock(nullptr);
    qunsetenv("TESSALY_SERIAL_PORTS");
    qunsetenv("TESSALY_ROOT");
}

} // namespace tabulon::fuzz

extern "C" int ModbusFuzzOne(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t pos = 1;
    const auto farEnd = [&](const QByteArray& request) -> QByteArray {
        if (pos + 2 > size)
            return {};
        const std::uint8_t mode = data[pos] % 4;
        const std::size_t n = std::min<std::size_t>(data[pos + 1], size - pos - 2);
        const auto* bytes = reinterpret_cast<const char*>(data + pos + 2);
        pos += 2 + n;
        QByteArray reply;
        if (mode == 3)
            return reply;
        if (mode == 1)
            reply = request.left(2);
        reply.append(bytes, static_cast<qsizetype>(n));
        if (mode != 0) {
            const auto crc = tessaly::ModbusCrc16(
                std::span(reinterpret_cast<const std::uint8_t*>(reply.constData()), static_cast<std::size_t>(reply.size())));
            reply.append(static_cast<char>(crc[0]));
            reply.append(static_cast<char>(crc[1]));
        }
        return reply;
    };
    tabulon::fuzz::RunModbusPlan(data[0], farEnd);
    return 0;
}
