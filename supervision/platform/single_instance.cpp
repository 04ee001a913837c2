#include "platform/single_instance.h"

#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QDeadlineTimer>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace tessaly::platform {

namespace {

constexpr int kHeaderSize = 8;
constexpr int kConnectionTimeoutMs = 5000;
// After the sender gave up, how long it still reads an answer that the
// instance sent before it saw the sender go.
constexpr int kGivenUpGraceMs = 2000;

// True when the process at the other end of the connection has closed its
// side: it gave up waiting for the answer (or has ended).
bool senderGone(QLocalSocket* s)
{
    const qintptr fd = s->socketDescriptor();
    if (fd < 0)
        return true;
    pollfd p{static_cast<int>(fd), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

QString plain(const QString& s)
{
    QString out;
    for (const QChar c : s)
        out.append(c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_'));
    return out;
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(static_cast<uint>(mode & 07777), 4, 8, QLatin1Char('0'));
}

// Empty when the folder is a real folder of this uid that nobody else may
// enter or write; else why not.
QString privateFolderProblem(const QString& folder)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("the folder %1 cannot be used: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("the folder %1 is a symbolic link, not a private folder").arg(folder);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (st.st_uid != ::getuid())
        return QStringLiteral("the folder %1 is not ours: it belongs to uid %2 (we are uid %3)")
            .arg(folder)
            .arg(st.st_uid)
            .arg(::getuid());
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("the folder %1 is open to other users (mode %2); it must be 0700")
            .arg(folder, modeText(st.st_mode));
    return {};
}

// The credentials of the process at the other end of a connected local socket.
std::optional<ucred> peerCredentials(qintptr fd)
{
    struct ucred cred = {};
    socklen_t len = sizeof cred;
    if (fd < 0 || ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return std::nullopt;
    return cred;
}

std::optional<uid_t> peerUid(qintptr fd)
{
    const std::optional<ucred> cred = peerCredentials(fd);
    return cred ? std::optional<uid_t>(cred->uid) : std::nullopt;
}

QString foreignPeer(const QString& path, std::optional<uid_t> uid)
{
    return uid ? QStringLiteral("the process listening at %1 runs as uid %2, not as this user (uid %3)")
                     .arg(path)
                     .arg(*uid)
                     .arg(::getuid())
               : QStringLiteral("the process listening at %1 cannot be identified").arg(path);
}

} // namespace

hand_over_address handOverAddress(const QString& programTitle)
{
    hand_over_address address;
    const uid_t uid = ::getuid();
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!folder.isEmpty() && !QDir::isAbsolutePath(folder)) {
        address.error = QStringLiteral("XDG_RUNTIME_DIR (%1) is not an absolute path").arg(folder);
        return address;
    }
    if (folder.isEmpty()) {
        const QString userRuntime = QStringLiteral("/run/user/%1").arg(uid);
        if (QFileInfo::exists(userRuntime)) {
            folder = userRuntime;
        } else {
            folder = QDir::tempPath() + QStringLiteral("/tessaly-%1").arg(uid);
            // Made private from the start; one that exists is checked below.
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
                address.error = QStringLiteral("the folder %1 cannot be made: %2")
                                    .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
                return address;
            }
        }
    }
    address.error = privateFolderProblem(folder);
    if (!address.ok())
        return address;

    // The canonical root: a link or a relative spelling names the same copy.
    const QFileInfo info(rootFolder());
    const QString canonical = info.canonicalFilePath();
    const QByteArray root = (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8();
    const QByteArray h = QCryptographicHash::hash(root, QCryptographicHash::Sha1).toHex().left(8);
    address.path = QDir(folder).filePath(plain(programTitle) + QStringLiteral("-%1-").arg(uid) + QString::fromLatin1(h));
    return address;
}

instance_probe probeInstance(const QString& socketPath, int timeoutMs)
{
    instance_probe probe;
    struct stat st = {};
    if (::lstat(QFile::encodeName(socketPath).constData(), &st) != 0)
        return probe;
    if (st.st_uid != ::getuid()) {
        probe.state = instance_state::foreign;
        probe.error = QStringLiteral("%1 is not ours: it belongs to uid %2 (we are uid %3)")
                          .arg(socketPath)
                          .arg(st.st_uid)
                          .arg(::getuid());
        return probe;
    }
    if (!S_ISSOCK(st.st_mode))
        return probe;
    QLocalSocket s;
    s.connectToServer(socketPath);
    if (!s.waitForConnected(timeoutMs))
        return probe;
    const std::optional<ucred> cred = peerCredentials(s.socketDescriptor());
    s.abort();
    if (!cred || cred->uid != ::getuid()) {
        probe.state = instance_state::foreign;
        probe.error = foreignPeer(socketPath, cred ? std::optional<uid_t>(cred->uid) : std::nullopt);
        return probe;
    }
    probe.state = instance_state::ours;
    probe.pid = cred->pid;
    return probe;
}

bool instanceRunning(const QString& socketPath, int timeoutMs)
{
    return probeInstance(socketPath, timeoutMs).state == instance_state::ours;
}

std::optional<qint32> sendHandOver(const QString& socketPath, quint32 kind, const QByteArray& data, int timeoutMs,
                                   QString* error, qint64* answeredBy)
{
    const auto fail = [error](const QString& why) -> std::optional<qint32> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QLocalSocket s;
    s.connectToServer(socketPath);
    if (!s.waitForConnected(timeoutMs))
        return fail(QStringLiteral("nothing answers at %1").arg(socketPath));
    // Checked on the connection itself: nothing goes to another user's process.
    const std::optional<ucred> cred = peerCredentials(s.socketDescriptor());
    if (!cred || cred->uid != ::getuid()) {
        s.abort();
        return fail(foreignPeer(socketPath, cred ? std::optional<uid_t>(cred->uid) : std::nullopt));
    }
    if (answeredBy)
        *answeredBy = cred->pid;
    QByteArray frame(kHeaderSize, '\0');
    qToLittleEndian<quint32>(kind, frame.data());
    qToLittleEndian<quint32>(static_cast<quint32>(data.size()), frame.data() + 4);
    frame.append(data);
    s.write(frame);
    if (!s.waitForBytesWritten(timeoutMs))
        return fail(QStringLiteral("the instance at %1 did not take the data").arg(socketPath));
    QByteArray answer;
    const auto readAnswer = [&s, &answer](int waitMs) {
        QDeadlineTimer deadline(waitMs);
        while (answer.size() < 4) {
            if (s.bytesAvailable() == 0 && !s.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return false;
            answer.append(s.read(4 - answer.size()));
        }
        return true;
    };
    if (!readAnswer(timeoutMs)) {
        // The sender gives up: it says so by closing its side of the
        // connection, and the instance drops a line whose sender has gone.
        // An answer already on its way (the line was taken just before) is
        // still read.
        if (s.state() != QLocalSocket::ConnectedState || ::shutdown(static_cast<int>(s.socketDescriptor()), SHUT_WR) != 0
            || !readAnswer(kGivenUpGraceMs))
            return fail(QStringLiteral("the instance at %1 did not answer").arg(socketPath));
    }
    s.disconnectFromServer();
    return qFromLittleEndian<qint32>(answer.constData());
}

hand_over_server::hand_over_server(QObject* parent) : QObject(parent) {}

hand_over_server::~hand_over_server()
{
    close();
}

bool hand_over_server::listen(const QString& socketPath)
{
    close();
    m_error.clear();
    struct stat st = {};
    const QByteArray native = QFile::encodeName(socketPath);
    if (::lstat(native.constData(), &st) == 0) {
        const instance_probe probe = probeInstance(socketPath, 200);
        if (probe.state == instance_state::foreign) {
            m_error = probe.error;
            return false;
        }
        if (probe.state == instance_state::ours) {
            m_error = QStringLiteral("another instance already listens at %1").arg(socketPath);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            m_error = QStringLiteral("a folder stands at %1 in place of the socket").arg(socketPath);
            return false;
        }
        // A socket left by an instance that ended abnormally, or a plain file
        // of ours in its place: it would hide this instance, so it goes.
        if (::unlink(native.constData()) != 0 && errno != ENOENT) {
            m_error = QStringLiteral("%1 cannot be replaced: %2")
                          .arg(socketPath, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &hand_over_server::onNewConnection);
    if (m_server->listen(socketPath))
        return true;
    m_error = QStringLiteral("cannot listen at %1: %2").arg(socketPath, m_server->errorString());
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
    // Removes the socket file too.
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
        const std::optional<uid_t> uid = peerUid(s->socketDescriptor());
        if (!uid || *uid != ::getuid()) {
            ++m_foreignRefused;
            s->abort();
            s->deleteLater();
            continue;
        }
        m_buffers.insert(s, QByteArray());
        connect(s, &QLocalSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] {
            if (m_buffers.remove(s))
                s->deleteLater();
        });
        QTimer::singleShot(kConnectionTimeoutMs, s, [this, s] {
            if (!m_buffers.contains(s))
                return;
            // What came while this thread was busy is taken first: only a
            // connection that delivers nothing is dropped.
            if (s->bytesAvailable() > 0 || s->waitForReadyRead(0))
                onReadyRead(s);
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
    // A sender that gave up before this thread could read its line was told
    // it was not taken: the line is dropped, not carried out later.
    if (senderGone(s)) {
        if (m_abandoned)
            m_abandoned(kind, data);
        s->abort();
        s->deleteLater();
        return;
    }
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
