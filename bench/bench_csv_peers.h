#pragma once
// The peers of the CSV benchmarks: the sqlite3 tool exporting a table as CSV, and the
// table that holds, as text, exactly the fields tabulon wrote (the floor: sqlite3
// only copies text out), made by importing tabulon's own CSV parts.
#include "bench_process.h"

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// tabulon's CSV parts: "<base>.csv", "<base>_1.csv", ...
inline std::vector<std::string> CsvParts(const std::string& csv)
{
    std::vector<std::string> parts;
    const std::string base = csv.substr(0, csv.size() - 4);
    for (int n = 0;; ++n) {
        const std::string part = n == 0 ? csv : base + "_" + std::to_string(n) + ".csv";
        if (::access(part.c_str(), F_OK) != 0)
            break;
        parts.push_back(part);
    }
    return parts;
}

inline long long FileBytes(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    std::fseek(f, 0, SEEK_END);
    const long long n = std::ftell(f);
    std::fclose(f);
    return n;
}

inline long long PartsBytes(const std::string& csv)
{
    long long n = 0;
    for (const std::string& p : CsvParts(csv))
        n += FileBytes(p);
    return n;
}

// Table "text" of the database: the header of the first part names its columns, every
// field is stored as the text tabulon wrote (an ANSI CSV, no byte-order mark).
inline bool ImportAsText(const std::string& db, const std::string& csv)
{
    const std::vector<std::string> parts = CsvParts(csv);
    if (parts.empty())
        return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string command = std::string(".import --csv") + (i == 0 ? "" : " --skip 1") + " " + parts[i] + " text";
        if (!RunProcess({"sqlite3", db, command}).ok)
            return false;
    }
    return true;
}

// sqlite3 exporting a whole table as CSV with its header line.
inline ProcessRun SqliteExport(const std::string& db, const std::string& table, const std::string& out)
{
    return RunProcess({"sqlite3", "-csv", "-header", db, "SELECT * FROM " + table + ";"}, out);
}

} // namespace bench
