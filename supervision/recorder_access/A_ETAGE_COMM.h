#pragma once
#include "core/Global_Connected_Devices.h"
#include "recorder_access/comm_controls.h"
#include "recorder_access/recorder_session.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// The transport: carries one request frame to a recorder over its link (serial
// port, RTU frames over TCP to a converter, MODBUS TCP) and collects the reply.
// Every routine works on the current recorder session (recorder_session.h):
// they run inside its jobs, on its thread.
namespace tessaly {

// Result codes of the transport (the same numbers as ModbusStatus).
constexpr std::uint8_t kCommOk = 0;
constexpr std::uint8_t kCommNoAnswer = 15;
constexpr std::uint8_t kCommUnusable = 68;

// Replies of this many bytes on the link, or more, are refused.
constexpr int kMaxLinkReply = 160;
// The most datagrams kept by one discovery.
constexpr int kMaxUdpAnswers = 256;
// The most bytes of a datagram kept as text.
constexpr int kUdpTextBytes = 1001;

// The link state and settings of the current recorder session.
comm_data& comm();
transport_settings& transportSettings();
// The links of the current recorder session (recorder_session::links()).
device_table& session_links();

// The controls the transport drives. Without installed ones, the session
// creates Qt-backed controls of its own, on its thread. Installed controls stay owned by the caller;
// nullptr returns to the transport's own.
void InstallCommControls(serial_port_control* serial, tcp_socket_control* tcp, udp_socket_control* udp);
serial_port_control& SerialControl();
tcp_socket_control& TcpControl();
udp_socket_control& UdpControl();

// Panel texts of the status line; without a sink they are dropped. The sink
// is called on the thread of context (the window's), or at once without one.
void SetStatusLine(status_line_sink sink, QObject* context = nullptr);
void SetStatusText(int panel, const QString& text);

// Waits on the session thread until done() holds or the deadline passes; an
// abort of the link ends the wait at once.
bool WaitInExchange(const std::function<bool()>& done, qint64 deadlineMs);

void InitComm();
std::uint8_t SendFrame(const DeviceRecord& device, std::uint8_t attempt);
std::uint8_t ReceiveFrame(std::int16_t timeoutMs, const DeviceRecord& device);
std::uint8_t OpenComPort(std::uint8_t port, std::int32_t baud);
void CloseComPort(std::uint8_t port);
void CloseAllComPorts();
[[nodiscard]] bool TryOpenComPort(std::int16_t port);
std::int16_t ListComPorts(std::vector<std::uint8_t>& ports);
void InitTcpSocket();
void ResetTcpSocket();
void ConnectTcp(const DeviceRecord& device);
void CloseComm();

void InitUdpDiscovery();
void ResetUdpSocket();
void OnUdpData(std::int32_t byteCount);
std::vector<UdpAnswerRecord> GetUdpAnswers();
// The text kept of a discovery answer: its first kUdpTextBytes bytes, Latin-1, NULs as blanks.
QString UdpAnswerText(const QByteArray& datagram);
void SendUdp(const QByteArray& bytes);
QString GetLocalIp();

// Milliseconds that n bytes take on a 115200-baud line, rounded half to even.
int SerialPauseMs(int byteCount);

} // namespace tessaly
