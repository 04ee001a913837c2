#include "recorder_access/quenby_jobs.h"

#include "core/Global_Helpers.h"
#include "core/Global_Log.h"
#include "core/Global_Texts.h"
#include "recorder_access/recorder_session.h"
#include "recorder_access/ftp_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <curl/curl.h>

namespace tessaly {

namespace {

constexpr int kDataProcessingText = 1532;

// What one job run shares: the FTP session, the job folder and the first failure.
class job_run {
public:
    explicit job_run(const quenby_job_context& job) : m_job(job) {}

    const quenby_job_context& job() const { return m_job; }
    FTPModule& ftp() { return m_ftp; }
    job_folder& folder() { return m_folder; }
    int result() const { return m_failure; }

    // Logs in; the FTP result (0 when logged in).
    int connect()
    {
        WriteLog(QStringLiteral("IP Adress : ") + m_job.host, 1);
        m_ftp.FtpInit();
        m_ftp.setRequestTimeoutSeconds(m_job.account.requestTimeoutS);
        m_ftp.setLimits(m_job.account.limits);
        WriteLog(QStringLiteral("FtpInit"), 1);
        const int r = m_ftp.FtpConnect(m_job.host, m_job.account.port, m_job.account.user, m_job.account.password);
        WriteLog(QStringLiteral("FtpConnect = %1").arg(r), 1);
        if (r != 0)
            WriteLog(QStringLiteral("FtpConnect : ") + m_ftp.lastError());
        return r;
    }

    // Keeps the first failure and logs what failed.
    void fail(int code, const QString& what)
    {
        WriteLog(what);
        if (m_failure == 0)
            m_failure = code;
    }

    enum class fetched { yes, absent, failed };

    // Downloads remote to local. A file the recorder does not hold is passed
    // over (logged) when absentIsNormal; any other failure is the job's.
    fetched download(const QString& remote, const QString& local, bool absentIsNormal = false)
    {
        WriteLog(QStringLiteral("remotefile = ") + QFileInfo(remote).fileName(), 1);
        if (local.isEmpty()) {
            fail(kJobFileFailed, QStringLiteral("FtpDownloadFile : chemin refusé pour ") + remote);
            return fetched::failed;
        }
        const int c = m_ftp.FtpDownloadFile(remote, local);
        if (c == 0)
            return fetched::yes;
        const QString error = m_ftp.lastError();
        if (absentIsNormal && notOnRecorder(remote, c)) {
            WriteLog(QStringLiteral("Fichier absent de l'enregistreur, passé : ") + remote);
            return fetched::absent;
        }
        fail(c, QStringLiteral("FtpDownloadFile ret = %1 (%2) : %3").arg(c).arg(remote, error));
        return fetched::failed;
    }

    // The server refused remote (FTP answers 550 for a file or a folder it
    // does not have, and for one it will not give) and its folder's listing
    // shows no such file, or there is no such folder.
    bool notOnRecorder(const QString& remote, int code)
    {
        if (code != CURLE_REMOTE_FILE_NOT_FOUND && code != CURLE_REMOTE_ACCESS_DENIED)
            return false;
        const qsizetype slash = remote.lastIndexOf(QLatin1Char('/'));
        int status = 0;
        const QStringList names = m_ftp.FtpListDir(remote.left(slash + 1), &status);
        if (status == CURLE_REMOTE_ACCESS_DENIED || status == CURLE_REMOTE_FILE_NOT_FOUND)
            return true; // no such folder
        return status == 0 && !names.contains(remote.mid(slash + 1));
    }

    // Converts a downloaded log into the CSV beside it; "" when it failed.
    QString convert(const QString& source)
    {
        const QFileInfo info(source);
        const QString csv = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".csv");
        const int rc = RunConverter(m_job.converter, source, csv);
        if (rc != 0) {
            fail(rc, QStringLiteral("Conversion impossible : ") + source);
            // A partial output is never imported.
            const QStringList parts = QDir(info.absolutePath()).entryList({info.completeBaseName() + QStringLiteral("*.csv")});
            for (const QString& p : parts)
                QFile::remove(info.absolutePath() + QLatin1Char('/') + p);
            return {};
        }
        WriteLog(QStringLiteral("Supp de ") + source, 1);
        QFile::remove(source);
        return csv;
    }

