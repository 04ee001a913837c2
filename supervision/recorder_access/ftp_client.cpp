#include "recorder_access/ftp_client.h"

#include "core/Global_Log.h"
#include "platform/safe_write.h"
#include "recorder_access/recorder_session.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>
#include <QUrl>
#include <curl/curl.h>
#include <algorithm>
#include <mutex>

Q_LOGGING_CATEGORY(lcFtp, "tessaly.recorder.ftp")

namespace tessaly {

namespace {

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendToBuffer(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user)
{
    auto* file = static_cast<platform::beside_file*>(user);
    return file->write(data, static_cast<qsizetype>(size * count)) ? size * count : 0;
}

// A remote path as an encoded URL path: "/" then the path relative to the
// login folder, every "\" read as "/", each segment percent-encoded but for
// the unreserved characters, so that nothing in a name (";type=", "?", "#",
// "%") has a meaning for the URL parser.
QByteArray remoteUrlPath(QString path)
{
    path = path.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    QByteArray out("/");
    const QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (i > 0)
            out += '/';
        out += QUrl::toPercentEncoding(segments[i]);
    }
    return out;
}

// What the progress callback watches during one request.
struct transfer_watch {
    const recorder_session* session = nullptr;  // its abort ends the request
    bool bounded = false;                       // a download: the overall limit applies
    ftp_limits limits;
    QElapsedTimer started;
    bool stopped = false;                       // the session's link was aborted
    bool overLimit = false;                     // the overall limit passed
    double limitS = 0;
    qint64 size = 0;

    void reset(bool download, const ftp_limits& l)
    {
        session = recorder_session::current();
        bounded = download;
        limits = l;
        stopped = false;
        overLimit = false;
        limitS = 0;
        size = 0;
        started.start();
    }
};

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto* w = static_cast<transfer_watch*>(user);
    if (w->session && w->session->aborted()) {
        w->stopped = true;
        return 1;
    }
    // Until the size is known or data comes, the connect and reply time-outs
    // bound the wait.
    if (!w->bounded || (dltotal <= 0 && dlnow <= 0))
        return 0;
    // The size the server announced (SIZE or its transfer reply), else what
    // came so far: a sender slower than the rate is ended in any case.
    w->size = std::max<qint64>(dltotal, dlnow);
    w->limitS = w->limits.transferFloorS + static_cast<double>(w->size) / w->limits.transferBytesPerS;
    if (static_cast<double>(w->started.elapsed()) / 1000.0 > w->limitS) {
        w->overLimit = true;
        return 1;
    }
    return 0;
}

} // namespace

struct FTPModule::impl {
    CURL* handle = nullptr;
    QString host;
    int port = kDefaultPort;
    QString user;
    QString password;
    int timeoutS = kDefaultRequestTimeoutS;
    ftp_limits limits;
    transfer_watch watch;
    char errorText[CURL_ERROR_SIZE] = {};

    ~impl() { close(); }

    void close()
    {
        if (handle) {
            // Sends QUIT on the open control connection (bounded by the time-outs set).
            runOnWorker([this] { curl_easy_cleanup(handle); return CURLE_OK; });
            handle = nullptr;
        }
    }

    // Runs the work on a worker thread while this thread's event loop runs.
    template <typename Work>
    static CURLcode runOnWorker(Work work)
    {
        // The worker's result (and all it touched) comes back under a standard
        // mutex: Qt's own end-of-thread wait is not seen by a thread checker.
        std::mutex mutex;
        CURLcode rc = CURLE_OK;
        QThread* thread = QThread::create([&] {
            const CURLcode r = work();
            std::lock_guard lock(mutex);
            rc = r;
        });
        QEventLoop loop;
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        thread->start();
        loop.exec();
        thread->wait();
        delete thread;
        std::lock_guard lock(mutex);
        return rc;
    }

