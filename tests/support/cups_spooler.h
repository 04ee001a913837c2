#pragma once
// A CUPS spooler of the test's own: cupsd with its own configuration folder,
// listening on a free port of 127.0.0.1, with one PDF queue (the cups-pdf
// driver). Clients of the test process reach it through CUPS_SERVER, set by
// start() before anything of the process has asked CUPS.
//
// cups-pdf writes each document as "<title>-job_<id>.pdf" in the folder named
// by "Out" in /etc/cups/cups-pdf.conf (${HOME}/PDF by default), for the user
// who printed; its backend runs only under a cupsd started as root.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <pwd.h>
#include <unistd.h>

namespace tessaly::testing {

class cups_spooler {
public:
    static constexpr const char* kQueue = "TessalyPDF";

    ~cups_spooler() { stop(); }

    // Empty when the spooler runs with its queue; otherwise why it cannot run.
    QString start()
    {
        if (geteuid() != 0)
            return QStringLiteral("the cups-pdf backend runs only under a cupsd started as root");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return QStringLiteral("no free port on 127.0.0.1");
        m_port = probe.serverPort();
        probe.close();
        // The filters run as another user: they must reach the spool.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7755));
        for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "logs"})
            QDir().mkpath(path(sub));
        QFile::setPermissions(path("tmp"), QFileDevice::Permissions(0x7777));
        write("conf/cupsd.conf", QStringLiteral("Listen 127.0.0.1:%1\nLogLevel info\nBrowsing Off\n"
                                                "DefaultAuthType None\nWebInterface No\n"
                                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                     .arg(m_port));
        write("conf/cups-files.conf",
              QStringLiteral("ServerRoot %1\nRequestRoot %2\nCacheDir %3\nStateDir %4\nTempDir %5\n"
                             "ErrorLog %6/error_log\nAccessLog %6/access_log\nPageLog %6/page_log\n"
                             "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
                  .arg(path("conf"), path("spool"), path("cache"), path("state"), path("tmp"), path("logs")));
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), path("conf/cupsd.conf"),
                                                QStringLiteral("-s"), path("conf/cups-files.conf")});
        if (!m_cupsd.waitForStarted(10000))
            return QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        // Ready when the scheduler answers (bounded, only to catch a hang).
        QElapsedTimer t;
        t.start();
        while (!run(QStringLiteral("lpstat"), {QStringLiteral("-h"), server(), QStringLiteral("-r")})
                    .contains(QStringLiteral("is running"))) {
            if (m_cupsd.state() != QProcess::Running || t.elapsed() > 30000)
                return QStringLiteral("cupsd could not run: ") + QString::fromLocal8Bit(m_cupsd.readAll())
                       + errorLog();
            QThread::msleep(100);
        }
        qputenv("CUPS_SERVER", server().toLocal8Bit());
        return QString();
    }

    // Adds the PDF printer's queue (cups-pdf); false with the tool's output in why.
    bool add_queue(QString* why)
    {
        return lpadmin({QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-E"), QStringLiteral("-v"),
                        QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                        QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")},
                       why);
    }

    // Waits (bounded) until job id of the queue is complete; id 0: any job.
    bool wait_completed(const char* queue, int id = 0)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 90000) {
            const QString done = run(QStringLiteral("lpstat"), {QStringLiteral("-h"), server(), QStringLiteral("-W"),
                                                                QStringLiteral("completed"), QStringLiteral("-o"),
                                                                QString::fromLatin1(queue)});
            if (done.contains(id > 0 ? QStringLiteral("%1-%2 ").arg(QString::fromLatin1(queue)).arg(id)
                                     : QString::fromLatin1(queue) + QLatin1Char('-')))
                return true;
            QThread::msleep(200);
        }
        return false;
    }

    bool accept_jobs()
    {
        QProcess p;
        p.start(QStringLiteral("cupsaccept"), {QStringLiteral("-h"), server(), QString::fromLatin1(kQueue)});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    }

    // The queue refuses every new document.
    bool reject_jobs()
    {
        QProcess p;
        p.start(QStringLiteral("cupsreject"), {QStringLiteral("-h"), server(), QString::fromLatin1(kQueue)});
        return p.waitForFinished(30000) && p.exitCode() == 0
               && run(QStringLiteral("lpstat"), {QStringLiteral("-h"), server(), QStringLiteral("-a"), QString::fromLatin1(kQueue)})
                      .contains(QStringLiteral("not accepting"));
    }

    // The PDF cups-pdf wrote for job id, once the job is complete (bounded
    // wait); "" when it never came.
    QString wait_for_pdf(int id)
    {
        if (!wait_completed(kQueue, id))
            return QString();
        const QString suffix = QStringLiteral("-job_%1.pdf").arg(id);
        for (const QString& f : QDir(output_folder()).entryList({QStringLiteral("*") + suffix}, QDir::Files)) {
            m_written << QDir(output_folder()).filePath(f);
            return m_written.last();
        }
        return QString();
    }

    // Where cups-pdf puts the documents of this user.
    static QString output_folder()
    {
        QString out = QStringLiteral("${HOME}/PDF");
        QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
        if (conf.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : conf.readAll().split('\n')) {
                const QByteArray l = line.trimmed();
                if (l.startsWith("Out ") || l.startsWith("Out\t"))
                    out = QString::fromLocal8Bit(l.mid(4).trimmed());
            }
        }
        const passwd* pw = getpwuid(geteuid());
        out.replace(QStringLiteral("${HOME}"), pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath());
        out.replace(QStringLiteral("${USER}"), pw ? QString::fromLocal8Bit(pw->pw_name) : QString());
        return out;
    }

    QString errorLog() const
    {
        QFile f(QDir(m_dir.path()).filePath(QStringLiteral("logs/error_log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

    void stop()
    {
        for (const QString& f : m_written)
            QFile::remove(f);
        m_written.clear();
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
    }

    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    bool lpadmin(QStringList args, QString* why)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), server()} + args);
        const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
        if (!ok && why)
            *why = QString::fromLocal8Bit(p.readAll());
        return ok;
    }
    QString path(const char* sub) const { return QDir(m_dir.path()).filePath(QString::fromLatin1(sub)); }
    void write(const char* sub, const QString& text) const
    {
        QFile f(path(sub));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toLocal8Bit());
    }
    // The output of a CUPS tool, in English whatever the test's locale (its
    // words are looked for).
    static QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        env.remove(QStringLiteral("LANGUAGE"));
        p.setProcessEnvironment(env);
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromLocal8Bit(p.readAll());
    }

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_port = 0;
    QStringList m_written;
};

} // namespace tessaly::testing
