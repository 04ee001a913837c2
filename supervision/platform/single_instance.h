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

// Where a program's running instance listens, or why no place can be trusted.
//
// The socket lives in a folder only this user can create entries in: the
// user's runtime folder ($XDG_RUNTIME_DIR, else /run/user/<uid> when it
// exists), else a folder "tessaly-<uid>" of ours in the temporary folder,
// created with mode 0700. Whichever it is must be a real folder (not a link)
// owned by the process's uid with no access for anyone else; otherwise the
// address carries an error and nothing is handed over or listened on. The
// socket's name holds the program title, the uid and a hash of the install
// root, so that only the same user's instance of the same installation is found.
struct hand_over_address {
    QString path;   // the socket's full path; empty with an error
    QString error;  // why the folder cannot be used (English, one line)
    bool ok() const { return error.isEmpty(); }
};
hand_over_address handOverAddress(const QString& programTitle);

// What listens at a socket path.
enum class instance_state {
    none,     // nothing answers (no file, a stale socket or a plain file of ours)
    ours,     // an instance of this user answers
    foreign,  // the name or the process answering belongs to another user
};
struct instance_probe {
    instance_state state = instance_state::none;
    QString error;  // for foreign: who holds the name (English, one line)
    qint64 pid = 0; // for ours: the process that answered
};

// Looks at the socket file (its owner) and, when something answers, at the
// answering process's credentials (SO_PEERCRED).
instance_probe probeInstance(const QString& socketPath, int timeoutMs = 500);
// True when an instance of this user answers at the path.
bool instanceRunning(const QString& socketPath, int timeoutMs = 500);

// Sends data of a kind to the running instance and waits for its answer.
// Nothing when no instance of this user answered within the time-out (error,
// when given, then says why; a process of another user is never sent anything).
// Wire format: kind (4 bytes, little-endian), size (4 bytes), the data; the
// answer is a 4-byte little-endian value.
// The running copy answers once its window's thread has taken the data, which a
// busy machine or a long load can delay for seconds. The bound only ends the
// wait for a copy that hangs: the sender then closes its side of the
// connection, and a copy that reads the data later drops it (the sender was
// told it was not taken); an answer sent just before is still read.
inline constexpr int kHandOverAnswerMs = 30000;
// answeredBy, when given, gets the process id of the instance that answered.
std::optional<qint32> sendHandOver(const QString& socketPath, quint32 kind, const QByteArray& data,
                                   int timeoutMs = kHandOverAnswerMs, QString* error = nullptr,
                                   qint64* answeredBy = nullptr);

// Receives hand-overs. Only the same user may connect: the socket is made
// accessible to its owner only and each connection's credentials are checked.
// Data larger than maxSize is refused unread; a connection that does not
// deliver within the time-out is dropped.
class hand_over_server : public QObject {
    Q_OBJECT
public:
    using hand_over_handler = std::function<qint32(quint32 kind, const QByteArray& data)>;
    using refused_handler = std::function<void(quint32 declaredSize)>;
    using abandoned_handler = std::function<void(quint32 kind, const QByteArray& data)>;

    explicit hand_over_server(QObject* parent = nullptr);
    ~hand_over_server() override;

    void setMaxSize(int bytes) { m_maxSize = bytes; }
    void set_handler(hand_over_handler h) { m_handler = std::move(h); }
    void set_refused_handler(refused_handler h) { m_refused = std::move(h); }
    // Called, in place of the handler, for data whose sender gave up waiting
    // before it could be read: it is dropped.
    void set_abandoned_handler(abandoned_handler h) { m_abandoned = std::move(h); }

    // Starts listening at the path. A stale socket of ours (nobody answers) or
    // a plain file of ours in its place is replaced; a name held by another
    // user, a folder in its place or a live instance is refused (lastError).
    [[nodiscard]] bool listen(const QString& socketPath);
    // Stops listening and removes the socket file.
    void close();
    bool isListening() const;
    QString lastError() const { return m_error; }
    // Connections refused because they came from another user.
    int foreignRefused() const { return m_foreignRefused; }

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* s);
    void finish(QLocalSocket* s, qint32 reply);

    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_buffers;
    hand_over_handler m_handler;
    refused_handler m_refused;
    abandoned_handler m_abandoned;
    int m_maxSize = 255;
    int m_foreignRefused = 0;
    QString m_error;
};

} // namespace tessaly::platform
