#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The serial port, the TCP socket, the UDP socket and the status line that the
// transport drives. Each offers only the operations the transport uses; the
// program fills them with Qt objects, tests may use them as they are.
namespace tessaly {

class serial_port_control {
public:
    virtual ~serial_port_control() = default;

    // COM number, 1 to 16: entry n of SerialPortTable(). Cannot change while open.
    virtual int portNumber() const = 0;
    virtual bool setPortNumber(int port) = 0;
    // The COM numbers that name a device: 1 to this count (at most 16).
    virtual int portCount() const { return 16; }
    // "<baud>, n, 8, 1".
    virtual QString settings() const = 0;
    virtual bool setSettings(const QString& text) = 0;
    virtual bool isOpen() const = 0;
    // Opens (true) or closes (false); opening fails when the port does not exist or is in use.
    virtual bool setOpen(bool open) = 0;
    // The open device is gone (an I/O error or a hang-up on it, or its path
    // now names another device or none): only closing it and opening the
    // path again reaches the line.
    virtual bool gone() { return false; }
    // The most bytes one input() returns.
    virtual void setInputLength(int length) = 0;
    // Bytes waiting to be read.
    virtual int inputCount() = 0;
    virtual bool discardInput() = 0;
    virtual bool discardOutput() = 0;
    virtual bool output(const QByteArray& bytes) = 0;
    // The bytes waiting, at most the input length.
    virtual QByteArray input() = 0;
};

// Socket states, as numbers: 0 closed, 7 connected, 8 closing, 9 error,
// other values while resolving or connecting (4 resolving, 6 connecting).
constexpr int kSockClosed = 0;
constexpr int kSockOpen = 1;
constexpr int kSockResolving = 4;
constexpr int kSockConnecting = 6;
constexpr int kSockConnected = 7;
constexpr int kSockClosing = 8;
constexpr int kSockError = 9;

class tcp_socket_control {
public:
    virtual ~tcp_socket_control() = default;

    virtual void setRemotePort(quint16 port) = 0;
    virtual void setRemoteHost(const QString& host) = 0;
    virtual void setLocalPort(quint16 port) = 0;
    // Starts connecting; does not wait.
    virtual void connectToRemote() = 0;
    virtual void close() = 0;
    virtual int state() const = 0;
    virtual QString remoteHostIp() const = 0;
    virtual QString localIp() const = 0;
    virtual qint64 bytesReceived() const = 0;
    virtual QByteArray getData() = 0;
    virtual bool sendData(const QByteArray& bytes) = 0;
};

class udp_socket_control {
public:
    virtual ~udp_socket_control() = default;

    virtual void setRemoteHost(const QString& host) = 0;
    // A non-zero port binds the socket to it (state 1); 0 only records it.
    virtual bool setLocalPort(quint16 port) = 0;
    virtual void setRemotePort(quint16 port) = 0;
    virtual void close() = 0;
    virtual int state() const = 0;
    virtual QString localIp() const = 0;
    // The sender of the datagram last read by getData().
    virtual QString remoteHostIp() const = 0;
    // One datagram, whole.
    virtual QByteArray getData() = 0;
    virtual bool sendData(const QByteArray& bytes) = 0;
    // Called with the size of each datagram that arrives.
    virtual void setDataArrival(std::function<void(qint64)> handler) = 0;
};

// Panel texts of the main window's status line.
using status_line_sink = std::function<void(int panel, const QString& text)>;

// The serial devices that COM1, COM2 ... name, COM1 first: the paths listed in
// TESSALY_SERIAL_PORTS (comma-separated) when it is set, else the machine's
// serial devices in a stable order.
QStringList SerialPortTable();

// The local IPv4 address of this machine: the first non-loopback address of an
// interface that is up, else 127.0.0.1.
QString MachineLocalIp();

// The broadcast address of the interface carrying localIp; empty when it has none.
QString InterfaceBroadcastAddress(const QString& localIp);

// A serial port whose far end is a function, in memory: each frame written
// gets, as input, the bytes the function returns for it (nothing: no reply).
// The transport drives it as it drives a real port; for fast tests of
// request modules, and for replaying recorded exchanges.
class in_memory_port final : public serial_port_control {
public:
    using far_end = std::function<QByteArray(const QByteArray& frame)>;
    explicit in_memory_port(far_end peer)
        : m_peer(std::move(peer))
    {
    }

    int portNumber() const override { return m_number; }
    bool setPortNumber(int port) override;
    QString settings() const override { return m_settings; }
    bool setSettings(const QString& text) override;
    bool isOpen() const override { return m_open; }
    bool setOpen(bool open) override;
    void setInputLength(int length) override;
    int inputCount() override { return m_open ? static_cast<int>(m_input.size()) : 0; }
    bool discardInput() override;
    bool discardOutput() override { return m_open; }
    bool output(const QByteArray& bytes) override;
    QByteArray input() override;

private:
    far_end m_peer;
    QByteArray m_input;
    int m_number = 1;
    QString m_settings = QStringLiteral("9600, n, 8, 1");
    bool m_open = false;
    int m_inputLength = 256;
};

// Controls backed by QSerialPort, QTcpSocket and QUdpSocket. They live on the
// thread that creates them (the recorder session's).
std::unique_ptr<serial_port_control> makeQtSerialPortControl();
std::unique_ptr<tcp_socket_control> makeQtTcpSocketControl();
std::unique_ptr<udp_socket_control> makeQtUdpSocketControl();

} // namespace tessaly