    // The handle with the session settings; the connection is kept between
    // requests while host and account stay the same.
    CURL* prepare(const QByteArray& urlPath, bool download = false)
    {
        globalInit();
        if (!handle)
            handle = curl_easy_init();
        else
            curl_easy_reset(handle);
        QUrl url;
        url.setScheme(QStringLiteral("ftp"));
        url.setHost(host);
        url.setPort(port);
        const QByteArray encoded = url.toEncoded(QUrl::RemovePath) + urlPath;
        const QByteArray userBytes = user.toUtf8();
        const QByteArray passwordBytes = password.toUtf8();
        curl_easy_setopt(handle, CURLOPT_URL, encoded.constData());
        curl_easy_setopt(handle, CURLOPT_USERNAME, userBytes.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, passwordBytes.constData());
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeoutS));
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeoutS));
        // A transfer slower than the limit for its time ends: a trickle too.
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytes));
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTimeS));
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
        watch.reset(download, limits);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &watch);
        errorText[0] = '\0';
        return handle;
    }

    // The failure's cause; time-outs and limits by name.
    QString describe(CURLcode rc) const
    {
        if (rc == CURLE_ABORTED_BY_CALLBACK && watch.overLimit)
            return QStringLiteral("durée maximale du transfert dépassée (%1 s pour %2 octets)")
                .arg(qRound(watch.limitS))
                .arg(watch.size);
        if (rc == CURLE_ABORTED_BY_CALLBACK && watch.stopped)
            return QStringLiteral("transfert interrompu : arrêt demandé");
        const QString text = QString::fromUtf8(errorText).trimmed();
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            if (text.startsWith(QLatin1String("Operation too slow")))
                return QStringLiteral("transfert trop lent : moins de %1 octets/s pendant %2 s")
                    .arg(limits.lowSpeedBytes)
                    .arg(limits.lowSpeedTimeS);
            // Not yet at the transfer, and before any reply could have timed
            // out: connecting and logging in took the connect time-out.
            double pretransfer = 0;
            double total = 0;
            curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME, &pretransfer);
            curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &total);
            if (pretransfer <= 0 && (total < timeoutS || limits.connectTimeoutS <= timeoutS))
                return QStringLiteral("délai de connexion dépassé (%1 s)").arg(limits.connectTimeoutS);
            return QStringLiteral("délai de réponse du serveur dépassé (%1 s) : %2").arg(timeoutS).arg(text);
        }
        return text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(rc)) : text;
    }
};

FTPModule::FTPModule() : d(std::make_unique<impl>()) {}
FTPModule::~FTPModule() = default;

void FTPModule::FtpInit()
{
    d->close();
    d->port = kDefaultPort;
    d->timeoutS = kDefaultRequestTimeoutS;
    d->limits = ftp_limits{};
    m_lastError.clear();
}

void FTPModule::setLimits(const ftp_limits& limits)
{
    const ftp_limits defaults;
    const auto pick = [](int value, int fallback) { return value > 0 ? value : fallback; };
    d->limits.connectTimeoutS = pick(limits.connectTimeoutS, defaults.connectTimeoutS);
    d->limits.lowSpeedBytes = pick(limits.lowSpeedBytes, defaults.lowSpeedBytes);
    d->limits.lowSpeedTimeS = pick(limits.lowSpeedTimeS, defaults.lowSpeedTimeS);
    d->limits.transferFloorS = pick(limits.transferFloorS, defaults.transferFloorS);
    d->limits.transferBytesPerS = pick(limits.transferBytesPerS, defaults.transferBytesPerS);
}

void FTPModule::setRequestTimeoutSeconds(int seconds)
{
    d->timeoutS = seconds > 0 ? seconds : kDefaultRequestTimeoutS;
}

int FTPModule::FtpConnect(const QString& host, int port, const QString& user, const QString& password)
{
    d->close();
    d->host = host.trimmed();
    d->port = port == 0 ? kDefaultPort : port;
    d->user = user.trimmed();
    d->password = password.trimmed();
    return FtpNavToRoot();
}

namespace {

// Logs a request's end the way the daily log keeps FTP states (expert mode).
int finish(CURLcode rc, const QString& what, const QString& detail, QString& lastError)
{
    if (rc == CURLE_OK) {
        lastError.clear();
        WriteLog(QStringLiteral("Download Completed"), 1);
        return 0;
    }
    lastError = what + QStringLiteral(": ") + detail;
    WriteLog(QStringLiteral("Erreur : %1 ,%2").arg(static_cast<int>(rc)).arg(detail), 1);
    qCInfo(lcFtp) << what << static_cast<int>(rc) << detail;
    return static_cast<int>(rc);
}

} // namespace

