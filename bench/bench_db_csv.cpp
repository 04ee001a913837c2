// A panel data-log database of 530000 rows x 16 REAL32 channels to CSV,
// beside the sqlite3 tool exporting the same table as CSV, through the command-line
// conversion (rows encoded into the part files as they are read). Each run is a child
// process, so its time and peak memory are its own.
#include "engine/csv_writer.h"
#include "shell/console_ui.h"
#include "shell/conversion_driver.h"

#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRows = 530000;
constexpr int kChannels = 16;
constexpr long long kStart = 1704067200;  // 2024-01-01 00:00:00 UTC

bool WriteDb(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    std::string create = "CREATE TABLE data(data_index INTEGER PRIMARY KEY, time TEXT";
    std::string insert = "INSERT INTO data(time";
    std::string marks = "?";
    for (int c = 1; c <= kChannels; ++c) {
        create += ", v" + std::to_string(c) + " REAL";
        insert += ", v" + std::to_string(c);
        marks += ",?";
    }
    create += ")";
    insert += ") VALUES(" + marks + ")";
    bool ok = sqlite3_exec(db, "CREATE TABLE data_format(id INTEGER PRIMARY KEY, name TEXT, type TEXT, size INTEGER)",
                           nullptr, nullptr, nullptr) == SQLITE_OK
              && sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
              && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int c = 0; ok && c < kChannels; ++c) {
        const std::string row = "INSERT INTO data_format VALUES(" + std::to_string(c) + ", 'CH " + std::to_string(c + 1)
                                + "', 'REAL32', 2)";
        ok = sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) == SQLITE_OK;
    for (int r = 0; ok && r < kRows; ++r) {
        const std::string time = std::to_string(kStart + 10LL * r) + "." + std::to_string(r % 10);
        sqlite3_bind_text(st, 1, time.c_str(), -1, SQLITE_TRANSIENT);
        for (int c = 0; c < kChannels; ++c)
            sqlite3_bind_double(st, 2 + c, 18.0 + ((r * 7 + c * 13) % 2000) / 100.0);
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

template <typename Body>
Run Measure(Body body)
{
    const auto start = std::chrono::steady_clock::now();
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

// The command-line road, "/c? /t0 source destination": the rows are encoded into
// the part files as they are read.
bool Convert(const QString& db, const QString& out, std::uint8_t encoding)
{
    tabulon::ConsoleConversionUi ui;
    tabulon::ConversionDriver driver(ui, tabulon::RegistrySettings{});
    return driver.ConvertFiles(db, nullptr, tabulon::kOutputCsv, encoding, out, 0, tabulon::kModeCommandLine);
}

long long Bytes(const QString& path)
{
    long long total = 0;
    for (int part = 0;; ++part) {
        const QString name = tabulon::CsvPartName(path, part);
        if (!QFile::exists(name))
            break;
        total += QFile(name).size();
    }
    return total;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString db = dir.filePath(QStringLiteral("bench.db"));
    if (!WriteDb(db.toStdString())) {
        std::fprintf(stderr, "bench_db_csv: cannot build the database\n");
        return 1;
    }
    std::printf("bench_db_csv: %d rows x %d REAL32 channels (.db %lld bytes)\n", kRows, kChannels, QFile(db).size());
    const QString peerOut = dir.filePath(QStringLiteral("sqlite.csv"));
    const Run peer = Measure([&] { return SqliteExport(db.toStdString(), peerOut.toStdString()); });
    if (!peer.ok) {
        std::fprintf(stderr, "bench_db_csv: sqlite3 -csv failed\n");
        return 1;
    }
    std::printf("  %-26s %8.2f s  %8ld KiB peak  %11lld bytes\n", "sqlite3 -csv", peer.seconds, peer.peakKiB,
                QFile(peerOut).size());
    bool allOk = true;
    const struct {
        const char* name;
        std::uint8_t encoding;
    } runs[] = {{".db -> CSV UTF-16LE (/cu)", tabulon::kCsvUtf16Le}, {".db -> CSV UTF-8 (/c8)", tabulon::kCsvUtf8}};
    int i = 0;
    for (const auto& r : runs) {
        const QString out = dir.filePath(QStringLiteral("out%1.csv").arg(i++));
        const Run run = Measure([&] { return Convert(db, out, r.encoding); });
        allOk = allOk && run.ok;
        std::printf("  %-26s %8.2f s  %8ld KiB peak  %11lld bytes  time ratio to sqlite3 %.2f%s\n", r.name, run.seconds,
                    run.peakKiB, Bytes(out), run.seconds / peer.seconds, run.ok ? "" : "  FAILED");
    }
    return allOk ? 0 : 1;
}
