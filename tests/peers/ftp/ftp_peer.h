#pragma once
// Starts the pyftpdlib test server (ftp_peer.py) on 127.0.0.1 with a free port
// and stops it at the end of the scope.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>

namespace tessaly::testing {

class FtpPeer {
public:
    // Serves root to user/password; fakes are "folder=name" listing entries;
    // options are more of the script's options ("--trickle", "2"; "--mute").
    bool start(const QString& root, const QString& user = QStringLiteral("uploadhis"),
               const QString& password = QStringLiteral("583920"), const QStringList& fakes = {},
               const QStringList& options = {})
    {
        QString python = qEnvironmentVariable("TESSALY_TEST_PYTHON", QStringLiteral("/usr/bin/python3"));
        QStringList args{QStringLiteral(TESSALY_FTP_PEER_SCRIPT), QStringLiteral("--root"), root,
                         QStringLiteral("--user"), user, QStringLiteral("--password"), password};
        for (const QString& f : fakes)
            args << QStringLiteral("--fake") << f;
        args << options;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, args);
        if (!m_process.waitForStarted(30000))
            return false;
        QByteArray line;
        while (!line.contains('\n')) {
            if (!m_process.waitForReadyRead(30000))
                return false;
            line += m_process.readAllStandardOutput();
        }
        if (!line.startsWith("PORT "))
            return false;
        m_port = static_cast<quint16>(line.mid(5).trimmed().toUInt());
        return m_port != 0;
    }
    quint16 port() const { return m_port; }
    // The server stops answering but keeps its sockets open.
    void freeze() { ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
        m_process.kill();
        m_process.waitForFinished(30000);
    }
    ~FtpPeer() { stop(); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace tessaly::testing
