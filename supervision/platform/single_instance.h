#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tessaly::platform {

// The local socket name of a program's running instance: the program title,
// the user and the install root, so that only the same user's instance of the
// same installation is found.
QString handOverServerName(const QString& programTitle);

// True when a running instance listens under the name.
bool instanceRunning(const QString& serverName, int timeoutMs = 500);

// Sends data of a kind to the running instance and waits for its answer.
// Nothing when no instance answered within the time-out.
// Wire format: kind (4 bytes, little-endian), size (4 bytes), the data; the
// answer is a 4-byte little-endian value.
std::optional<qint32> sendHandOver(const QString& serverName, quint32 kind, const QByteArray& data,
                                   int timeoutMs = 1500);

// Receives hand-overs. Only the same user may connect (the socket is made
// accessible to its owner only). Data larger than maxSize is refused unread;
// a connection that does not deliver within the time-out is dropped.
class hand_over_server : public QObject {
    Q_OBJECT
public:
    using hand_over_handler = std::function<qint32(quint32 kind, const QByteArray& data)>;
    using refused_handler = std::function<void(quint32 declaredSize)>;

    explicit hand_over_server(QObject* parent = nullptr);
    ~hand_over_server() override;

    void setMaxSize(int bytes) { m_maxSize = bytes; }
    void set_handler(hand_over_handler h) { m_handler = std::move(h); }
    void set_refused_handler(refused_handler h) { m_refused = std::move(h); }

    // Starts listening; replaces a stale socket left by an instance that died.
    bool listen(const QString& serverName);
    void close();
    bool isListening() const;

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* s);
    void finish(QLocalSocket* s, qint32 reply);

    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_buffers;
    hand_over_handler m_handler;
    refused_handler m_refused;
    int m_maxSize = 255;
};

} // namespace tessaly::platform
