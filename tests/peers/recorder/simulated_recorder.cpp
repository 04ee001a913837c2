/*
 * Simulates a MODBUS slave for tests. It holds a register and coil image and serves it over a
 * pseudo-terminal serial line, over RTU frames on TCP, or over MODBUS TCP, and queued faults can
 * spoil its replies. One background thread, run, polls a wake pipe, the listeners and the
 * connections, keeping a single mutex except while polling. Bytes collect per connection,
 * extractFrames cuts them into requests, and handleFrame logs each one, carries it out on the
 * image through execute and queues the framed reply with a due time for run's next pass. Public
 * methods take the same mutex and call wake() so the thread re-polls, and answer() runs the
 * handleFrame path synchronously with no socket.
 */
#include "simulated_recorder.h"

#include "raw_pty.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <fcntl.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tessaly::peers {

// The MODBUS CRC-16 (initial value 0xFFFF, reflected polynomial 0xA001), returned low byte first
// as RTU frames carry it: 01 03 00 00 00 01 gives 84 0A.
std::array<std::uint8_t, 2> Crc16(const std::uint8_t* data, std::size_t n)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) {
            const bool carry = crc & 1u;
            crc >>= 1;
            if (carry)
                crc ^= 0xA001;
        }
    }
    return {static_cast<std::uint8_t>(crc & 0xFF), static_cast<std::uint8_t>(crc >> 8)};
}

Bytes WithCrc(Bytes frame)
{
    const auto crc = Crc16(frame.data(), frame.size());
    frame.push_back(crc[0]);
    frame.push_back(crc[1]);
    return frame;
}

