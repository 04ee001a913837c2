/*
 * Implements the serial, TCP and UDP controls with Qt objects, plus the in-memory serial port
 * whose replies come from a function. The serial control turns its COM number into an entry of
 * SerialPortTable() only when it opens. It applies the baud from the settings text with fixed
 * 8-N-1 framing and watches Qt's error signal, so gone() can report a failed or replaced device;
 * setOpen(false) then setOpen(true) is the way back. The TCP control folds Qt's socket state and a
 * latched error flag into the kSock numbers. The UDP control passes each arriving datagram's size
 * to a handler, which reads the datagram with getData().
 */
#include "recorder_access/comm_controls.h"

#include <QCollator>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <sys/stat.h>

namespace tessaly {

// When TESSALY_SERIAL_PORTS is set, its list is taken in its own order with blank items dropped
// and no check that the paths exist, so " /dev/ttyA , ,/dev/ttyB" gives two entries, COM1 and
// COM2.
QStringList SerialPortTable()
{
    QStringList table;
    if (qEnvironmentVariableIsSet("TESSALY_SERIAL_PORTS")) {
        const QString list = qEnvironmentVariable("TESSALY_SERIAL_PORTS");
        for (const QString& part : list.split(QLatin1Char(','))) {
            const QString path = part.trimmed();
            if (!path.isEmpty())
                table << path;
        }
        return table;
    }
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        table << info.systemLocation();
    // Numeric collation puts ttyUSB2 before ttyUSB10, so COM numbers follow the device numbers
    // rather than plain character order.
    QCollator order;
    order.setNumericMode(true);
    std::sort(table.begin(), table.end(), [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
    return table;
}

// Takes the first IPv4 address of the first interface that is up and not loopback, in the order Qt
// lists them; the fallback covers a machine with no such interface.
QString MachineLocalIp()
{
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (!(nif.flags() & QNetworkInterface::IsUp) || (nif.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.ip().toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

// Looks at every interface, up or not, for the exact trimmed address. An unparsable text, an
// address no interface carries, or an entry without a broadcast address all give an empty string.
QString InterfaceBroadcastAddress(const QString& localIp)
{
    const QHostAddress local(localIp.trimmed());
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& e : nif.addressEntries()) {
            if (e.ip() == local && e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return e.broadcast().isNull() ? QString() : e.broadcast().toString();
        }
    }
    return {};
}

namespace {

// Only the first comma-separated field is read, so "19200, n, 8, 1" gives 19200; the parity, data
// and stop fields are never parsed.
int baudFromSettings(const QString& text, bool* ok)
{
    return text.section(QLatin1Char(','), 0, 0).trimmed().toInt(ok);
}

class qt_serial_port_control final : public serial_port_control {
public:
    qt_serial_port_control()
    {
        // Any error but a time-out means the device failed under the open port
        // (unplugged, hung up): reads and writes on it will never work again.
        QObject::connect(&m_port, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
            // Errors while the port is closed, and mere time-outs, leave the port usable and set
            // no flag.
            if (!m_port.isOpen() || e == QSerialPort::NoError || e == QSerialPort::TimeoutError)
                return;
            m_failed = true;
            // A hung-up device keeps its descriptor ready with nothing to
            // read: left open, every wait of this thread would turn at once.
            // The port closes from the event loop, out of the port's own
            // notification; the next exchange opens the path again.
            QMetaObject::invokeMethod(
                &m_port,
                [this] {
                    if (m_failed && m_port.isOpen())
                        m_port.close();
                },
                Qt::QueuedConnection);
        });
    }

    int portNumber() const override { return m_number; }

    // The number only picks the table entry at the next open, which is why it is refused while the
    // port is open.
    bool setPortNumber(int port) override
    {
        if (m_port.isOpen() || port < 1 || port > 16)
            return false;
        m_number = port;
        return true;
    }

    // Recomputed from the table on each call, so a device plugged in later raises the count
    // without reopening anything.
    int portCount() const override { return std::min<int>(16, static_cast<int>(SerialPortTable().size())); }

    QString settings() const override { return m_settings; }

    // The text is kept whenever its baud parses, even if applying it to an open port then fails
    // and false is returned.
    bool setSettings(const QString& text) override
    {
        bool ok = false;
        const int baud = baudFromSettings(text, &ok);
        if (!ok || baud <= 0)
            return false;
        m_settings = text;
        return !m_port.isOpen() || m_port.setBaudRate(baud);
    }

    bool isOpen() const override { return m_port.isOpen(); }

    // A closed port is never gone. Otherwise the latched failure flag answers first, and only then
    // is the device identity compared.
    bool gone() override
    {
        if (!m_port.isOpen())
            return false;
        if (m_failed)
            return true;
        // A device put back behind the same path is another device.
        struct stat byPath {};
        struct stat opened {};
        // Table entries may be bare names, which are looked up under /dev.
        const QString path = m_path.startsWith(QLatin1Char('/')) ? m_path : QStringLiteral("/dev/") + m_path;
        if (::stat(QFile::encodeName(path).constData(), &byPath) != 0)
            return true;
        if (::fstat(static_cast<int>(m_port.handle()), &opened) != 0)
            return true;
        // File system, inode and device id must all match, so a node recreated under the same path
        // counts as gone.
        return byPath.st_dev != opened.st_dev || byPath.st_ino != opened.st_ino || byPath.st_rdev != opened.st_rdev;
    }

    // Closing always succeeds and clears the failure flag; opening a port that is already open is
    // refused, so the caller must close first.
    bool setOpen(bool open) override
    {
        if (!open) {
            if (m_port.isOpen())
                m_port.close();
            m_failed = false;
            return true;
        }
        if (m_port.isOpen())
            return false;
        // Reset before opening so that a stale failure from the previous device does not mark the
        // new one as gone.
        m_failed = false;
        const QStringList table = SerialPortTable();
        if (m_number < 1 || m_number > table.size())
            return false;
        bool ok = false;
        const int baud = baudFromSettings(m_settings, &ok);
        // The table is read again at each open, so COM3 names whatever the third entry is at that
        // moment; the path is kept for gone().
        m_path = table.at(m_number - 1);
        m_port.setPortName(m_path);
        if (!m_port.open(QIODevice::ReadWrite))
            return false;
        // A stored setting that does not parse falls back to 9600. If any framing step fails the
        // port is closed again, so a false return never leaves it open and half configured.
        const bool set = m_port.setBaudRate(ok ? baud : 9600) && m_port.setDataBits(QSerialPort::Data8)
            && m_port.setParity(QSerialPort::NoParity) && m_port.setStopBits(QSerialPort::OneStop)
            && m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!set) {
            m_port.close();
            return false;
        }
        return true;
    }

    // Each read returns at least one byte; 0 or a negative length becomes 1.
    void setInputLength(int length) override { m_inputLength = std::max(1, length); }

    int inputCount() override
    {
        if (!m_port.isOpen())
            return 0;
        // Capped at 1 MiB so the count always fits the int the interface returns.
        return static_cast<int>(std::min<qint64>(m_port.bytesAvailable(), 1 << 20));
    }

    bool discardInput() override
    {
        if (!m_port.isOpen())
            return false;
        const bool ok = m_port.clear(QSerialPort::Input);
        // Anything still readable after the clear is read and dropped too; the result reports only
        // the clear.
        m_port.readAll();
        return ok;
    }

    bool discardOutput() override { return m_port.isOpen() && m_port.clear(QSerialPort::Output); }

    bool output(const QByteArray& bytes) override
    {
        if (!m_port.isOpen())
            return false;
        // A short write counts as a failure. flush pushes the buffered bytes toward the device
        // without waiting for them to leave.
        if (m_port.write(bytes) != bytes.size())
            return false;
        m_port.flush();
        return true;
    }

    QByteArray input() override
    {
        if (!m_port.isOpen())
            return {};
        // Returns at most the input length; the rest stays for the next call.
        return m_port.read(m_inputLength);
    }

private:
    QSerialPort m_port;
    QString m_path;
    bool m_failed = false;
    int m_number = 1;
    QString m_settings = QStringLiteral("9600, n, 8, 1");
    int m_inputLength = 256;
};

class qt_tcp_socket_control final : public tcp_socket_control {
public:
    qt_tcp_socket_control()
    {
        // The flag stays set until connectToRemote() or close(), so state() can tell a failed
        // connection from one never opened.
        QObject::connect(&m_socket, &QAbstractSocket::errorOccurred, [this](QAbstractSocket::SocketError) { m_error = true; });
    }

    void setRemotePort(quint16 port) override { m_remotePort = port; }
    void setRemoteHost(const QString& host) override { m_remoteHost = host.trimmed(); }
    void setLocalPort(quint16 port) override { m_localPort = port; }

    void connectToRemote() override
    {
        // abort drops any earlier connection at once; a non-zero local port is then bound before
        // connecting, while 0 leaves the choice to the system.
        m_socket.abort();
        m_error = false;
        if (m_localPort != 0)
            m_socket.bind(QHostAddress::AnyIPv4, m_localPort);
        m_socket.connectToHost(m_remoteHost, m_remotePort);
    }

    void close() override
    {
        m_socket.abort();
        m_error = false;
    }

    int state() const override
    {
        switch (m_socket.state()) {
        case QAbstractSocket::UnconnectedState:
            return m_error ? kSockError : kSockClosed;
        case QAbstractSocket::HostLookupState:
            return kSockResolving;
        case QAbstractSocket::ConnectingState:
        // A socket that is only bound counts as connecting.
        case QAbstractSocket::BoundState:
            return kSockConnecting;
        case QAbstractSocket::ConnectedState:
            return m_error ? kSockError : kSockConnected;
        case QAbstractSocket::ClosingState:
            return kSockClosing;
        default:
            return kSockError;
        }
    }

    // An IPv4-mapped IPv6 peer is shown as plain dotted IPv4; before any connection the configured
    // host text is returned as given.
    QString remoteHostIp() const override
    {
        const QHostAddress peer = m_socket.peerAddress();
        if (peer.isNull())
            return m_remoteHost;
        bool ok = false;
        const QHostAddress v4(peer.toIPv4Address(&ok));
        return ok ? v4.toString() : peer.toString();
    }

    QString localIp() const override
    {
        const QHostAddress local = m_socket.localAddress();
        return local.isNull() ? MachineLocalIp() : local.toString();
    }

    qint64 bytesReceived() const override { return m_socket.bytesAvailable(); }
    QByteArray getData() override { return m_socket.readAll(); }

    bool sendData(const QByteArray& bytes) override
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        if (m_socket.write(bytes) != bytes.size())
            return false;
        m_socket.flush();
        return true;
    }

private:
    QTcpSocket m_socket;
    QString m_remoteHost;
    quint16 m_remotePort = 0;
    quint16 m_localPort = 0;
    bool m_error = false;
};

class qt_udp_socket_control final : public udp_socket_control {
public:
    qt_udp_socket_control()
    {
        // m_read is reset for each datagram. When the handler did not call getData(), the
        // zero-length receive takes the datagram off the queue, so the loop moves on instead of
        // spinning on it.
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] {
            // Hands over each datagram waiting; one the handler does not read is dropped.
            while (m_socket.hasPendingDatagrams()) {
                m_read = false;
                if (m_handler)
                    m_handler(m_socket.pendingDatagramSize());
                if (!m_read)
                    m_socket.receiveDatagram(0);
            }
        });
    }

    void setRemoteHost(const QString& host) override { m_remoteHost = host.trimmed(); }

    // Port 0 is only recorded and the socket is left as it is; a socket already bound is not
    // rebound, so changing the port needs close() first.
    bool setLocalPort(quint16 port) override
    {
        m_localPort = port;
        if (port == 0)
            return true;
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            return false;
        return m_socket.bind(QHostAddress::AnyIPv4, port);
    }

    void setRemotePort(quint16 port) override { m_remotePort = port; }
    void close() override { m_socket.close(); }
    int state() const override { return m_socket.state() == QAbstractSocket::UnconnectedState ? kSockClosed : kSockOpen; }
    QString localIp() const override { return MachineLocalIp(); }
    QString remoteHostIp() const override { return m_sender; }

    // Sets m_read even with nothing pending, which keeps the arrival loop from discarding. The
    // sender is kept for remoteHostIp(), with mapped addresses shown as IPv4.
    QByteArray getData() override
    {
        m_read = true;
        if (!m_socket.hasPendingDatagrams())
            return {};
        const QNetworkDatagram d = m_socket.receiveDatagram();
        bool ok = false;
        const QHostAddress v4(d.senderAddress().toIPv4Address(&ok));
        m_sender = ok ? v4.toString() : d.senderAddress().toString();
        return d.data();
    }

    bool sendData(const QByteArray& bytes) override
    {
        // The host must be a literal address, since no name lookup is done: a name gives a null
        // address and the send is refused, as is port 0.
        const QHostAddress to(m_remoteHost);
        if (to.isNull() || m_remotePort == 0)
            return false;
        return m_socket.writeDatagram(bytes, to, m_remotePort) == bytes.size();
    }

    void setDataArrival(std::function<void(qint64)> handler) override { m_handler = std::move(handler); }

private:
    QUdpSocket m_socket;
    QString m_remoteHost;
    quint16 m_localPort = 0;
    quint16 m_remotePort = 0;
    QString m_sender;
    bool m_read = false;
    std::function<void(qint64)> m_handler;
};

} // namespace