int FTPModule::FtpNavToRoot()
{
    if (d->host.isEmpty()) {
        m_lastError = QStringLiteral("CD /: no host");
        return static_cast<int>(CURLE_URL_MALFORMAT);
    }
    CURL* h = d->prepare(QByteArrayLiteral("/"));
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(d->timeoutS));
    const CURLcode rc = impl::runOnWorker([h] { return curl_easy_perform(h); });
    return finish(rc, QStringLiteral("CD /"), d->describe(rc), m_lastError);
}

QStringList FTPModule::FtpListDir(const QString& folder, int* status)
{
    QByteArray path = remoteUrlPath(folder);
    if (!path.endsWith('/'))
        path += '/';
    auto list = [&](const char* command, QByteArray& out) {
        out.clear();
        CURL* h = d->prepare(path);
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, command);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(d->timeoutS));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendToBuffer);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
        return impl::runOnWorker([h] { return curl_easy_perform(h); });
    };
    QByteArray listing;
    CURLcode rc = d->host.isEmpty() ? CURLE_URL_MALFORMAT : list("MLSD", listing);
    QStringList names;
    if (rc == CURLE_OK) {
        names = ParseMlsdListing(listing);
    } else if (rc == CURLE_FTP_COULDNT_RETR_FILE || rc == CURLE_QUOTE_ERROR || rc == CURLE_FTP_WEIRD_SERVER_REPLY) {
        // A server without MLSD: the classic listing.
        rc = list("LIST", listing);
        if (rc == CURLE_OK)
            names = ParseUnixListing(listing);
    }
    const int r = finish(rc, QStringLiteral("DIR ") + folder.trimmed(), d->describe(rc), m_lastError);
    if (status)
        *status = r;
    return r == 0 ? names : QStringList();
}

int FTPModule::FtpDownloadFile(const QString& remotePath, const QString& localPath)
{
    const QString local = localPath.trimmed();
    if (d->host.isEmpty()) {
        m_lastError = QStringLiteral("GET: no host");
        return static_cast<int>(CURLE_URL_MALFORMAT);
    }
    platform::beside_file file(local);
    if (!file.open()) {
        m_lastError = QStringLiteral("GET: cannot write %1: %2").arg(local, file.errorString());
        WriteLog(QStringLiteral("Erreur : %1 ,%2").arg(int(CURLE_WRITE_ERROR)).arg(m_lastError), 1);
        return static_cast<int>(CURLE_WRITE_ERROR);
    }
    CURL* h = d->prepare(remoteUrlPath(remotePath), true);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &file);
    CURLcode rc = impl::runOnWorker([h] { return curl_easy_perform(h); });
    QString detail = d->describe(rc);
    if (rc == CURLE_OK && !file.commit()) {
        rc = CURLE_WRITE_ERROR;
        detail = file.errorString();
    } else if (rc != CURLE_OK) {
        // A write that failed says the system's reason (a full disk).
        if (rc == CURLE_WRITE_ERROR && !file.errorString().isEmpty())
            detail = file.errorString();
        file.cancel();
    }
    return finish(rc, QStringLiteral("GET ") + remotePath.trimmed(), detail, m_lastError);
}

int FTPModule::FtpQuit()
{
    d->close();
    return 0;
}

QStringList ParseMlsdListing(const QByteArray& listing)
{
    QStringList names;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype blank = line.indexOf(' ');
        if (blank < 0)
            continue;
        bool isFile = false;
        for (const QByteArray& fact : line.left(blank).split(';')) {
            if (fact.toLower() == "type=file")
                isFile = true;
        }
        const QString name = QString::fromUtf8(line.mid(blank + 1));
        if (isFile && !name.isEmpty() && !name.endsWith(QLatin1Char('/')))
            names << name;
    }
    return names;
}

QStringList ParseUnixListing(const QByteArray& listing)
{
    QStringList names;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('d') || line.startsWith("total "))
            continue;
        // Permissions, links, owner, group, size, month, day, time or year, name.
        int fields = 0;
        qsizetype i = 0;
        while (i < line.size() && fields < 8) {
            while (i < line.size() && line[i] == ' ')
                ++i;
            while (i < line.size() && line[i] != ' ')
                ++i;
            ++fields;
        }
        if (i < line.size() && line[i] == ' ')
            ++i;
        const QString name = QString::fromUtf8(line.mid(i));
        if (fields == 8 && !name.isEmpty() && !name.endsWith(QLatin1Char('/')))
            names << name;
    }
    return names;
}

} // namespace tessaly
