#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A simulated recorder for tests and benchmarks: answers MODBUS requests from
// a register image on a pseudo-terminal (RTU), on TCP as RTU frames (the
// Ethernet-to-serial converter) and on MODBUS TCP, on a thread of its own so
// that the client's waits are real. Every failure a link can have is
// injectable, and every request received is logged.
//
// A recorder model is a RegisterMap: initial holding registers plus hooks for
// the registers and file records that behave rather than store. On the RTU
// links only frames for its slave address (or 0, not answered) are carried
// out; on MODBUS TCP any unit identifier is, and echoed.
namespace tessaly::peers {

using Bytes = std::vector<std::uint8_t>;

// MODBUS RTU CRC-16, low byte first (written here independently of the program's).
std::array<std::uint8_t, 2> Crc16(const std::uint8_t* data, std::size_t n);
// The bytes followed by their CRC.
Bytes WithCrc(Bytes frame);
// Length of the RTU request at the front of in, by its function code: 0 not
// known yet, -1 a function the simulator does not frame.
long rtuRequestLength(const Bytes& in);

// The recorder's memory. Hooks receive it; they run on the simulator's thread.
struct RegisterImage {
    std::vector<std::uint16_t> holding = std::vector<std::uint16_t>(65536, 0);
    std::vector<bool> coils = std::vector<bool>(65536, false);
};

struct RegisterMap {
    std::string model;
    std::map<std::uint16_t, std::uint16_t> holding;
    // Before a function-3 read of count registers from start (to refresh live values).
    std::function<void(RegisterImage&, std::uint16_t start, std::uint16_t count)> onRead;
    // After a write (function 6 or 16) of count registers from start.
    std::function<void(RegisterImage&, std::uint16_t start, std::uint16_t count)> onWrite;
    // Whole requests: when it gives a reply PDU, that is the answer and the
    // generic handling is skipped (models whose registers are addressed by block).
    std::function<std::optional<Bytes>(RegisterImage&, const Bytes& pdu)> execute;
    // Function 20: 2 x length bytes of the record, or nothing for an illegal address.
    std::function<std::optional<Bytes>(RegisterImage&, std::uint16_t file, std::uint16_t record, std::uint16_t length)> readFileRecord;
    // Function 21: false for an illegal address.
    std::function<bool(RegisterImage&, std::uint16_t file, std::uint16_t record, const Bytes& data)> writeFileRecord;
};

enum class Link { Serial, RtuOverTcp, ModbusTcp };

enum class FaultKind {
    NoReply,            // the request is carried out, no reply comes
    LateReply,          // the reply comes delayMs after the request
    BadCrc,             // the reply's CRC is wrong (RTU links)
    WrongSlave,         // the reply carries another slave address (unit identifier on MODBUS TCP)
    WrongFunction,      // the reply carries another function code (framed like the right one)
    WrongLength,        // the reply carries two data bytes more than asked, consistently framed
    Exception,          // an exception reply with exceptionCode
    ShortFrame,         // only the first part of the reply comes
    DropConnection,     // no reply; a TCP connection is closed (serial: as NoReply)
    WrongTransactionId, // MODBUS TCP: the reply carries another transaction identifier
};

struct Fault {
    FaultKind kind = FaultKind::NoReply;
    // Number of requests it applies to, in order; -1 for every request from now on.
    int times = 1;
    std::uint8_t exceptionCode = 4;
    int delayMs = 300;
};

struct ReceivedRequest {
    Link link = Link::Serial;
    // 0 on the serial line; 1, 2 ... for the TCP connections in the order they were accepted.
    int connection = 0;
    // The bytes as received: RTU frame with its CRC, or MODBUS TCP header and PDU.
    Bytes frame;
};

class SimulatedRecorder {
public:
    explicit SimulatedRecorder(const RegisterMap& map, std::uint8_t slaveAddress = 1);
    ~SimulatedRecorder();
    SimulatedRecorder(const SimulatedRecorder&) = delete;
    SimulatedRecorder& operator=(const SimulatedRecorder&) = delete;

    // Opens a pseudo-terminal and returns the path of its serial side.
    std::string startSerial();
    // Listens on 127.0.0.1 (on the port given, or one the system chooses)
    // and returns the port. An RTU-over-TCP recorder (behind a converter) may
    // listen on another loopback address (127.x.y.z, first octet most
    // significant), as converters of a network each have their own.
    std::uint16_t startRtuOverTcp(std::uint16_t port = 0, std::uint32_t address = 0x7F000001);
    std::uint16_t startModbusTcp(std::uint16_t port = 0);
    void stop();

    void injectFault(const Fault& fault);
    // From the next request on, the recorder is gone as an unplugged device
    // is: the request is not answered, the serial line hangs up and every
    // connection closes at its first request. Safe to call from a hook.
    void unplug();
    void clearFaults();

    std::vector<ReceivedRequest> requests() const;
    void clearRequests();
    // Waits (real time) until n requests have been received.
    bool waitForRequests(std::size_t n, int timeoutMs) const;
    int connectionsAccepted() const;
    // Answers one RTU frame at once, without a link (an in-memory port's far
    // end): the reply bytes, faults applied (a late reply comes at once),
    // nothing when no reply would come. Logged as a serial request.
    Bytes answer(const Bytes& frame);
    // True while a request is being received or a reply waits to leave.
    bool busy() const;
    // Milliseconds (real time) since a reply last left on a link; very large
    // when none has.
    long long quietMs() const;

    std::uint16_t holding(std::uint16_t reg) const;
    void setHolding(std::uint16_t reg, std::uint16_t value);
    bool coil(std::uint16_t index) const;
    std::uint8_t slaveAddress() const;

private:
    struct impl;
    std::unique_ptr<impl> d;
};

} // namespace tessaly::peers