    // What one log's import left out is counted in its kind.
    enum class entries { rows, events, logs };

    void checkImport(const csv_import_result& r, const QString& csv, entries kind)
    {
        if (!r.read) {
            fail(kJobFileFailed, QStringLiteral("Import impossible : ") + csv);
            return;
        }
        if (r.badRows > 0 || r.cut)
            WriteLog(QStringLiteral("Import de %1 : %2 lignes ignorées%3")
                         .arg(csv)
                         .arg(r.badRows)
                         .arg(r.cut ? QStringLiteral(", tableau plein") : QString()));
        if (left_out_entries* left = m_job.leftOut) {
            switch (kind) {
            case entries::rows:
                left->rows += r.badRows;
                left->rowsPast += r.cutRows;
                break;
            case entries::events:
                left->events += r.badRows;
                left->eventsPast += r.cutRows;
                break;
            case entries::logs:
                left->logs += r.badRows;
                left->logsPast += r.cutRows;
                break;
            }
        }
    }

    void percent(float value)
    {
        if (m_job.showProgress)
            session().report_percent(value);
    }
    void processingCaption()
    {
        WriteLog(QStringLiteral("Conversion des fichiers"), 1);
        if (m_job.showProgress) {
            session().report_caption(ResText(kDataProcessingText));
            session().report_percent(0);
        }
    }

private:
    const quenby_job_context& m_job;
    FTPModule m_ftp;
    job_folder m_folder;
    int m_failure = 0;
};

// A remote name fit for a log line: control characters shown as "?".
QString printable(const QString& name)
{
    QString out = name.left(120);
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    }
    return out;
}

QString channelName(int ch)
{
    return QStringLiteral("V%1").arg(ch, 2, 10, QLatin1Char('0'));
}

int badContext(const quenby_job_context& job)
{
    if (job.host.trimmed().isEmpty()) {
        WriteLog(QStringLiteral("Enregistreur sans adresse IP"));
        return kJobNoAddress;
    }
    if (!job.imports) {
        WriteLog(QStringLiteral("Pas d'import CSV"));
        return kJobFileFailed;
    }
    return 0;
}

// The steps every job takes: the context checked, then the job's own check
// (0 or its code), the log-in and the private folder; then body(run) and the
// folder removed. The first failure's code.
template <typename Check, typename Body>
int runJob(const quenby_job_context& job, Check check, Body body)
{
    if (const int r = badContext(job))
        return r;
    if (const int r = check())
        return r;
    job_run run(job);
    if (const int r = run.connect())
        return r;
    if (!run.folder().isValid())
        return kJobFileFailed;
    body(run);
    run.folder().remove();
    return run.result();
}

int noCheck()
{
    return 0;
}

} // namespace

