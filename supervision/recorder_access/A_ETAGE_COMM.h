#pragma once
#include "core/Global_Connected_Devices.h"
#include "recorder_access/comm_controls.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The transport: carries one request frame to a recorder over its link (serial
// port, RTU frames over TCP to a converter, MODBUS TCP) and collects the reply.
// Everything runs on the user-interface thread.
namespace tessaly {

// Result codes of the transport (the same numbers as ModbusStatus).
constexpr std::uint8_t kCommOk = 0;
constexpr std::uint8_t kCommNoAnswer = 15;
constexpr std::uint8_t kCommUnusable = 68;

constexpr int kFrameBufferSize = 161;
// Replies of this many bytes on the link, or more, are refused.
constexpr int kMaxLinkReply = 160;
// The most datagrams kept by one discovery.
constexpr int kMaxUdpAnswers = 256;
// The most bytes of a datagram kept as text.
constexpr int kUdpTextBytes = 1001;

struct UdpAnswerRecord {
    QString RemoteIp;
    QString Text;
    bool operator==(const UdpAnswerRecord&) const = default;
};

// The transport's process-wide state.
struct CommData {
    std::array<std::uint8_t, kFrameBufferSize> TxBuffer{};
    std::uint8_t TxLength = 0;
    std::array<std::uint8_t, kFrameBufferSize> RxBuffer{};
    std::int16_t RxLength = 0;
    // -1 once the program is closing: every exchange then returns 68.
    std::int16_t CommAbort = 0;
    std::uint16_t ModbusTransactionId = 0;
    // The MODBUS TCP header last sent.
    std::array<std::uint8_t, 6> ModbusTcpHeader{};
    std::vector<std::uint8_t> ComPortList;
    std::int16_t ComPortCount = -1;
    // Datagrams received during the current discovery; the last entry is always empty.
    std::vector<UdpAnswerRecord> UdpAnswers{UdpAnswerRecord{}};
    QString LocalIpAddress;
    // The last MODBUS TCP reply carried a header whose length disagreed with its PDU.
    bool RxHeaderMismatch = false;
};

CommData& comm();

// Ports and addresses of the links. The defaults are the recorders' own; tests
// point them at loopback peers.
struct TransportSettings {
    quint16 converterPort = 4001;
    quint16 modbusTcpPort = 502;
    quint16 discoveryLocalPort = 20248;
    quint16 discoveryRemotePort = 10275;
    // Empty: the broadcast address of the interface carrying LocalIpAddress.
    QString discoveryAddress;
};

TransportSettings& transportSettings();

// The controls the transport drives. Without installed ones, InitComm creates
// Qt-backed controls of its own. Installed controls stay owned by the caller;
// nullptr returns to the transport's own.
void InstallCommControls(SerialPortControl* serial, TcpSocketControl* tcp, UdpSocketControl* udp);
SerialPortControl& SerialControl();
TcpSocketControl& TcpControl();
UdpSocketControl& UdpControl();

// Panel texts of the status line; without a sink they are dropped.
void SetStatusLine(StatusLineSink sink);
void SetStatusText(int panel, const QString& text);

// One recorder exchange at a time. The waits of an exchange run the event
// loop, so a timer or a window event may try to start another exchange: while
// an exchange waits, ExchangeRunning() is true and every request entry returns
// 68 at once without touching the buffers, the port or the socket. Exchanges
// of other modules wait through WaitInExchange for the same protection.
bool ExchangeRunning();
bool WaitInExchange(const std::function<bool()>& done, qint64 deadlineMs);

void InitComm();
std::uint8_t SendFrame(const DeviceRecord& device, std::uint8_t attempt);
std::uint8_t ReceiveFrame(std::int16_t timeoutMs, const DeviceRecord& device);
std::uint8_t OpenComPort(std::uint8_t port, std::int32_t baud);
void CloseComPort(std::uint8_t port);
void CloseAllComPorts();
bool TryOpenComPort(std::int16_t port);
std::int16_t ListComPorts(std::vector<std::uint8_t>& ports);
void InitTcpSocket();
void ResetTcpSocket();
void ConnectTcp(const DeviceRecord& device);
void CloseComm();

void InitUdpDiscovery();
void ResetUdpSocket();
void OnUdpData(std::int32_t byteCount);
std::vector<UdpAnswerRecord> GetUdpAnswers();
void SendUdp(const QByteArray& bytes);
QString GetLocalIp();

// Milliseconds that n bytes take on a 115200-baud line, rounded half to even.
int SerialPauseMs(int byteCount);

} // namespace tessaly
