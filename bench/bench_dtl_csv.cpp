// Data logs of 53000, 530000 and 2,000,000 records x 16 REAL32 channels to CSV in the
// three encodings, beside the sqlite3 tool exporting the same rows as CSV in the same
// run. Each conversion runs in its own child process so that its time and peak memory
// (ru_maxrss of the child) are its own. Usage: bench_dtl_csv [records...]
#include "bench_dtl_gen.h"
#include "engine/csv_writer.h"
#include "shell/console_ui.h"
#include "shell/conversion_driver.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench_dtl;

bool WriteDb(const std::string& path, int records)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    std::string create = "CREATE TABLE data(Date TEXT, Time TEXT";
    std::string insert = "INSERT INTO data VALUES(?,?";
    for (int c = 1; c <= kChannels; ++c) {
        create += ", \"CH " + std::to_string(c) + "\" REAL";
        insert += ",?";
    }
    create += ")";
    insert += ")";
    bool ok = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) == SQLITE_OK;
    for (int r = 0; ok && r < records; ++r) {
        const std::uint32_t t = StartTime() + static_cast<std::uint32_t>(r) * 10;
        const std::uint32_t secs = t % 86400;
        const std::uint32_t day = 1 + (t - StartTime()) / 86400;  // January, then on
        char date[16], time[16];
        std::snprintf(date, sizeof date, "2024/%02u/%02u", 1 + (day - 1) / 31, 1 + (day - 1) % 31);
        std::snprintf(time, sizeof time, "%02u:%02u:%02u", secs / 3600, secs / 60 % 60, secs % 60);
        sqlite3_bind_text(st, 1, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, time, -1, SQLITE_TRANSIENT);
        for (int c = 0; c < kChannels; ++c)
            sqlite3_bind_double(st, 3 + c, Value(r, c));
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct Run {
    bool ok = false;
    double seconds = 0;
    long peakKiB = 0;
};

// Runs body in a child process; its time and peak resident memory.
template <typename Body>
Run Measure(Body body)
{
    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body() ? 0 : 1);
    Run run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The command-line road: "/c? /t0 source destination".
bool ConvertDtl(const QString& source, const QString& destination, std::uint8_t encoding)
{
    tabulon::ConsoleConversionUi ui;
    tabulon::ConversionDriver driver(ui, tabulon::RegistrySettings{});
    return driver.ConvertFiles(source, nullptr, tabulon::kOutputCsv, encoding, destination, 0,
                               tabulon::kModeCommandLine);
}

bool SqliteExport(const std::string& db, const std::string& out)
{
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    ::dup2(fd, 1);
    ::close(fd);
    execlp("sqlite3", "sqlite3", "-csv", "-header", db.c_str(), "SELECT * FROM data;", static_cast<char*>(nullptr));
    return false;
}

long long FileBytes(const QString& path)
{
    return QFile(path).size();
}

// One size: inputs, the peer, then the three encodings. False when a run failed.
bool BenchSize(const QTemporaryDir& dir, int records)
{
    const std::string dtl = dir.filePath("bench.dtl").toStdString();
    const std::string db = dir.filePath("bench.db").toStdString();
    QFile::remove(QString::fromStdString(db));
    if (!WriteDtl(dtl, records) || !WriteDb(db, records)) {
        std::fprintf(stderr, "bench_dtl_csv: cannot build the inputs\n");
        return false;
    }
    std::printf("bench_dtl_csv: %d records x %d REAL32 channels (.dtl %lld bytes)\n", records, kChannels,
                FileBytes(QString::fromStdString(dtl)));

    const std::string sqliteOut = dir.filePath("sqlite.csv").toStdString();
    const Run peer = Measure([&] { return SqliteExport(db, sqliteOut); });
    if (!peer.ok) {
        std::fprintf(stderr, "bench_dtl_csv: sqlite3 -csv failed\n");
        return false;
    }
    std::printf("  %-22s %8.2f s  %8ld KiB peak  %11lld bytes\n", "sqlite3 -csv", peer.seconds, peer.peakKiB,
                FileBytes(QString::fromStdString(sqliteOut)));
    QFile::remove(QString::fromStdString(sqliteOut));

    struct Enc {
        const char* name;
        std::uint8_t code;
    };
    bool allOk = true;
    for (const Enc e : {Enc{"ANSI", tabulon::kCsvAnsi}, Enc{"UTF-16LE", tabulon::kCsvUtf16Le}, Enc{"UTF-8", tabulon::kCsvUtf8}}) {
        const QString dest = dir.filePath(QStringLiteral("out_%1.csv").arg(e.code));
        const Run run = Measure([&] { return ConvertDtl(QString::fromStdString(dtl), dest, e.code); });
        allOk = allOk && run.ok;
        long long bytes = 0;
        for (int part = 0;; ++part) {
            const QString name = tabulon::CsvPartName(dest, part);
            if (!QFile::exists(name))
                break;
            bytes += FileBytes(name);
            QFile::remove(name);
        }
        std::printf("  %-22s %8.2f s  %8ld KiB peak  %11lld bytes  time ratio to sqlite3 %.2f%s\n",
                    (std::string(".dtl -> CSV ") + e.name).c_str(), run.seconds, run.peakKiB, bytes,
                    run.seconds / peer.seconds, run.ok ? "" : "  FAILED");
    }
    return allOk;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {53000, 530000, 2000000};
    bool allOk = true;
    for (const int records : sizes)
        allOk = BenchSize(dir, records) && allOk;
    return allOk ? 0 : 1;
}
