#pragma once
#include "core/data_set.h"
#include "core/records.h"
#include "recorder_access/ftp_client.h"

#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <cstdint>
#include <memory>

// The operator-panel recorder's FTP download jobs and what they share with the
// storage-folder import: the private job folder, the start of the conversion
// program and the CSV imports they hand the converted files to.
namespace tessaly {

// What the import of one CSV file gave.
struct csv_import_result {
    int count = 0;      // data: the channel's new row count; alarms and events: rows imported
    int badRows = 0;    // rows skipped because a field did not convert (each logged)
    bool cut = false;   // the array was full: later rows were dropped (logged)
    int cutRows = 0;    // how many rows were dropped so
    bool read = false;  // false: the file was missing, unreadable or not a ".csv"
};

// The CSV imports of the data-file layer, as the jobs use them.
class converter_csv_imports {
public:
    virtual ~converter_csv_imports() = default;
    virtual csv_import_result dataCsv(const QString& path, data_set& set, int channel, double start, double end,
                                      int count) = 0;
    virtual csv_import_result alarmCsv(const QString& path, one_based_vector<EventRecord>& events, double start,
                                       double end) = 0;
    virtual csv_import_result eventCsv(const QString& path, data_set& set, int first) = 0;
};

// How the conversion program is started.
struct converter_options {
    QString program;               // empty: ConverterProgramPath()
    int baseTimeoutMs = 60000;     // the wait for it to end, plus the share below
    int timeoutMsPerMiB = 20000;   // per MiB of source file
};

// Result codes of RunConverter (besides 0).
constexpr int kConverterNotStarted = 101; // missing or not executable
constexpr int kConverterTimedOut = 102;   // killed after the time-out
constexpr int kConverterFailed = 103;     // ended with a non-zero exit code or crashed
constexpr int kConverterNoOutput = 104;   // ended with 0 but wrote no destination

// tools/tabdir/tabulon under the install root when present, else the
// tabulon beside this program.
QString ConverterProgramPath();

// Starts the conversion program with the argument list "/cu", "/t0", source,
// destination (no shell), waits for it to end while the event loop runs
// (time-out scaled to the source size), and checks its exit code and the
// destination. 0 on success, else one of the codes above; failures are logged
// ("Conv csv de ", "num_err = ", "cmd = ").
[[nodiscard]] int RunConverter(const converter_options& options, const QString& source, const QString& destination);

// A fresh private folder (mode 0700) for one job below the install root's
// Sauvegardes/Temp, named after the start time (DD-MM-YYYY-HHhMMmSS) plus a
// unique suffix, and removed with everything in it when the job ends.
class job_folder {
public:
    job_folder();
    ~job_folder();
    bool isValid() const;
    QString path() const;
    // Makes a folder below the job folder ("datalog/V01"); its absolute path,
    // or "" when it would leave the job folder or cannot be made.
    QString makeFolder(const QString& relative);
    // The absolute path of relative when it stays inside the job folder, else "".
    QString inside(const QString& relative) const;
    // Removes the folder now (logged); later calls do nothing.
    void remove();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A plain base name ending in ".evt": no separator, no "..", no quote, no
// control character, none of the characters a URL gives a meaning
// (";", "?", "#", "%", "&", "=", "@", "[", "]", ":"), at most 100 characters.
bool IsSafeEventLogName(const QString& name);

// The recorder's FTP account. The built-in values are only the factory
// defaults of a setting ("QuenbyFtp/User", "QuenbyFtp/Password",
// "QuenbyFtp/Port" in the program's settings), and so are the bounds of the
// transfers ("QuenbyFtp/RequestTimeout", "QuenbyFtp/ConnectTimeout",
// "QuenbyFtp/LowSpeedBytes", "QuenbyFtp/LowSpeedTime",
// "QuenbyFtp/TransferFloor", "QuenbyFtp/TransferBytesPerSecond"; seconds and
// bytes, values below 1 keep the defaults).
struct quenby_ftp_account {
    QString user = QStringLiteral("uploadhis");
    QString password = QStringLiteral("583920");
    int port = 21;
    int requestTimeoutS = 20;
    ftp_limits limits;
};
quenby_ftp_account LoadQuenbyFtpAccount();

struct quenby_job_context {
    QString host;                         // the recorder's IP address ("" none)
    quenby_ftp_account account;
    converter_options converter;
    converter_csv_imports* imports = nullptr;
    bool showProgress = false;
    // Where the rows, alarm events and usage-log entries of the logs that
    // could not be read, or did not fit, are counted (none: only logged).
    left_out_entries* leftOut = nullptr;
};

// The IP address of the recorder's link ("" when it has none).
QString QuenbyRecorderHost(const LoggerRecord& record);

// Result codes of the jobs (besides 0, the FTP client's codes on a failed
// log-in and the converter's codes above).
constexpr int kJobNoAddress = 3;     // the recorder has no IP address
constexpr int kJobFileFailed = 5;    // a download, a remote name or an import failed

// Each channel's data log into the set (channels 1..NbVoies restart at row 1).
// A channel whose log the recorder does not hold is passed over (logged) with
// no rows; a log that is there but fails to download or convert fails the job.
[[nodiscard]] int DownloadDatalogByFtp(const quenby_job_context& job, LoggerRecord& record, data_set& set, double start,
                         double end);
// The alarm log into events; count gets the number of entries.
[[nodiscard]] int DownloadAlarmsByFtp(const quenby_job_context& job, one_based_vector<EventRecord>& events, std::int16_t& count,
                        double start, double end);
// The event logs appended to the usage log after NbLogs.
[[nodiscard]] int DownloadEventsByFtp(const quenby_job_context& job, LoggerRecord& record, data_set& set);

} // namespace tessaly