namespace {

using clock_source = std::chrono::steady_clock;

// Silence that ends an RTU frame of a function the simulator does not know.
constexpr auto kSilence = std::chrono::milliseconds(20);
// A connection's unframed input above this many bytes is thrown away whole by the read loop in
// run.
constexpr std::size_t kMaxInput = 4096;

// Big-endian 16-bit read of bytes i and i + 1; callers check the length first.
std::uint16_t be16(const Bytes& b, std::size_t i)
{
    return static_cast<std::uint16_t>(b[i] << 8 | b[i + 1]);
}

void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Function 3 with code 2 gives {0x83, 0x02}.
Bytes exceptionPdu(std::uint8_t function, std::uint8_t code)
{
    return {static_cast<std::uint8_t>(function | 0x80), code};
}

// Loops over partial writes. EINTR retries at once, EAGAIN waits up to 100 ms for room and
// retries, and any other error drops the rest of the data without a report.
void writeAll(int fd, const Bytes& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Only 127.x.x.x addresses pass. A port of 0 binds a free port, and the port actually bound is
// written back through port.
int listenLoopback(std::uint16_t& port, std::uint32_t address)
{
    if ((address >> 24) != 127)
        throw std::runtime_error("a simulated recorder listens on loopback only");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    // SO_REUSEADDR lets a test bind a fixed port again while an earlier socket on it is still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen on loopback");
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

} // namespace

// Gives the total length of an RTU request frame, address and CRC included, from its first bytes.
// It returns 0 while too few bytes have arrived to tell and -1 for a function it cannot size.
// Function 16 writing two registers has byte count 4 at index 6, so 9 + 4 = 13 bytes; functions 20
// and 21 carry their byte count at index 2.
long rtuRequestLength(const Bytes& in)
{
    if (in.size() < 2)
        return 0;
    switch (in[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return 8;
    case 15:
    case 16:
        return in.size() < 7 ? 0 : 9 + in[6];
    case 20:
    case 21:
        return in.size() < 3 ? 0 : 5 + in[2];
    default:
        return -1;
    }
}

struct SimulatedRecorder::impl {
    // One byte stream: a TCP connection, or the serial pseudo-terminal's master side with id 0. in
    // holds bytes not yet cut into frames, lastByte feeds the silence rule for unknown functions,
    // and closing makes run close the stream on its next pass.
    struct Conn {
        int fd = -1;
        Link link = Link::Serial;
        int id = 0;
        Bytes in;
        clock_source::time_point lastByte{};
        bool closing = false;
    };
    struct Listener {
        int fd = -1;
        Link link = Link::ModbusTcp;
    };
    // A framed reply waiting in outs until due. run writes it to the connection with connId if
    // that connection still exists.
    struct Out {
        int connId = 0;
        Bytes data;
        clock_source::time_point due;
        bool closeAfter = false;
    };

    RegisterMap map;
    std::uint8_t slave = 1;

    // Guards every member below except unplugged and thread. run holds it at all times except
    // while polling.
    mutable std::mutex mutex;
    // Notified on each append to log; waitForRequests waits on it.
    mutable std::condition_variable logged;
    RegisterImage image;
    std::deque<Fault> faults;
    std::vector<ReceivedRequest> log;
    std::vector<Conn> conns;
    std::vector<Listener> listeners;
    std::vector<Out> outs;
    // When a reply last left (or was dropped with its connection).
    std::optional<clock_source::time_point> lastWrite;
    int ptySlaveFd = -1;
    // TCP connections count from 1, the serial line uses 0 and answer() uses -1, so each reply in
    // outs matches only its own stream.
    int nextConnId = 1;
    int accepted = 0;

    // A self-pipe: a byte written to wakeWrite makes run's poll return, so run rebuilds its
    // descriptor list and recomputes its timeout.
    int wakeRead = -1;
    int wakeWrite = -1;
    bool stopping = false;
    // Set by unplug(), also from a hook (which runs under the mutex).
    std::atomic<bool> unplugged{false};
    std::thread thread;

    ~impl() { shutdown(); }

    // The pipe is non-blocking, so a byte written to a full pipe is lost, but the unread bytes
    // already in it still wake poll.
    void wake() const
    {
        if (wakeWrite >= 0) {
            const char c = 1;
            [[maybe_unused]] const auto n = ::write(wakeWrite, &c, 1);
        }
    }

    // Called under the mutex. The pipe and thread are made once, and the new thread's run() waits
    // on the mutex until the caller lets go.
    void ensureThread()
    {
        if (thread.joinable())
            return;
        int p[2];
        if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("pipe");
        wakeRead = p[0];
        wakeWrite = p[1];
        thread = std::thread([this] { run(); });
    }

    // Listens on 127.0.0.1 for connections of that link; returns the port.
    std::uint16_t startListener(Link kind, std::uint16_t port, std::uint32_t address)
    {
        // The socket is set up outside the lock, so a bind failure throws before anything shared
        // changes.
        const int fd = listenLoopback(port, address);
        {
            std::lock_guard lock(mutex);
            listeners.push_back({fd, kind});
            ensureThread();
        }
        wake();
        return port;
    }

    // stopping is set under the lock, and the thread is woken and joined before descriptors are
    // closed, so run never polls a closed descriptor. A second call finds nothing left to close.
    void shutdown()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake();
        if (thread.joinable())
            thread.join();
        std::lock_guard lock(mutex);
        for (auto& c : conns)
            ::close(c.fd);
        conns.clear();
        for (auto& l : listeners)
            ::close(l.fd);
        listeners.clear();
        outs.clear();
        if (ptySlaveFd >= 0)
            ::close(ptySlaveFd);
        ptySlaveFd = -1;
        for (int* fd : {&wakeRead, &wakeWrite}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    // The pointer stays valid only until conns changes.
    Conn* findConn(int id)
    {
        for (auto& c : conns)
            if (c.id == id)
                return &c;
        return nullptr;
    }

    // Takes the fault for the next request, if any.
    std::optional<Fault> takeFault()
    {
        // Only the front fault applies. A positive times counts down once per request, and the
        // fault leaves after its last use; with times 2, the first request leaves 1 and the second
        // removes it. A times of 0 or less keeps the fault in force for every request.
        if (faults.empty())
            return std::nullopt;
        Fault f = faults.front();
        if (f.times > 0 && --faults.front().times == 0)
            faults.pop_front();
        return f;
    }

    // Carries out one request PDU on the image; returns the reply PDU.
    Bytes execute(const Bytes& pdu)
    {
        const std::uint8_t fc = pdu.empty() ? 0 : pdu[0];
        auto illegal = [&](std::uint8_t code) { return exceptionPdu(fc, code); };
        // A map's execute hook sees each PDU first, and a reply it returns replaces the built-in
        // handling.
        if (map.execute)
            if (auto reply = map.execute(image, pdu))
                return *reply;
        switch (fc) {
        case 3: {
            if (pdu.size() != 5)
                return illegal(3);
            const std::uint16_t start = be16(pdu, 1), count = be16(pdu, 3);
            if (count < 1 || count > 125)
                return illegal(3);
            // The sum is taken in int, so start 65500 with count 100 gives 65600 and an
            // illegal-address exception instead of wrapping.
            if (start + count > 65536)
                return illegal(2);
            // onRead runs before the values are copied, so a map can refresh registers for this
            // read.
            if (map.onRead)
                map.onRead(image, start, count);
            // The reply is the function, a byte count, then each register big-endian; reading 2
            // registers gives 6 bytes.
            Bytes r{3, static_cast<std::uint8_t>(2 * count)};
            for (unsigned i = 0; i < count; ++i)
                put16(r, image.holding[start + i]);
            return r;
        }
        case 6: {
            if (pdu.size() != 5)
                return illegal(3);
            // The write happens before onWrite runs, and the reply echoes the request.
            image.holding[be16(pdu, 1)] = be16(pdu, 3);
            if (map.onWrite)
                map.onWrite(image, be16(pdu, 1), 1);
            return pdu;
        }
        case 16: {
            if (pdu.size() < 6)
                return illegal(3);
            const std::uint16_t start = be16(pdu, 1), count = be16(pdu, 3);
            const std::uint8_t n = pdu[5];
            // Writing 2 registers needs count 2, byte count 4 and a 10-byte PDU; any mismatch is
            // illegal data (3).
            if (count < 1 || count > 123 || n != 2 * count || pdu.size() != 6u + n)
                return illegal(3);
            if (start + count > 65536)
                return illegal(2);
            for (unsigned i = 0; i < count; ++i)
                image.holding[start + i] = be16(pdu, 6 + 2 * i);
            if (map.onWrite)
                map.onWrite(image, start, count);
            return Bytes(pdu.begin(), pdu.begin() + 5);
        }
        case 15: {
            if (pdu.size() < 6)
                return illegal(3);
            const std::uint16_t start = be16(pdu, 1), count = be16(pdu, 3);
            const std::uint8_t n = pdu[5];
            // Coil bits are packed low bit first: coil start + i is bit i % 8 of data byte i / 8,
            // so 10 coils need 2 bytes. No onWrite hook runs for coils.
            if (count < 1 || count > 1968 || n != (count + 7) / 8 || pdu.size() != 6u + n)
                return illegal(3);
            if (start + count > 65536)
                return illegal(2);
            for (unsigned i = 0; i < count; ++i)
                image.coils[start + i] = (pdu[6 + i / 8] >> (i % 8)) & 1;
            return Bytes(pdu.begin(), pdu.begin() + 5);
        }
        case 20: {
            // Each sub-request is 7 bytes: reference type 6, then file, record and length in
            // registers.
            if (pdu.size() < 2 || pdu[1] < 7 || pdu[1] > 245 || pdu[1] % 7 != 0 || pdu.size() != 2u + pdu[1])
                return illegal(3);
            Bytes body;
            for (std::size_t p = 2; p < pdu.size(); p += 7) {
                if (pdu[p] != 6 || !map.readFileRecord)
                    return illegal(2);
                const std::uint16_t length = be16(pdu, p + 5);
                const auto data = map.readFileRecord(image, be16(pdu, p + 1), be16(pdu, p + 3), length);
                if (!data || data->size() != 2u * length)
                    return illegal(2);
                // Each sub-response is a length byte, reference type 6 and the data, so 2
                // registers give 5, 6 and 4 data bytes.
                body.push_back(static_cast<std::uint8_t>(1 + data->size()));
                body.push_back(6);
                body.insert(body.end(), data->begin(), data->end());
            }
            if (body.size() > 245)
                return illegal(3);
            Bytes r{20, static_cast<std::uint8_t>(body.size())};
            r.insert(r.end(), body.begin(), body.end());
            return r;
        }
        case 21: {
            if (pdu.size() < 2 || pdu[1] < 7 || pdu.size() != 2u + pdu[1])
                return illegal(3);
            // Sub-requests vary in length, 7 + 2 × length bytes each, so p advances by each one's
            // own size. A length running past the PDU is illegal data, and the reply echoes the
            // whole request.
            for (std::size_t p = 2; p < pdu.size();) {
                if (p + 7 > pdu.size() || pdu[p] != 6 || !map.writeFileRecord)
                    return illegal(2);
                const std::uint16_t length = be16(pdu, p + 5);
                if (p + 7 + 2u * length > pdu.size())
                    return illegal(3);
                const Bytes data(pdu.begin() + static_cast<long>(p + 7), pdu.begin() + static_cast<long>(p + 7 + 2u * length));
                if (!map.writeFileRecord(image, be16(pdu, p + 1), be16(pdu, p + 3), data))
                    return illegal(2);
                p += 7 + 2u * length;
            }
            return pdu;
        }
        default:
            // Illegal function (1).
            return illegal(1);
        }
    }

    // Applies a fault to a reply PDU (before framing).
    static void spoilPdu(Bytes& pdu, const std::optional<Fault>& fault, std::uint8_t requestFunction)
    {
        // Fault kinds not handled here are applied by handleFrame around framing.
        if (!fault)
            return;
        switch (fault->kind) {
        case FaultKind::WrongFunction:
            // Another function framed the same way, so that the whole frame is read and its CRC holds.
            switch (pdu[0]) {
            case 3:
            case 21:
                pdu[0] = 20;
                break;
            case 20:
                pdu[0] = 3;
                break;
            case 6:
            case 15:
                pdu[0] = 16;
                break;
            case 16:
                pdu[0] = 6;
                break;
            default:
                // An exception reply such as 0x83 becomes 4, and 4 becomes 3.
                pdu[0] = static_cast<std::uint8_t>(pdu[0] == 4 ? 3 : 4);
                break;
            }
            break;
        case FaultKind::Exception:
            // Replaces the reply, even a normal one, with an exception for the request's function
            // carrying the fault's code.
            pdu = exceptionPdu(requestFunction, fault->exceptionCode);
            break;
        case FaultKind::WrongLength:
            // A reply with a byte count has that count raised by 2 to match the two zero bytes
            // added, so the frame stays self-consistent but longer. Other replies just gain two
            // bytes.
            if ((pdu[0] == 3 || pdu[0] == 20 || pdu[0] == 21) && pdu.size() >= 2)
                pdu[1] = static_cast<std::uint8_t>(pdu[1] + 2);
            pdu.push_back(0);
            pdu.push_back(0);
            break;
        default:
            break;
        }
    }

    // Called with the mutex held, from run or answer(). Every frame is logged before any check, so
    // damaged frames, frames for other slaves and frames reaching an unplugged device all count
    // for waitForRequests.
    void handleFrame(Conn& conn, const Bytes& frame)
    {
        log.push_back({conn.link, conn.id, frame});
        logged.notify_all();
        if (unplugged) {
            // A device gone: its line hangs up, its connections close.
            conn.closing = true;
            return;
        }

        Bytes pdu;
        std::uint8_t address = 0;
        if (conn.link == Link::ModbusTcp) {
            // The MBAP header holds transaction id, protocol and length, with the unit id at byte
            // 6. extractFrames guarantees at least one PDU byte after it, and the unit id is not
            // compared with slave.
            address = frame[6];
            pdu.assign(frame.begin() + 7, frame.end());
        } else {
            if (frame.size() < 4)
                return;
            const auto crc = Crc16(frame.data(), frame.size() - 2);
            if (crc[0] != frame[frame.size() - 2] || crc[1] != frame[frame.size() - 1])
                return; // a slave ignores a damaged request
            address = frame[0];
            // Address 0 is a broadcast, which every slave carries out.
            if (address != slave && address != 0)
                return;
            pdu.assign(frame.begin() + 1, frame.end() - 2);
        }
        if (pdu.empty())
            return;

        // The fault is taken before execute, so a broadcast still uses one up. A request under
        // NoReply or DropConnection still changes the image.
        const std::optional<Fault> fault = takeFault();
        Bytes reply = execute(pdu);
        if (address == 0 && conn.link != Link::ModbusTcp)
            return; // broadcast: carried out, not answered
        if (fault && (fault->kind == FaultKind::NoReply || fault->kind == FaultKind::DropConnection)) {
            // The serial line cannot be dropped, so there DropConnection acts as NoReply.
            if (fault->kind == FaultKind::DropConnection && conn.link != Link::Serial)
                conn.closing = true;
            return;
        }
        spoilPdu(reply, fault, pdu[0]);
        const bool wrongSlave = fault && fault->kind == FaultKind::WrongSlave;
        // Wraps as uint8_t, so address 255 answers as 0.
        const std::uint8_t replyAddress = static_cast<std::uint8_t>(wrongSlave ? address + 1 : address);

        Bytes out;
        if (conn.link == Link::ModbusTcp) {
            std::uint16_t tid = be16(frame, 0);
            if (fault && fault->kind == FaultKind::WrongTransactionId)
                tid = static_cast<std::uint16_t>(tid + 1);
            put16(out, tid);
            put16(out, 0);
            // The MBAP length counts the unit id and the PDU: a 7-byte reply gives 8.
            put16(out, static_cast<std::uint16_t>(reply.size() + 1));
            out.push_back(replyAddress);
            out.insert(out.end(), reply.begin(), reply.end());
        } else {
            out.push_back(replyAddress);
            out.insert(out.end(), reply.begin(), reply.end());
            out = WithCrc(out);
            // Flips bits of the CRC's low byte, so the frame no longer checks.
            if (fault && fault->kind == FaultKind::BadCrc)
                out[out.size() - 2] ^= 0x5A;
        }
        if (fault && fault->kind == FaultKind::ShortFrame)
            out.resize(conn.link == Link::ModbusTcp ? 8 : 3);

        auto due = clock_source::now();
        if (fault && fault->kind == FaultKind::LateReply)
            due += std::chrono::milliseconds(fault->delayMs);
        // Replies on one link leave in order.
        for (const auto& o : outs)
            if (o.connId == conn.id)
                due = std::max(due, o.due);
        // With a reply 300 ms late still queued, the next reply on that connection also waits
        // until then. due is raised to the latest pending due time, and run sends in queue order.
        outs.push_back({conn.id, std::move(out), due, false});
    }

    // Cuts as many whole requests from the buffer as it holds, hands each to handleFrame, and
    // leaves a partial one for the next read.
    void extractFrames(Conn& conn, bool silenceReached)
    {
        for (;;) {
            if (conn.link == Link::ModbusTcp) {
                if (conn.in.size() < 7)
                    return;
                const std::uint16_t len = be16(conn.in, 4);
                // A length outside 2 to 254 leaves no way to find the next frame, so the
                // connection closes.
                if (len < 2 || len > 254) {
                    conn.closing = true;
                    return;
                }
                if (conn.in.size() < 6u + len)
                    return;
                // A read-registers request has length 6, so its frame is 12 bytes.
                const Bytes frame(conn.in.begin(), conn.in.begin() + 6 + len);
                conn.in.erase(conn.in.begin(), conn.in.begin() + 6 + len);
                handleFrame(conn, frame);
                continue;
            }
            const long len = rtuRequestLength(conn.in);
            if (len == 0)
                return;
            if (len < 0) {
                if (!silenceReached)
                    return;
                // An unknown function cannot be sized, so after 20 ms of silence the whole buffer
                // is logged as one request and dropped unanswered.
                log.push_back({conn.link, conn.id, conn.in});
                logged.notify_all();
                conn.in.clear();
                return;
            }
            if (conn.in.size() < static_cast<std::size_t>(len))
                return;
            const Bytes frame(conn.in.begin(), conn.in.begin() + len);
            conn.in.erase(conn.in.begin(), conn.in.begin() + len);
            handleFrame(conn, frame);
        }
    }

    // Each pass sends due replies and closes marked connections. It then polls without the lock
    // until input arrives, a wake byte comes or the next deadline passes, and finally reads and
    // cuts frames.
    void run()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            // Send what is due, close what must close.
            const auto now = clock_source::now();
            for (auto it = outs.begin(); it != outs.end();) {
                if (it->due <= now) {
                    // A reply whose connection is gone is dropped but still sets lastWrite.
                    if (Conn* c = findConn(it->connId))
                        writeAll(c->fd, it->data);
                    lastWrite = clock_source::now();
                    it = outs.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto it = conns.begin(); it != conns.end();) {
                if (it->closing) {
                    ::close(it->fd);
                    const int id = it->id;
                    // Pending replies of a closed connection are discarded.
                    std::erase_if(outs, [&](const Out& o) { return o.connId == id; });
                    it = conns.erase(it);
                } else {
                    ++it;
                }
            }

            // Order matters: the wake pipe first, then every listener, then every connection, and
            // the index i below follows that order.
            std::vector<pollfd> fds;
            fds.push_back({wakeRead, POLLIN, 0});
            for (const auto& l : listeners)
                fds.push_back({l.fd, POLLIN, 0});
            for (const auto& c : conns)
                fds.push_back({c.fd, POLLIN, 0});
            auto wakeAt = clock_source::time_point::max();
            for (const auto& o : outs)
                wakeAt = std::min(wakeAt, o.due);
            for (const auto& c : conns)
                if (!c.in.empty() && c.link != Link::ModbusTcp && rtuRequestLength(c.in) < 0)
                    wakeAt = std::min(wakeAt, c.lastByte + kSilence);
            int timeout = -1;
            if (wakeAt != clock_source::time_point::max()) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - clock_source::now()).count();
                // The extra millisecond covers truncation, so poll does not return just before the
                // deadline: one 2.7 ms away gives 2 + 1 = 3 ms. With nothing pending the timeout
                // stays -1, an unbounded wait.
                timeout = static_cast<int>(std::clamp<long long>(ms + 1, 0, 60000));
            }

            lock.unlock();
            const int ready = ::poll(fds.data(), fds.size(), timeout);
            lock.lock();
            // Checking right after relocking ends the loop without touching descriptors that
            // shutdown will close.
            if (stopping)
                break;
            if (ready < 0)
                continue;

            if (fds[0].revents & POLLIN) {
                char buf[64];
                // Drains every queued wake byte; the non-blocking read stops when the pipe is
                // empty.
                while (::read(wakeRead, buf, sizeof buf) > 0) {
                }
            }
            std::size_t i = 1;
            for (const auto& l : listeners) {
                if (fds[i++].revents & POLLIN) {
                    const int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd >= 0) {
                        const int one = 1;
                        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        conns.push_back({fd, l.link, nextConnId++, {}, {}, false});
                        ++accepted;
                    }
                }
            }
            // Connections accepted above were not polled; fds holds the earlier ones in order.
            const std::size_t polledConns = fds.size() - i;
            for (std::size_t k = 0; k < polledConns && k < conns.size(); ++k) {
                Conn& c = conns[k];
                const short ev = fds[i + k].revents;
                // POLLHUP and POLLERR also lead to a read, so end of stream and errors are seen.
                if (ev & (POLLIN | POLLHUP | POLLERR)) {
                    std::uint8_t buf[512];
                    const ssize_t n = ::read(c.fd, buf, sizeof buf);
                    if (n > 0) {
                        c.in.insert(c.in.end(), buf, buf + n);
                        c.lastByte = clock_source::now();
                        // A buffer that grows past kMaxInput without forming frames is dropped.
                        if (c.in.size() > kMaxInput)
                            c.in.clear();
                    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                        if (c.link == Link::Serial) {
                            // The serial side is closed by the client: nothing to read until it reopens.
                            lock.unlock();
                            ::poll(nullptr, 0, 5);
                            lock.lock();
                        } else {
                            c.closing = true;
                        }
                        continue;
                    }
                }
            }
            const auto after = clock_source::now();
            for (auto& c : conns)
                if (!c.closing)
                    extractFrames(c, after - c.lastByte >= kSilence);
        }
    }
};

