#pragma once
#include "core/Global_Connected_Devices.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// MODBUS requests: builds one frame in the session's TxBuffer, runs the
// transaction (up to five attempts over the transport), checks the reply in
// RxBuffer and returns it. Request modules decode the returned reply: the data
// of a function-3 reply start at its byte 3.
namespace tessaly {

// 0 success; another value is a slave's exception code or one of these.
using ModbusStatus = std::uint8_t;
constexpr ModbusStatus kMbOk = 0;
constexpr ModbusStatus kMbCrcError = 10;
constexpr ModbusStatus kMbWrongSlave = 11;
constexpr ModbusStatus kMbWrongFunction = 12;
constexpr ModbusStatus kMbWrongLength = 13;
constexpr ModbusStatus kMbNoEcho = 14;
constexpr ModbusStatus kMbNoAnswer = 15;
constexpr ModbusStatus kMbLinkUnusable = 68;

constexpr int kModbusAttempts = 5;
// The attempts a request gets: kModbusAttempts, or one while the session's
// SingleAttempt is set.
int ModbusAttempts();
// Largest data of functions 15 and 16, of function 21, and most sub-requests of function 20.
constexpr int kMaxWriteBytes = 152;
constexpr int kMaxFileWriteBytes = 149;
constexpr int kMaxFileSubRequests = 22;

// The reply of one transaction: its status and the frame that passed the
// checks (slave address, function, data; the RTU CRC, or two zero bytes on
// MODBUS TCP, at the end). Empty unless the status is 0.
// Converts to its status, so a caller that needs no data reads it as one.
struct transaction_reply {
    ModbusStatus status = kMbNoAnswer;
    std::vector<std::uint8_t> frame;

    bool ok() const { return status == kMbOk; }
    // Byte i of the frame, 0 outside it.
    std::uint8_t at(int i) const
    {
        return (i >= 0 && static_cast<std::size_t>(i) < frame.size()) ? frame[static_cast<std::size_t>(i)] : 0;
    }
    int size() const { return static_cast<int>(frame.size()); }
    operator ModbusStatus() const { return status; }
};

// The firmware version of the recorder last read by ReadFirmwareVersion in
// the current session.
std::int16_t& FirmwareVersion();

// MODBUS RTU CRC-16, low byte first.
std::array<std::uint8_t, 2> ModbusCrc16(std::span<const std::uint8_t> bytes);

[[nodiscard]] ModbusStatus Verif_trame(const DeviceRecord& device);
transaction_reply ModbusTransaction(std::int16_t timeoutMs, std::uint8_t idSlave);

transaction_reply ReadHoldingRegisters(std::uint8_t idSlave, std::uint16_t start, std::uint16_t count, std::int16_t timeoutMs);
transaction_reply WriteMultipleRegisters(std::uint8_t idSlave, std::uint16_t start, std::uint16_t count,
                                    std::span<const std::uint8_t> data, std::uint8_t byteCount, std::int16_t timeoutMs);
transaction_reply WriteSingleRegister(std::uint8_t idSlave, std::uint16_t reg, std::int32_t value, std::int16_t timeoutMs);
transaction_reply WriteMultipleCoils(std::uint8_t idSlave, std::uint16_t start, std::uint16_t count,
                                std::span<const std::uint8_t> data, std::uint8_t byteCount, std::int16_t timeoutMs);
// k sub-requests, each reading recordLength registers of files[i], record records[i].
transaction_reply ReadFileRecord(std::uint8_t idSlave, std::span<const std::uint16_t> files, std::span<const std::uint16_t> records,
                            std::uint8_t recordLength, std::int16_t timeoutMs, std::int16_t subRequests);
transaction_reply WriteFileRecord(std::uint8_t idSlave, std::uint16_t file, std::uint16_t record,
                             std::span<const std::uint8_t> data, std::uint8_t byteCount, std::int16_t timeoutMs);

// Reads register 0: version text "V h.l" and number h * 256 + l.
[[nodiscard]] ModbusStatus ReadFirmwareVersion(std::uint8_t idSlave, QString& versionText, std::int16_t& versionNumber);

} // namespace tessaly
