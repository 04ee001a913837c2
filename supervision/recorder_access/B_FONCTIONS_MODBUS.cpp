#include "recorder_access/B_FONCTIONS_MODBUS.h"

#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "platform/clock.h"
#include "recorder_access/A_ETAGE_COMM.h"

#include <QtGlobal>
#include <algorithm>
#include <initializer_list>

namespace tessaly {

namespace {

std::uint8_t hi(unsigned v)
{
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

std::uint8_t lo(unsigned v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

// Appends the CRC to the first n bytes of TxBuffer and sets TxLength.
void finishFrame(int n)
{
    auto& c = comm();
    const auto crc = ModbusCrc16(std::span<const std::uint8_t>(c.TxBuffer.data(), static_cast<std::size_t>(n)));
    c.TxBuffer[static_cast<std::size_t>(n)] = crc[0];
    c.TxBuffer[static_cast<std::size_t>(n) + 1] = crc[1];
    c.TxLength = static_cast<std::uint8_t>(n + 2);
}

// A request that cannot be built (too long for the buffer, data missing) is refused before anything is sent.
transaction_reply refuse()
{
    WriteLog(QStringLiteral("Erreur Communication trame refusée"), 0);
    return {kMbLinkUnusable, {}};
}

// Jobs never run inside one another, so a request made while a transaction
// waits can only come from code that broke that rule: it gets 68 and the
// buffers of the transaction under way are left alone.
transaction_reply nested()
{
    qCritical("recorder request inside a running transaction: refused");
    return {kMbLinkUnusable, {}};
}

void pause(qint64 ms)
{
    WaitInExchange({}, platform::app_clock().deadline_in(ms));
}

// Builds the slave address, head, data and CRC in TxBuffer and runs the
// transaction: the one place a request frame is built.
transaction_reply request(std::uint8_t idSlave, std::initializer_list<std::uint8_t> head, std::span<const std::uint8_t> data,
                     std::int16_t timeoutMs)
{
    if (comm().InTransaction)
        return nested();
    if (1 + head.size() + data.size() + 2 > static_cast<std::size_t>(kFrameBufferSize))
        return refuse();
    auto& tx = comm().TxBuffer;
    std::size_t n = 0;
    tx[n++] = FindDevice(session_links(), idSlave).ModbusAddress;
    for (std::uint8_t b : head)
        tx[n++] = b;
    for (std::uint8_t b : data)
        tx[n++] = b;
    finishFrame(static_cast<int>(n));
    return ModbusTransaction(timeoutMs, idSlave);
}

transaction_reply writeMultiple(std::uint8_t function, std::uint8_t idSlave, std::uint16_t start, std::uint16_t count,
                           std::span<const std::uint8_t> data, std::uint8_t byteCount, std::int16_t timeoutMs)
{
    if (byteCount > kMaxWriteBytes || data.size() < byteCount)
        return refuse();
    return request(idSlave, {function, hi(start), lo(start), hi(count), lo(count), byteCount}, data.first(byteCount),
                   timeoutMs);
}

} // namespace

std::int16_t& FirmwareVersion()
{
    return comm().FirmwareVersion;
}

std::array<std::uint8_t, 2> ModbusCrc16(std::span<const std::uint8_t> bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return {lo(crc), hi(crc)};
}

ModbusStatus Verif_trame(const DeviceRecord& device)
{
    auto& c = comm();
    const auto& rx = c.RxBuffer;
    const auto& tx = c.TxBuffer;
    if (c.RxLength < 2 || c.RxLength > kFrameBufferSize)
        return kMbNoAnswer;
    const bool tcp = device.IfType == kIfModbusTcp;
    if (tcp) {
        // The length rules below count a CRC, which MODBUS TCP does not carry.
        c.RxLength = static_cast<std::int16_t>(c.RxLength + 2);
    } else {
        // Nothing of a reply is believed before its CRC is: not even an exception code.
        const auto crc = ModbusCrc16(std::span<const std::uint8_t>(rx.data(), static_cast<std::size_t>(c.RxLength - 2)));
        if (crc[0] != rx[static_cast<std::size_t>(c.RxLength - 2)] || crc[1] != rx[static_cast<std::size_t>(c.RxLength - 1)])
            return kMbCrcError;
    }
    if (rx[0] != tx[0])
        return kMbWrongSlave;
    if (rx[1] & 0x80) {
        // An exception for another function, or the meaningless code 0, is no answer to this request.
        if ((rx[1] & 0x7F) != tx[1] || rx[2] == 0)
            return kMbWrongFunction;
        return rx[2];
    }
    if (rx[1] != tx[1])
        return kMbWrongFunction;

    const int len = c.RxLength;
    const int function = rx[1];
    const auto u16 = [&](int i) { return static_cast<int>(tx[static_cast<std::size_t>(i)]) << 8 | tx[static_cast<std::size_t>(i + 1)]; };
    bool lengthOk = !(tcp && c.RxHeaderMismatch);
    switch (function) {
    case 3: {
        // Exactly the registers asked for.
        const int bytes = 2 * u16(4);
        lengthOk = lengthOk && rx[2] == bytes && len == bytes + 5;
        break;
    }
    case 6:
    case 15:
    case 16:
        lengthOk = lengthOk && len == 8;
        break;
    case 20:
        // Recorders lay out their record answers their own way (several
        // records behind one header; a length-0 event request brings its
        // record): the byte count must only match what arrived.
        lengthOk = lengthOk && len == rx[2] + 5;
        break;
    case 21:
        // The reply echoes the request.
        lengthOk = lengthOk && rx[2] == tx[2] && len == c.TxLength;
        break;
    default:
        lengthOk = false;
        break;
    }
    if (!lengthOk)
        return kMbWrongLength;

    ModbusStatus result = kMbOk;
    if (function == 6) {
        for (int i = 2; i <= c.TxLength - 3; ++i) {
            if (rx[static_cast<std::size_t>(i)] != tx[static_cast<std::size_t>(i)])
                result = kMbNoEcho;
        }
    } else if (function == 15 || function == 16) {
        for (int i = 2; i <= 5; ++i) {
            if (rx[static_cast<std::size_t>(i)] != tx[static_cast<std::size_t>(i)])
                return kMbNoEcho;
        }
    }
    return result;
}

int ModbusAttempts()
{
    return comm().SingleAttempt ? 1 : kModbusAttempts;
}

transaction_reply ModbusTransaction(std::int16_t timeoutMs, std::uint8_t idSlave)
{
    if (comm().InTransaction)
        return nested();
    ModbusStatus result = kMbNoAnswer;
    const DeviceRecord link = FindDevice(session_links(), idSlave);
    if ((link.IfType == kIfSerial && link.ComPort == 0)
        || ((link.IfType == kIfRtuOverTcp || link.IfType == kIfModbusTcp) && link.IpAddress.trimmed().isEmpty()))
        return {kMbLinkUnusable, {}};

    auto& c = comm();
    struct Running {
        comm_data& c;
        explicit Running(comm_data& d) : c(d) { c.InTransaction = true; }
        ~Running() { c.InTransaction = false; }
    } running(c);
    const int attempts = ModbusAttempts();
    // The code of the last attempt's reply when it was an exception that
    // failed a check (its CRC spoilt on the line, another function named):
    // not believed on its attempt, which is retried, but when the recorder
    // answers so to the last attempt, its code is the answer.
    ModbusStatus exceptionUnchecked = 0;
    for (int attempt = 1; attempt <= attempts && result != kMbOk && result != 2; ++attempt) {
        SetStatusText(2, QStringLiteral("Comm"));
        // A check never reads what an earlier attempt received.
        c.RxBuffer.fill(0);
        c.RxLength = 0;
        const std::uint8_t sent = SendFrame(link, static_cast<std::uint8_t>(attempt));
        SetStatusText(2, ResText(2606));
        if (sent != kCommOk)
            return {sent, {}};
        ReceiveFrame(timeoutMs, link);
        result = Verif_trame(link);
        const auto& rx = c.RxBuffer;
        exceptionUnchecked = (result == kMbCrcError || result == kMbWrongFunction) && c.RxLength >= 3
                && rx[0] == c.TxBuffer[0] && (rx[1] & 0x80) != 0 && rx[2] != 0
            ? rx[2]
            : 0;
        if (result != kMbOk) {
            WriteLog(QStringLiteral("Erreur Communication Verif_trame : %1").arg(result), 0);
            pause(1000);
            if (result == kMbWrongSlave)
                pause(5000);
        }
    }
    if (exceptionUnchecked != 0) {
        WriteLog(QStringLiteral("Réponse d'exception %1 retenue après les essais").arg(exceptionUnchecked), 0);
        result = exceptionUnchecked;
    }
    SetStatusText(2, ResText(2605));
    transaction_reply reply{result, {}};
    // A reply that passed the checks is handed back whole.
    if (result == kMbOk && c.RxLength > 0)
        reply.frame.assign(c.RxBuffer.begin(), c.RxBuffer.begin() + std::min<int>(c.RxLength, kFrameBufferSize));
    return reply;
}

transaction_reply ReadHoldingRegisters(std::uint8_t idSlave, std::uint16_t start, std::uint16_t count, std::int16_t timeoutMs)
{
    return request(idSlave, {3, hi(start), lo(start), hi(count), lo(count)}, {}, timeoutMs);
}

transaction_reply WriteMultipleRegisters(std::uint8_t idSlave, std::uint16_t start, std::uint16_t count,
                                    std::span<const std::uint8_t> data, std::uint8_t byteCount, std::int16_t timeoutMs)
{
    return writeMultiple(16, idSlave, start, count, data, byteCount, timeoutMs);
}

transaction_reply WriteSingleRegister(std::uint8_t idSlave, std::uint16_t reg, std::int32_t value, std::int16_t timeoutMs)
{
    const auto v = static_cast<std::uint32_t>(value);
    return request(idSlave, {6, hi(reg), lo(reg), hi(v), lo(v)}, {}, timeoutMs);
}

transaction_reply WriteMultipleCoils(std::uint8_t idSlave, std::uint16_t start, std::uint16_t count,
                                std::span<const std::uint8_t> data, std::uint8_t byteCount, std::int16_t timeoutMs)
{
    return writeMultiple(15, idSlave, start, count, data, byteCount, timeoutMs);
}

transaction_reply ReadFileRecord(std::uint8_t idSlave, std::span<const std::uint16_t> files, std::span<const std::uint16_t> records,
                            std::uint8_t recordLength, std::int16_t timeoutMs, std::int16_t subRequests)
{
    if (subRequests < 1 || subRequests > kMaxFileSubRequests || files.size() < static_cast<std::size_t>(subRequests)
        || records.size() < static_cast<std::size_t>(subRequests))
        return refuse();
    std::array<std::uint8_t, 7 * kMaxFileSubRequests> subs{};
    std::size_t p = 0;
    for (int i = 0; i < subRequests; ++i) {
        const auto k = static_cast<std::size_t>(i);
        subs[p++] = 6;
        subs[p++] = hi(files[k]);
        subs[p++] = lo(files[k]);
        subs[p++] = hi(records[k]);
        subs[p++] = lo(records[k]);
        subs[p++] = 0;
        subs[p++] = recordLength;
    }
    return request(idSlave, {20, static_cast<std::uint8_t>(p)}, std::span<const std::uint8_t>(subs.data(), p), timeoutMs);
}

transaction_reply WriteFileRecord(std::uint8_t idSlave, std::uint16_t file, std::uint16_t record,
                             std::span<const std::uint8_t> data, std::uint8_t byteCount, std::int16_t timeoutMs)
{
    if (byteCount > kMaxFileWriteBytes || data.size() < byteCount)
        return refuse();
    return request(idSlave,
                   {21, static_cast<std::uint8_t>(byteCount + 7), 6, hi(file), lo(file), hi(record), lo(record),
                    hi(byteCount / 2u), lo(byteCount / 2u)},
                   data.first(byteCount), timeoutMs);
}

ModbusStatus ReadFirmwareVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& versionNumber)
{
    const transaction_reply reply = ReadHoldingRegisters(idSlave, 0, 1, 1000);
    if (!reply.ok())
        return reply.status;
    const int h = reply.at(3);
    const int l = reply.at(4);
    versionText = QStringLiteral("V %1.%2").arg(h).arg(l);
    versionNumber = static_cast<std::int16_t>(h * 256 + l);
    FirmwareVersion() = versionNumber;
    return kMbOk;
}

} // namespace tessaly