// Registers not listed in map.holding keep the image's initial value.
SimulatedRecorder::SimulatedRecorder(const RegisterMap& map, std::uint8_t slaveAddress)
    : d(std::make_unique<impl>())
{
    d->map = map;
    d->slave = slaveAddress;
    for (const auto& [reg, value] : map.holding)
        d->image.holding[reg] = value;
}

SimulatedRecorder::~SimulatedRecorder() = default;

std::string SimulatedRecorder::startSerial()
{
    int master = -1, slave = -1;
    // The client gets the serial side's path. The master side is made non-blocking so that run's
    // read returns at once when there is nothing to read.
    const std::string name = OpenRawPty(master, slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    {
        std::lock_guard lock(d->mutex);
        // The simulator keeps the serial side open so that the line stays up between the client's opens.
        d->ptySlaveFd = slave;
        // The serial line is a connection with id 0 from the start, with no accept.
        d->conns.push_back({master, Link::Serial, 0, {}, {}, false});
        d->ensureThread();
    }
    d->wake();
    return name;
}

std::uint16_t SimulatedRecorder::startRtuOverTcp(std::uint16_t port, std::uint32_t address)
{
    return d->startListener(Link::RtuOverTcp, port, address);
}

std::uint16_t SimulatedRecorder::startModbusTcp(std::uint16_t port)
{
    // Always 127.0.0.1.
    return d->startListener(Link::ModbusTcp, port, INADDR_LOOPBACK);
}

void SimulatedRecorder::stop()
{
    d->shutdown();
}

void SimulatedRecorder::unplug()
{
    // Takes effect on each connection's next frame, which then closes that connection; the
    // listeners keep accepting.
    d->unplugged = true;
}

void SimulatedRecorder::injectFault(const Fault& fault)
{
    std::lock_guard lock(d->mutex);
    // Queued faults apply to successive requests in queue order.
    d->faults.push_back(fault);
}

void SimulatedRecorder::clearFaults()
{
    std::lock_guard lock(d->mutex);
    d->faults.clear();
}

std::vector<ReceivedRequest> SimulatedRecorder::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

void SimulatedRecorder::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

bool SimulatedRecorder::waitForRequests(std::size_t n, int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    // The count includes every logged frame, damaged and unanswered ones too. The result is false
    // if the timeout passes first.
    return d->logged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d->log.size() >= n; });
}