int DownloadDatalogByFtp(const quenby_job_context& job, LoggerRecord& record, data_set& set, double start,
                         double end)
{
    const auto channelCount = [&] {
        if (record.NbVoies >= 1 && record.NbVoies <= kMaxChannels)
            return 0;
        WriteLog(QStringLiteral("Nombre de voies refusé : %1").arg(record.NbVoies));
        return kJobFileFailed;
    };
    return runJob(job, channelCount, [&](job_run& run) {
        const int channels = record.NbVoies;
        run.percent(0);
        QStringList files;
        for (int ch = 1; ch <= channels; ++ch) {
            const QString name = channelName(ch);
            const QString folder = run.folder().makeFolder(QStringLiteral("datalog/") + name);
            const QString local = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name + QStringLiteral(".dtl");
            // A channel whose log the recorder does not hold has no rows; the others import.
            if (run.download(QStringLiteral("datalog/%1/%1.dtl").arg(name), local, true) == job_run::fetched::yes)
                files << local;
            run.percent(100.0f * ch / channels);
        }
        (void)run.ftp().FtpQuit(); // the files are here: a failed goodbye changes nothing
        run.processingCaption();
        for (const QString& f : files)
            run.convert(f);

        for (int ch = 1; ch <= channels; ++ch) {
            const QString name = channelName(ch);
            const QString folder = run.folder().inside(QStringLiteral("datalog/") + name);
            ChannelRecord& channel = record.Voies(ch);
            channel.NbMesuresVoie = 0;
            for (const QString& csvName : ListFiles(folder, name.toLower() + QStringLiteral("*.csv"))) {
                const QString csv = folder + QLatin1Char('/') + csvName;
                WriteLog(QStringLiteral("OpenDataCsvFile(") + csv + QLatin1Char(')'), 1);
                const csv_import_result r =
                    job.imports->dataCsv(csv, set, ch, start, end, static_cast<int>(channel.NbMesuresVoie));
                run.checkImport(r, csv, job_run::entries::rows);
                if (r.read)
                    channel.NbMesuresVoie = static_cast<float>(r.count);
                record.NbMesures = std::max(record.NbMesures, channel.NbMesuresVoie);
                QFile::remove(csv);
            }
            run.percent(100.0f * ch / channels);
        }
    });
}

int DownloadAlarmsByFtp(const quenby_job_context& job, one_based_vector<EventRecord>& events, std::int16_t& count,
                        double start, double end)
{
    return runJob(job, noCheck, [&](job_run& run) {
        run.percent(0);
        const QString folder = run.folder().makeFolder(QStringLiteral("datalog/Alarmes"));
        const QString local = folder.isEmpty() ? QString() : folder + QStringLiteral("/Alarmes.dtl");
        const bool fetched = run.download(QStringLiteral("datalog/Alarmes/Alarmes.dtl"), local) == job_run::fetched::yes;
        (void)run.ftp().FtpQuit(); // the files are here: a failed goodbye changes nothing
        run.processingCaption();
        if (fetched) {
            const QString csv = run.convert(local);
            if (!csv.isEmpty()) {
                const csv_import_result r = job.imports->alarmCsv(csv, events, start, end);
                run.checkImport(r, csv, job_run::entries::events);
                if (r.read)
                    count = static_cast<std::int16_t>(r.count);
                QFile::remove(csv);
            }
        }
    });
}

int DownloadEventsByFtp(const quenby_job_context& job, LoggerRecord& record, data_set& set)
{
    return runJob(job, noCheck, [&](job_run& run) {
        int status = 0;
        const QStringList names = run.ftp().FtpListDir(QStringLiteral("eventlog/"), &status);
        if (status != 0)
            run.fail(status, QStringLiteral("FtpListDir(eventlog/) : ") + run.ftp().lastError());
        QStringList files;
        for (const QString& name : names) {
            run.percent(0);
            // A name that could leave the job folder is refused and logged; the
            // other logs still come, so that one bad name never costs the
            // whole usage log (and with it the recorder's backup).
            if (!IsSafeEventLogName(name)) {
                WriteLog(QStringLiteral("Nom de fichier refusé : ") + printable(name));
                continue;
            }
            const QString folder = run.folder().makeFolder(QStringLiteral("eventlog"));
            const QString local = folder.isEmpty() ? QString() : run.folder().inside(QStringLiteral("eventlog/") + name);
            if (run.download(QStringLiteral("eventlog/") + name, local) == job_run::fetched::yes)
                files << local;
        }
        (void)run.ftp().FtpQuit(); // the files are here: a failed goodbye changes nothing
        run.processingCaption();
        for (qsizetype k = 0; k < files.size(); ++k) {
            const QString csv = run.convert(files[k]);
            if (!csv.isEmpty()) {
                const csv_import_result r = job.imports->eventCsv(csv, set, record.NbLogs + 1);
                run.checkImport(r, csv, job_run::entries::logs);
                if (r.read)
                    record.NbLogs = static_cast<std::int16_t>(record.NbLogs + r.count);
                QFile::remove(csv);
            }
            run.percent(100.0f * static_cast<float>(k + 1) / static_cast<float>(files.size()));
        }
    });
}

} // namespace tessaly
