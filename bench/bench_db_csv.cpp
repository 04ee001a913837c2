// SQLite data logs of 10, 53000 and 530000 rows x 16 REAL32 channels to CSV by the
// real tabulon program ("/c? /t0 source destination": start-up included), beside two
// sqlite3 peers run the same way: one exporting a table that holds the very text
// tabulon writes (the floor), one exporting the log's own table (formatting the same
// numbers). Every side is a whole process; the sides take turns after a warm-up round
// and each keeps the median of its rounds. CPU time (user and system) is the
// compared figure. Usage: bench_db_csv [rows...]
#include "bench_csv_peers.h"
#include "bench_process.h"
#include "bench_report.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Sets both the number of v columns in table data and the number of rows in data_format.
constexpr int kChannels = 16;
constexpr long long kStart = 1704067200;  // 2024-01-01 00:00:00 UTC

// The panel's data log: tables "data_format" and "data".
bool WriteDb(const std::string& path, int rows)
{
    ::unlink(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // The CREATE and INSERT texts are built in one loop, so their column lists match. The insert
    // names time and v1 to v16, with 17 placeholders.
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
    // The && chain stops at the first failure. BEGIN opens one transaction, so every insert below
    // is committed together.
    bool ok = sqlite3_exec(db, "CREATE TABLE data_format(id INTEGER PRIMARY KEY, name TEXT, type TEXT, size INTEGER)",
                           nullptr, nullptr, nullptr) == SQLITE_OK
              && sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
              && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int c = 0; ok && c < kChannels; ++c) {
        // Adds rows with id 0 to 15, name 'CH 1' to 'CH 16', type REAL32 and size 2.
        const std::string row = "INSERT INTO data_format VALUES(" + std::to_string(c) + ", 'CH " + std::to_string(c + 1)
                                + "', 'REAL32', 2)";
        ok = sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) == SQLITE_OK;
    for (int r = 0; ok && r < rows; ++r) {
        // Seconds from kStart in steps of 10 per row, followed by a tenths digit from r % 10. For
        // example, r = 3 gives kStart + 30 then ".3".
        const std::string time = std::to_string(kStart + 10LL * r) + "." + std::to_string(r % 10);
        // SQLITE_TRANSIENT makes SQLite take its own copy, since time is destroyed at the end of
        // this iteration.
        sqlite3_bind_text(st, 1, time.c_str(), -1, SQLITE_TRANSIENT);
        for (int c = 0; c < kChannels; ++c)
            sqlite3_bind_double(st, 2 + c, 18.0 + ((r * 7 + c * 13) % 2000) / 100.0);
        // Resetting lets the one prepared statement serve the next row. The loop ends at the first
        // failed step.
        ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
    }
    // The statement is finalized whether or not the rows succeeded, and COMMIT runs only if every
    // step before it succeeded.
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Prints one side's medians. A side whose output size is not shown is passed 0 bytes.
void Row(const char* name, const bench::Side& s, long long bytes)
{
    std::printf("  %-28s cpu %8.3f s  wall %8.3f s  peak %8.1f MiB  %11lld bytes%s\n", name, s.cpu, s.wall,
                s.peakKiB / 1024.0, bytes, s.ok ? "" : "  FAILED");
}

bool BenchSize(const std::string& dir, const std::string& tabulon, int rows)
{
    const std::string log = dir + "/bench.db";
    const std::string text = dir + "/text.db";
    const std::string ours = dir + "/ours.csv";
    ::unlink(text.c_str());
    if (!WriteDb(log, rows) || !bench::RunProcess({tabulon, "/c", "/t0", log, ours}).ok
        || !bench::ImportAsText(text, ours)) {
        std::fprintf(stderr, "bench_db_csv: cannot build the inputs of %d rows\n", rows);
        return false;
    }
    const std::string peerOut = dir + "/peer.csv";
    // The order of these sides fixes the indices of m: 0 is tabulon ANSI, 1 is sqlite3 on the
    // text, 2 is sqlite3 on the log's table, and 3 is tabulon /cu.
    const std::vector<std::function<bench::ProcessRun()>> sides{
        [&] { return bench::RunProcess({tabulon, "/c", "/t0", log, ours}); },
        [&] { return bench::SqliteExport(text, "text", peerOut); },
        [&] { return bench::SqliteExport(log, "data", peerOut); },
        [&] { return bench::RunProcess({tabulon, "/cu", "/t0", log, dir + "/ours16.csv"}); },
    };
    // Fewer rounds for larger inputs: 21 up to 1000 rows, 7 up to 100000, otherwise 3. For
    // example, 53000 rows get 7 rounds.
    const int rounds = rows <= 1000 ? 21 : rows <= 100000 ? 7 : 3;
    const std::vector<bench::Side> m = bench::Alternate(sides, rounds);
    std::printf("bench_db_csv: %d rows x %d REAL32 channels (.db %lld bytes), median of %d rounds\n", rows, kChannels,
                bench::FileBytes(log), rounds);
    Row("tabulon .db -> CSV ANSI", m[0], bench::PartsBytes(ours));
    Row("sqlite3 -csv, same text", m[1], bench::FileBytes(peerOut));
    Row("sqlite3 -csv, the log's table", m[2], 0);
    Row("tabulon .db -> CSV UTF-16LE", m[3], bench::PartsBytes(dir + "/ours16.csv"));

    const std::string size = std::to_string(rows) + " rows";
    bench::report_row(("db CSV " + size + " CPU s / sqlite3 same text").c_str(), m[0].cpu, m[1].cpu,
                      rows <= 1000 ? 3.8 : 1.0);
    bench::report_row(("db CSV " + size + " CPU s / sqlite3 the table").c_str(), m[0].cpu, m[2].cpu,
                      rows <= 1000 ? 3.8 : 1.0);
    // The peak memory row is reported only for runs above 1000 rows.
    if (rows > 1000)
        bench::report_row(("db CSV " + size + " peak MiB").c_str(), m[0].peakKiB / 1024.0, 0, 64);
    // The size counts as passed only if every side ran successfully.
    bool ok = true;
    for (const bench::Side& s : m)
        ok = ok && s.ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather than a
    // string literal.
    char pattern[] = "/tmp/bench-db-csv-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir)
        return 1;
    // XDG_CONFIG_HOME is pointed into the temporary folder, so child processes that inherit this
    // environment keep their settings there.
    const std::string config = std::string(dir) + "/config";
    ::mkdir(config.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string tabulon = bench::ProgramFolder() + "/tabulon";
    std::vector<int> sizes;
    // atoi turns text that is not a number into 0 rows.
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10, 53000, 530000};
    bool ok = true;
    for (const int rows : sizes)
        ok = BenchSize(dir, tabulon, rows) && ok;
    // The temporary folder is removed by a child rm process.
    bench::RunProcess({"rm", "-rf", dir});
    return ok ? 0 : 1;
}