int SimulatedRecorder::connectionsAccepted() const
{
    std::lock_guard lock(d->mutex);
    // Counts TCP connections only; the serial line is never accepted.
    return d->accepted;
}

// Runs one RTU frame, CRC included, through handleFrame synchronously as a serial connection with
// id -1, then collects that id's queued reply at once, so a LateReply delay has no effect here. An
// empty result means no reply, as for a bad CRC, another slave, a broadcast or NoReply. The frame
// is logged like any other.
Bytes SimulatedRecorder::answer(const Bytes& frame)
{
    std::lock_guard lock(d->mutex);
    impl::Conn conn;
    conn.link = Link::Serial;
    conn.id = -1;
    d->handleFrame(conn, frame);
    Bytes out;
    for (auto it = d->outs.begin(); it != d->outs.end();) {
        if (it->connId == conn.id) {
            out.insert(out.end(), it->data.begin(), it->data.end());
            it = d->outs.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

long long SimulatedRecorder::quietMs() const
{
    std::lock_guard lock(d->mutex);
    // With no reply sent yet, the line counts as quiet forever.
    if (!d->lastWrite)
        return std::numeric_limits<long long>::max();
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_source::now() - *d->lastWrite).count();
}

bool SimulatedRecorder::busy() const
{
    std::lock_guard lock(d->mutex);
    // Pending replies, or buffered input that is not yet a whole frame, count as busy.
    if (!d->outs.empty())
        return true;
    for (const auto& c : d->conns)
        if (!c.in.empty())
            return true;
    return false;
}

std::uint16_t SimulatedRecorder::holding(std::uint16_t reg) const
{
    std::lock_guard lock(d->mutex);
    return d->image.holding[reg];
}

void SimulatedRecorder::setHolding(std::uint16_t reg, std::uint16_t value)
{
    std::lock_guard lock(d->mutex);
    d->image.holding[reg] = value;
}

bool SimulatedRecorder::coil(std::uint16_t index) const
{
    std::lock_guard lock(d->mutex);
    return d->image.coils[index];
}

std::uint8_t SimulatedRecorder::slaveAddress() const
{
    // slave is set only in the constructor, so no lock is taken.
    return d->slave;
}

} // namespace tessaly::peers
