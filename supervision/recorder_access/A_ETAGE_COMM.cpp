/*
 * Carries MODBUS frames between the program and a recorder over a serial port or a TCP connection
 * (MODBUS TCP, or RTU through a converter), and collects UDP discovery answers. All of this works
 * on the current session's comm data, settings and controls. A caller fills comm().TxBuffer and
 * TxLength with an RTU frame including its CRC, calls SendFrame, then ReceiveFrame. ReceiveFrame
 * leaves the reply in RxBuffer and RxLength without any TCP header. Waits go through
 * WaitInExchange, and an abort of the session turns the result into kCommUnusable.
 */
#include "recorder_access/A_ETAGE_COMM.h"

#include "platform/clock.h"

#include <algorithm>
#include <QStringList>
#include <cfenv>
#include <cmath>

namespace tessaly {

namespace {

bool aborted()
{
    return session().aborted();
}

bool isSerial(const DeviceRecord& d)
{
    return d.IfType == kIfSerial || d.IfType == 255;
}

bool isTcp(const DeviceRecord& d)
{
    return d.IfType == kIfRtuOverTcp || d.IfType == kIfModbusTcp;
}

quint16 remotePortFor(const DeviceRecord& d)
{
    // RTU-over-TCP links go to the converter's port and MODBUS TCP links to the MODBUS TCP port,
    // both taken from the session's transport settings.
    return d.IfType == kIfRtuOverTcp ? transportSettings().converterPort : transportSettings().modbusTcpPort;
}

void sleep_ms(qint64 ms)
{
    // With no test, the wait runs to its deadline without looking at abort, so callers check
    // aborted() afterwards.
    WaitInExchange({}, platform::app_clock().deadline_in(ms));
}

// Bytes on the link of a complete reply, header included, from its function
// code and (functions 3, 20, 21) byte count.
int expectedLength(std::uint8_t function, std::uint8_t byteCount, int header)
{
    // header is 6 for MODBUS TCP and 0 for RTU, and only RTU ends with a 2-byte CRC.
    const int tail = header == 0 ? 2 : 0; // the RTU CRC
    switch (function) {
    case 3:
    case 20:
    case 21:
        // For example, function 3 with byte count 4 needs 0 + 3 + 4 + 2 = 9 bytes over RTU and 6 +
        // 3 + 4 = 13 over MODBUS TCP.
        return header + 3 + byteCount + tail;
    case 6:
    case 15:
    case 16:
        // Address, function and four bytes: 8 bytes over RTU.
        return header + 6 + tail;
    default:
        // Any other function, including one with its high bit set, is taken as address, function
        // and one byte: 5 bytes over RTU.
        return header + 3 + tail;
    }
}

} // namespace

comm_data& comm()
{
    return session().data();
}

transport_settings& transportSettings()
{
    return session().settings();
}

device_table& session_links()
{
    return session().links();
}

void InstallCommControls(serial_port_control* serial, tcp_socket_control* tcp, udp_socket_control* udp)
{
    session().install_controls(serial, tcp, udp);
}

serial_port_control& SerialControl()
{
    return session().serial();
}

tcp_socket_control& TcpControl()
{
    return session().tcp();
}

udp_socket_control& UdpControl()
{
    return session().udp();
}

void SetStatusLine(status_line_sink sink, QObject* context)
{
    session().set_status_line(std::move(sink), context);
}

void SetStatusText(int panel, const QString& text)
{
    session().status_text(panel, text);
}

bool WaitInExchange(const std::function<bool()>& done, qint64 deadlineMs)
{
    if (!done)
        return platform::app_clock().wait_until({}, deadlineMs);
    // The test is wrapped so that an abort of the session also ends the wait.
    return platform::app_clock().wait_until([&] { return aborted() || done(); }, deadlineMs);
}

int SerialPauseMs(int byteCount)
{
    // Time to send byteCount bytes of 8 bits at 115200 baud, plus half a millisecond. For example,
    // 8 bytes give 0.556 + 0.5 = 1.056, which rounds to 1 ms, and 100 bytes give 7.44, which
    // rounds to 7 ms.
    const double ms = byteCount * 8.0 / 115200.0 * 1000.0 + 0.5;
    const int saved = std::fegetround();
    // Rounding is forced to nearest for nearbyint and then restored, so the caller's
    // floating-point mode is unchanged.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(ms);
    std::fesetround(saved);
    return static_cast<int>(r);
}

void InitComm()
{
    SerialControl();
    session().clear_abort();
    comm().ModbusTransactionId = 0;
    InitTcpSocket();
    // -1 marks the port list as never scanned, and ListComPorts reports it as 0.
    comm().ComPortCount = -1;
    comm().ComPortList.clear();
    comm().LocalIpAddress = TcpControl().localIp();
}

std::uint8_t SendFrame(const DeviceRecord& device, std::uint8_t attempt)
{
    if (aborted())
        return kCommUnusable;
    // A free slot has no link: it counts as sent and no port is touched.
    if (device.IdSlave == kFreeSlot)
        return kCommOk;
    const int txLength = comm().TxLength;
    // At least 4 bytes are needed: address, function and the 2-byte CRC.
    if (txLength < 4 || txLength > kFrameBufferSize)
        return kCommUnusable;

    QByteArray bytes;
    int n = 0;
    if (device.IfType == kIfModbusTcp) {
        auto& h = comm().ModbusTcpHeader;
        // The transaction id advances only on the first attempt, so a retry keeps the id and a
        // late reply to the earlier try still matches in ReceiveFrame.
        if (attempt == 1) {
            ++comm().ModbusTransactionId;
            h[0] = static_cast<std::uint8_t>(comm().ModbusTransactionId >> 8);
            h[1] = static_cast<std::uint8_t>(comm().ModbusTransactionId & 0xFF);
        }
        h[2] = 0;
        h[3] = 0;
        // The length field counts the unit id and what follows. The CRC is left out, so it equals
        // txLength - 2. For example, TxLength 8 gives a length of 6, and 6 + 6 = 12 bytes are
        // sent, which is n = txLength + 4.
        h[4] = static_cast<std::uint8_t>((txLength - 2) >> 8);
        h[5] = static_cast<std::uint8_t>((txLength - 2) & 0xFF);
        bytes.append(reinterpret_cast<const char*>(h.data()), 6);
        bytes.append(reinterpret_cast<const char*>(comm().TxBuffer.data()), txLength - 2);
        n = txLength + 4;
    } else {
        bytes.append(reinterpret_cast<const char*>(comm().TxBuffer.data()), txLength);
        n = txLength;
    }

    if (isSerial(device)) {
        auto& port = SerialControl();
        // A port left at 9600 baud, or one set to another number, is closed and reopened at 115200
        // on the device's port.
        if (port.settings().startsWith(QLatin1String("9600")) || port.portNumber() != device.ComPort) {
            CloseComPort(static_cast<std::uint8_t>(port.portNumber()));
            OpenComPort(device.ComPort, 115200);
        } else if (!port.isOpen()) {
            OpenComPort(device.ComPort, 115200);
        } else if (port.gone()) {
            // Unplugged (and perhaps plugged in again): what the path names now is opened.
            CloseComPort(static_cast<std::uint8_t>(port.portNumber()));
            OpenComPort(device.ComPort, 115200);
        }
        // Abort is checked after this pause because sleep_ms does not stop for it.
        sleep_ms(5);
        if (aborted())
            return kCommUnusable;
        if (!port.isOpen())
            return kCommUnusable;
        if (!port.discardOutput() || !port.discardInput() || !port.output(bytes)) {
            // A port that cannot be written is opened again at the next attempt.
            CloseComPort(static_cast<std::uint8_t>(port.portNumber()));
            return kCommUnusable;
        }
        // Waits about as long as the frame takes on the wire before the reply is read.
        sleep_ms(SerialPauseMs(n));
    } else if (isTcp(device)) {
        auto& sock = TcpControl();
        const int st = sock.state();
        const quint16 port = remotePortFor(device);
        // The socket reconnects when it is down, or when it points at another host or port than
        // this device needs.
        if (st == kSockClosed || st == kSockClosing || st == kSockError || sock.remoteHostIp().trimmed() != device.IpAddress.trimmed()
            || comm().TcpPort != port)
            ConnectTcp(device);
        // Waits up to 5 s. An error or a close also ends the wait, and the state check below
        // catches both.
        WaitInExchange(
            [&] {
                const int s = sock.state();
                return aborted() || s == kSockConnected || s == kSockError || s == kSockClosed;
            },
            platform::app_clock().deadline_in(5000));
        if (aborted())
            return kCommUnusable;
        // Bytes left over from an earlier exchange are read and thrown away, so they are not taken
        // as this reply.
        if (sock.bytesReceived() > 0)
            sock.getData();
        if (sock.state() != kSockConnected)
            return kCommUnusable;
        if (!sock.sendData(bytes))
            return kCommUnusable;
        sleep_ms(SerialPauseMs(n) + 2);
    }
    return aborted() ? kCommUnusable : kCommOk;
}

std::uint8_t ReceiveFrame(std::int16_t timeoutMs, const DeviceRecord& device)
{
    // These are cleared first, so every early return leaves an empty reply.
    comm().RxLength = 0;
    comm().RxBuffer.fill(0);
    comm().RxHeaderMismatch = false;
    if (aborted())
        return kCommUnusable;
    if (device.IdSlave == kFreeSlot)
        return kCommOk;
    // Any other interface type has no link here and is reported as no answer.
    if (!isSerial(device) && !isTcp(device))
        return kCommNoAnswer;

    // c is the MODBUS TCP header length: the address byte of the reply sits at got[c].
    const int c = device.IfType == kIfModbusTcp ? 6 : 0;
    const bool serial = isSerial(device);
    QByteArray got;
    // Until the function and byte count arrive, the longest reply is expected, so the wait does
    // not end early.
    int expected = kMaxLinkReply;
    bool complete = false;
    bool failed = false;

    // Drops, from the front, MODBUS TCP frames that answer another transaction.
    auto dropForeignTcpFrames = [&] {
        // A frame whose id matches the one sent last is kept. Another is removed whole once all
        // its declared bytes are there. A declared length of 0 or over 255 cannot be a frame, so
        // everything gathered is dropped.
        while (c == 6 && got.size() >= 6) {
            const auto u = [&](int i) { return static_cast<std::uint8_t>(got.at(i)); };
            const bool ours = u(0) == comm().ModbusTcpHeader[0] && u(1) == comm().ModbusTcpHeader[1] && u(2) == 0 && u(3) == 0;
            if (ours)
                return;
            const int frame = 6 + (u(4) << 8 | u(5));
            if (frame > 6 + 255 || frame <= 6) {
                got.clear();
                return;
            }
            if (got.size() < frame)
                return;
            got.remove(0, frame);
        }
    };

    auto poll = [&]() -> bool {
        if (aborted())
            return true;
        if (serial) {
            auto& port = SerialControl();
            if (!port.isOpen() || port.gone()) {
                failed = true;
                return true;
            }
            // Reading stops at four of the longest replies, so a flood cannot grow got without
            // bound.
            while (port.inputCount() > 0 && got.size() < 4 * kMaxLinkReply)
                got.append(port.input());
        } else {
            auto& sock = TcpControl();
            if (sock.bytesReceived() > 0)
                got.append(sock.getData());
        }
        dropForeignTcpFrames();
        // Bytes that start with address 0 are discarded, and gathering starts over.
        if (got.size() >= c + 2 && got.at(c) == 0) {
            got.clear();
        }
        if (got.size() >= c + 3) {
            // For example, over TCP with got[7] = 3 and got[8] = 10, expected = 6 + 3 + 10 = 19.
            expected = expectedLength(static_cast<std::uint8_t>(got.at(c + 1)), static_cast<std::uint8_t>(got.at(c + 2)), c);
        }
        if (got.size() >= expected) {
            complete = true;
            return true;
        }
        if (got.size() > 4 * kMaxLinkReply)
            got.clear();
        // A connection that broke brings no more bytes.
        if (!serial && TcpControl().state() != kSockConnected) {
            failed = true;
            return true;
        }
        return false;
    };

    WaitInExchange(poll, platform::app_clock().deadline_in(timeoutMs < 0 ? 0 : timeoutMs));
    if (aborted())
        return kCommUnusable;
    // A reply whose computed length reaches kMaxLinkReply is refused, as is one cut short by the
    // timeout or a broken link.
    if (failed || !complete || expected >= kMaxLinkReply)
        return kCommNoAnswer;

    if (c == 6) {
        const int declared = static_cast<std::uint8_t>(got.at(4)) << 8 | static_cast<std::uint8_t>(got.at(5));
        // The reply is still delivered; only the flag notes a header length that differs from the
        // computed one. For example, with 19 bytes expected the header should declare 13.
        comm().RxHeaderMismatch = declared != expected - 6;
    }
    // The TCP header is left out, while an RTU reply keeps its CRC.
    comm().RxLength = static_cast<std::int16_t>(expected - c);
    for (int i = 0; i < comm().RxLength; ++i)
        comm().RxBuffer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(got.at(c + i));
    return kCommOk;
}

std::uint8_t OpenComPort(std::uint8_t port, std::int32_t baud)
{
    auto& s = SerialControl();
    bool ok = s.setPortNumber(port);
    // Every step runs even after an earlier one fails, and ok gathers the failures.
    ok = s.setSettings(QStringLiteral("%1, n, 8, 1").arg(baud)) && ok;
    ok = s.setOpen(true) && ok;
    s.setInputLength(256);
    return ok ? kCommOk : kCommUnusable;
}

void CloseComPort(std::uint8_t port)
{
    // Any number from 1 to 16 closes the one serial control, so CloseAllComPorts closes the same
    // control sixteen times.
    if (port < 1 || port > 16)
        return;
    SerialControl().setOpen(false);
}

void CloseAllComPorts()
{
    for (int p = 1; p <= 16; ++p)
        CloseComPort(static_cast<std::uint8_t>(p));
}

bool TryOpenComPort(std::int16_t port)
{
    if (port <= 0 || port > 16)
        return false;
    auto& s = SerialControl();
    bool ok = true;
    if (s.isOpen())
        ok = s.setOpen(false);
    ok = s.setPortNumber(port) && ok;
    ok = s.setOpen(true) && ok;
    return ok;
}

std::int16_t ListComPorts(std::vector<std::uint8_t>& ports)
{
    // A scan closes and reopens the port: never inside a transaction.
    if (comm().InTransaction) {
        // Inside a transaction, the result of the last scan is returned.
        ports = comm().ComPortList;
        return comm().ComPortCount < 0 ? 0 : comm().ComPortCount;
    }
    comm().ComPortCount = 0;
    comm().ComPortList.clear();
    // Only the numbers that name a device are tried, not a blind 1 to 16.
    const int count = std::clamp(SerialControl().portCount(), 0, 16);
    // Each number that opens is recorded, and the control is left open on the last one tried.
    for (int p = 1; p <= count; ++p) {
        if (TryOpenComPort(static_cast<std::int16_t>(p))) {
            comm().ComPortList.push_back(static_cast<std::uint8_t>(p));
            ++comm().ComPortCount;
        }
    }
    ports = comm().ComPortList;
    return comm().ComPortCount;
}

void InitTcpSocket()
{
    ResetTcpSocket();
    TcpControl().setRemotePort(transportSettings().converterPort);
}

void ResetTcpSocket()
{
    auto& sock = TcpControl();
    sock.close();
    sock.setLocalPort(0);
    comm().TcpPort = 0;
}

void ConnectTcp(const DeviceRecord& device)
{
    InitTcpSocket();
    auto& sock = TcpControl();
    comm().TcpPort = remotePortFor(device);
    sock.setRemotePort(comm().TcpPort);
    sock.setRemoteHost(device.IpAddress.trimmed());
    sock.connectToRemote();
}

void CloseComm()
{
    session().abort_link();
    SerialControl().setOpen(false);
}

void InitUdpDiscovery()
{
    auto& udp = UdpControl();
    ResetUdpSocket();
    // If the socket is not closed after the reset, discovery stays off and DiscoveryOpen remains
    // false.
    if (udp.state() != kSockClosed)
        return;
    const QStringList parts = udp.localIp().split(QLatin1Char('.'));
    if (parts.size() == 4) {
        // An empty discovery address means the broadcast address of the local interface is used.
        const QString target = transportSettings().discoveryAddress.isEmpty() ? InterfaceBroadcastAddress(udp.localIp()) : transportSettings().discoveryAddress;
        udp.setRemoteHost(target);
        udp.setLocalPort(transportSettings().discoveryLocalPort);
        udp.setRemotePort(transportSettings().discoveryRemotePort);
    }
    // The list starts with one empty record. Each datagram fills the last record and appends a new
    // empty one, so two answers make three records.
    comm().UdpAnswers.assign(1, UdpAnswerRecord{});
    udp.setDataArrival([](qint64 n) { OnUdpData(static_cast<std::int32_t>(std::min<qint64>(n, INT32_MAX))); });
    comm().DiscoveryOpen = true;
}

void ResetUdpSocket()
{
    auto& udp = UdpControl();
    comm().DiscoveryOpen = false;
    udp.close();
    udp.setLocalPort(0);
}

void OnUdpData(std::int32_t /*byteCount*/)
{
    auto& udp = UdpControl();
    // Every datagram counts, whatever port it came from: the answers are
    // told apart by their text and sender (OstrelAnswerIps).
    const QByteArray datagram = udp.getData();
    // This is checked only after getData, so a datagram that arrives while discovery is off is
    // still taken off the socket.
    if (!comm().DiscoveryOpen)
        return;
    // The list holds at most kMaxUdpAnswers + 1 records, and datagrams beyond that are read and
    // dropped.
    if (static_cast<int>(comm().UdpAnswers.size()) > kMaxUdpAnswers)
        return;
    if (comm().UdpAnswers.empty())
        comm().UdpAnswers.emplace_back();
    auto& last = comm().UdpAnswers.back();
    last.RemoteIp = udp.remoteHostIp();
    last.Text = UdpAnswerText(datagram);
    comm().UdpAnswers.emplace_back();
}

QString UdpAnswerText(const QByteArray& datagram)
{
    QByteArray kept = datagram.left(kUdpTextBytes);
    // NUL bytes become spaces so that they do not end the text. Latin-1 maps each of the first
    // kUdpTextBytes bytes to one character.
    kept.replace('\0', ' ');
    return QString::fromLatin1(kept);
}

std::vector<UdpAnswerRecord> GetUdpAnswers()
{
    return comm().UdpAnswers;
}

void SendUdp(const QByteArray& bytes)
{
    UdpControl().sendData(bytes);
}

QString GetLocalIp()
{
    return comm().LocalIpAddress;
}

} // namespace tessaly
