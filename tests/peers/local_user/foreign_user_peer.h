#pragma once
// Runs foreign_user_peer.py: a process of another local user (nobody) that
// squats a socket name, answers as another user, or connects to ours. Only
// root can become another user: tests skip without it.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <unistd.h>

namespace tessaly::testing {

class ForeignUser {
public:
    static bool possible() { return ::geteuid() == 0; }

    // A listener ("squat" or "listen"): true once it listens.
    bool listen(const QStringList& args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TESSALY_FOREIGN_USER_PEER)} + args);
        if (!m_process.waitForStarted(30000))
            return false;
        while (!m_output.contains("READY\n")) {
            if (!m_process.waitForReadyRead(30000))
                return false;
            m_output += m_process.readAllStandardOutput();
        }
        return true;
    }
    // What the listener printed so far ("GOT <n>" per connection).
    QByteArray output()
    {
        m_process.waitForReadyRead(200);
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }
    // "connect": runs to its end and returns its line ("REPLY <n>" or "REFUSED <why>").
    static QString connect(const QString& path)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSALY_FOREIGN_USER_PEER), QStringLiteral("connect"), path});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    ~ForeignUser()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace tessaly::testing