bool in_memory_port::setPortNumber(int port)
{
    if (m_open || port < 1 || port > 16)
        return false;
    m_number = port;
    return true;
}

bool in_memory_port::setSettings(const QString& text)
{
    bool ok = false;
    const int baud = baudFromSettings(text, &ok);
    if (!ok || baud <= 0)
        return false;
    m_settings = text;
    return true;
}

// Opening and closing both empty the pending input, so replies never carry over a reopen; closing
// a closed port still succeeds.
bool in_memory_port::setOpen(bool open)
{
    if (open && m_open)
        return false;
    m_open = open;
    m_input.clear();
    return true;
}

void in_memory_port::setInputLength(int length)
{
    m_inputLength = std::max(1, length);
}

// Input is emptied whether or not the port is open; the result only reports whether it was open.
bool in_memory_port::discardInput()
{
    m_input.clear();
    return m_open;
}

// The far end's reply is appended synchronously, so inputCount() sees it right after output(); an
// empty reply adds nothing.
bool in_memory_port::output(const QByteArray& bytes)
{
    if (!m_open)
        return false;
    if (m_peer)
        m_input.append(m_peer(bytes));
    return true;
}

// Queued input is handed out in chunks of the input length; 600 queued bytes with length 256 come
// out as 256, 256, then 88.
QByteArray in_memory_port::input()
{
    const QByteArray out = m_input.left(m_inputLength);
    m_input.remove(0, out.size());
    return out;
}

std::unique_ptr<serial_port_control> makeQtSerialPortControl()
{
    return std::make_unique<qt_serial_port_control>();
}

std::unique_ptr<tcp_socket_control> makeQtTcpSocketControl()
{
    return std::make_unique<qt_tcp_socket_control>();
}

std::unique_ptr<udp_socket_control> makeQtUdpSocketControl()
{
    return std::make_unique<qt_udp_socket_control>();
}

} // namespace tessaly
