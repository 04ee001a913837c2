// Data logs of 10, 53000 and 530000 records x 16 REAL32 channels to CSV by the real
// tabulon program ("/c? /t0 source destination": start-up included), beside two
// sqlite3 peers run the same way, each writing the very bytes of tabulon's ANSI
// parts (checked): one joining a table that holds tabulon's fields as text (the
// floor: copying text out), one formatting the same numbers held as REAL columns.
// Every side is a whole process; the sides take turns after a warm-up round; the
// compared figure is the median of each round's ratio of CPU times (user and
// system). The 10-record round also times a Qt Core program that makes its
// application object and ends (the start-up floor of any Qt command line).
// Usage: bench_dtl_csv [records...]
#include "bench_csv_peers.h"
#include "bench_dtl_gen.h"
#include "bench_process.h"
#include "bench_report.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace bench_dtl;

// Table "numbers": the date and time as text, then the 16 values as REAL.
bool WriteNumbers(const std::string& path, int records)
{
    ::unlink(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    std::string create = "CREATE TABLE numbers(Date TEXT, Time TEXT";
    std::string insert = "INSERT INTO numbers VALUES(?,?";
    for (int c = 1; c <= kChannels; ++c) {
        create += ", \"CH " + std::to_string(c) + "\" REAL";
        insert += ",?";
    }
    create += ")";
    insert += ")";
    bool ok = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK
              && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insert.c_str(), -1, &st, nullptr) == SQLITE_OK;
    for (int r = 0; ok && r < records; ++r) {
        // The calendar date and time of the stored seconds, as tabulon writes them.
        const std::time_t t = static_cast<std::time_t>(StartTime()) + static_cast<std::time_t>(r) * 10;
        std::tm parts{};
        gmtime_r(&t, &parts);
        char date[16], time[16];
        std::strftime(date, sizeof date, "%Y/%m/%d", &parts);
        std::strftime(time, sizeof time, "%H:%M:%S", &parts);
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

void Row(const char* name, const bench::Side& s, long long bytes)
{
    std::printf("  %-28s cpu %8.3f s  wall %8.3f s  peak %8.1f MiB  %11lld bytes%s\n", name, s.cpu, s.wall,
                s.peakKiB / 1024.0, bytes, s.ok ? "" : "  FAILED");
}

bool BenchSize(const std::string& dir, const std::string& tabulon, int records)
{
    const std::string dtl = dir + "/bench.dtl";
    const std::string numbers = dir + "/numbers.db";
    const std::string text = dir + "/text.db";
    const std::string ours = dir + "/ours.csv";
    ::unlink(text.c_str());
    // The floor table is made from tabulon's own ANSI text.
    if (!WriteDtl(dtl, records) || !WriteNumbers(numbers, records)
        || !bench::RunProcess({tabulon, "/c", "/t0", dtl, ours}).ok || !bench::ImportAsText(text, ours)) {
        std::fprintf(stderr, "bench_dtl_csv: cannot build the inputs of %d records\n", records);
        return false;
    }
    // Both sqlite3 peers write tabulon's parts byte for byte: the stored text
    // joined as it is, or the REAL numbers formatted with six decimals.
    const bench::CsvLayout layout = bench::LayoutOf(ours);
    const auto asText = [](const std::string& name) { return bench::SqlName(name); };
    const auto asNumber = [](const std::string& name) {
        return name == "Date" || name == "Time" ? bench::SqlName(name) : "printf('%.6f', " + bench::SqlName(name) + ")";
    };
    const std::string textOut = dir + "/peer-text.csv";
    const std::string numbersOut = dir + "/peer-numbers.csv";
    const std::vector<std::function<bench::ProcessRun()>> sides{
        [&] { return bench::RunProcess({tabulon, "/c", "/t0", dtl, ours}); },
        [&] { return bench::SqliteExportParts(text, "text", layout, asText, textOut); },
        [&] { return bench::SqliteExportParts(numbers, "numbers", layout, asNumber, numbersOut); },
        [&] { return bench::RunProcess({tabulon, "/cu", "/t0", dtl, dir + "/ours16.csv"}); },
        [&] { return bench::RunProcess({tabulon, "/c8", "/t0", dtl, dir + "/ours8.csv"}); },
    };
    // A short run is mostly start-up: beside it, a Qt Core program that makes its
    // application object and ends.
    std::vector<std::function<bench::ProcessRun()>> all = sides;
    if (records <= 1000)
        all.push_back([] { return bench::RunProcess({bench::ProgramFolder() + "/qtcore_start"}); });
    const int rounds = records <= 1000 ? 21 : records <= 100000 ? 7 : 3;
    const std::vector<std::vector<bench::ProcessRun>> runs = bench::AlternateRuns(all, rounds);
    const std::vector<bench::Side> m = bench::Medians(runs);
    const bool sameText = bench::SameParts(ours, textOut);
    const bool sameNumbers = bench::SameParts(ours, numbersOut);
    std::printf("bench_dtl_csv: %d records x %d REAL32 channels (.dtl %lld bytes), median of %d rounds\n", records,
                kChannels, bench::FileBytes(dtl), rounds);
    Row("tabulon .dtl -> CSV ANSI", m[0], bench::PartsBytes(ours));
    Row("sqlite3, same text", m[1], bench::PartsBytes(textOut));
    Row("sqlite3, REAL numbers", m[2], bench::PartsBytes(numbersOut));
    Row("tabulon .dtl -> CSV UTF-16LE", m[3], bench::PartsBytes(dir + "/ours16.csv"));
    Row("tabulon .dtl -> CSV UTF-8", m[4], bench::PartsBytes(dir + "/ours8.csv"));
    if (m.size() > sides.size())
        Row("Qt Core program, app object", m[5], 0);
    std::printf("  the sqlite3 peers wrote tabulon's ANSI parts byte for byte: same text %s, REAL numbers %s\n",
                sameText ? "yes" : "NO", sameNumbers ? "yes" : "NO");

    const std::string size = std::to_string(records) + " rows";
    bench::report_ratio(("dtl CSV " + size + " CPU s / sqlite3 same text (pairs)").c_str(), m[0].cpu, m[1].cpu,
                        bench::MedianCpuRatio(runs[0], runs[1]), records <= 1000 ? 3.8 : 1.0);
    bench::report_ratio(("dtl CSV " + size + " CPU s / sqlite3 numbers (pairs)").c_str(), m[0].cpu, m[2].cpu,
                        bench::MedianCpuRatio(runs[0], runs[2]), records <= 1000 ? 3.8 : 0.5);
    if (records <= 1000) {
        bench::report_row(("dtl CSV " + size + " start-up CPU s").c_str(), m[0].cpu, 0, 0.05);
        bench::report_ratio(("dtl CSV " + size + " CPU s / Qt Core app object (pairs)").c_str(), m[0].cpu, m[5].cpu,
                            bench::MedianCpuRatio(runs[0], runs[5]), 1.2);
    }
    else
        bench::report_row(("dtl CSV " + size + " peak MiB").c_str(), m[0].peakKiB / 1024.0, 0, 64);
    for (const std::string& out : {ours, textOut, numbersOut})
        for (const std::string& part : bench::CsvParts(out))
            ::unlink(part.c_str());
    bool ok = sameText && sameNumbers;
    for (const bench::Side& s : m)
        ok = ok && s.ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/bench-dtl-csv-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    if (!dir)
        return 1;
    // tabulon's settings store and profile stay in the run's own folder.
    const std::string config = std::string(dir) + "/config";
    ::mkdir(config.c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string tabulon = bench::ProgramFolder() + "/tabulon";
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10, 53000, 530000};
    bool ok = true;
    for (const int records : sizes)
        ok = BenchSize(dir, tabulon, records) && ok;
    bench::RunProcess({"rm", "-rf", dir});
    return ok ? 0 : 1;
}
