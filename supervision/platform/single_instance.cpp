#include "platform/single_instance.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

namespace tessaly::platform {

namespace {

constexpr int kHeaderSize = 8;
constexpr int kConnectionTimeoutMs = 5000;

QString userName()
{
    QString u = qEnvironmentVariable("USER");
    if (u.isEmpty())
        u = qEnvironmentVariable("LOGNAME");
    if (u.isEmpty())
        u = QStringLiteral("user");
    return u;
}

QString plain(const QString& s)
{
    QString out;
    for (const QChar c : s)
        out.append(c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_'));
    return out;
}

} // namespace

QString handOverServerName(const QString& programTitle)
{
    // The canonical root: a link or a relative spelling names the same copy.
    const QFileInfo info(rootFolder());
    const QString canonical = info.canonicalFilePath();
    const QByteArray root = (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8();
    const QByteArray h = QCryptographicHash::hash(root, QCryptographicHash::Sha1).toHex().left(8);
    return plain(programTitle) + QLatin1Char('-') + plain(userName()) + QLatin1Char('-')
           + QString::fromLatin1(h);
}

bool instanceRunning(const QString& serverName, int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(serverName);
    const bool ok = s.waitForConnected(timeoutMs);
    if (ok)
        s.disconnectFromServer();
    return ok;
}

std::optional<qint32> sendHandOver(const QString& serverName, quint32 kind, const QByteArray& data,
                                   int timeoutMs)
{
    QLocalSocket s;
    s.connectToServer(serverName);
    if (!s.waitForConnected(timeoutMs))
        return std::nullopt;
    QByteArray frame(kHeaderSize, '\0');
    qToLittleEndian<quint32>(kind, frame.data());
    qToLittleEndian<quint32>(static_cast<quint32>(data.size()), frame.data() + 4);
    frame.append(data);
    s.write(frame);
    if (!s.waitForBytesWritten(timeoutMs))
        return std::nullopt;
    QByteArray answer;
    while (answer.size() < 4) {
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(timeoutMs))
            return std::nullopt;
        answer.append(s.read(4 - answer.size()));
    }
    s.disconnectFromServer();
    return qFromLittleEndian<qint32>(answer.constData());
}

hand_over_server::hand_over_server(QObject* parent) : QObject(parent) {}

hand_over_server::~hand_over_server()
{
    close();
}

bool hand_over_server::listen(const QString& serverName)
{
    close();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &hand_over_server::onNewConnection);
    if (m_server->listen(serverName))
        return true;
    // A socket file left behind by an instance that ended abnormally: nobody
    // answers on it, so it may be replaced.
    if (!instanceRunning(serverName, 200)) {
        QLocalServer::removeServer(serverName);
        if (m_server->listen(serverName))
            return true;
    }
    delete m_server;
    m_server = nullptr;
    return false;
}

void hand_over_server::close()
{
    if (!m_server)
        return;
    const auto sockets = m_buffers.keys();
    m_buffers.clear();
    for (QLocalSocket* s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

bool hand_over_server::isListening() const
{
    return m_server && m_server->isListening();
}

void hand_over_server::onNewConnection()
{
    while (QLocalSocket* s = m_server->nextPendingConnection()) {
        m_buffers.insert(s, QByteArray());
        connect(s, &QLocalSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] {
            if (m_buffers.remove(s))
                s->deleteLater();
        });
        QTimer::singleShot(kConnectionTimeoutMs, s, [this, s] {
            if (m_buffers.remove(s)) {
                s->abort();
                s->deleteLater();
            }
        });
        if (s->bytesAvailable() > 0)
            onReadyRead(s);
    }
}

void hand_over_server::onReadyRead(QLocalSocket* s)
{
    auto it = m_buffers.find(s);
    if (it == m_buffers.end())
        return;
    QByteArray& buf = it.value();
    // Read no more than one header and the largest data allowed.
    const qint64 room = kHeaderSize + m_maxSize - buf.size();
    if (room > 0)
        buf.append(s->read(room));
    if (buf.size() < kHeaderSize)
        return;
    const quint32 kind = qFromLittleEndian<quint32>(buf.constData());
    const quint32 size = qFromLittleEndian<quint32>(buf.constData() + 4);
    if (size > static_cast<quint32>(m_maxSize)) {
        if (m_refused)
            m_refused(size);
        finish(s, 0);
        return;
    }
    if (static_cast<quint32>(buf.size() - kHeaderSize) < size)
        return;
    const QByteArray data = buf.mid(kHeaderSize, size);
    m_buffers.remove(s);
    finish(s, m_handler ? m_handler(kind, data) : 0);
}

void hand_over_server::finish(QLocalSocket* s, qint32 reply)
{
    m_buffers.remove(s);
    QByteArray answer(4, '\0');
    qToLittleEndian<qint32>(reply, answer.data());
    s->write(answer);
    s->flush();
    s->disconnectFromServer();
    s->deleteLater();
}

} // namespace tessaly::platform
