#pragma once
// The peers of the CSV benchmarks: the sqlite3 tool exporting a table as CSV, and the
// table that holds, as text, exactly the fields tabulon wrote (the floor: sqlite3
// only copies text out), made by importing tabulon's own CSV parts.
#include "bench_process.h"

#include <cstdio>
#include <fstream>
#include <iterator>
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

// What sqlite3 must write to give tabulon's parts byte for byte: the header
// line each part starts with (without its line end) and the rows of each part.
struct CsvLayout {
    std::string header;
    std::vector<long long> rows;
};

inline CsvLayout LayoutOf(const std::string& csv)
{
    CsvLayout layout;
    for (const std::string& part : CsvParts(csv)) {
        std::ifstream in(part, std::ios::binary);
        std::string line;
        long long lines = 0;
        while (std::getline(in, line)) {
            if (lines == 0 && layout.rows.empty())
                layout.header = line.substr(0, line.size() - (!line.empty() && line.back() == '\r'));
            ++lines;
        }
        layout.rows.push_back(lines > 0 ? lines - 1 : 0);
    }
    return layout;
}

// The column names of a CSV header line whose fields are all quoted.
inline std::vector<std::string> HeaderNames(const std::string& header)
{
    std::vector<std::string> names;
    std::string name;
    bool quoted = false;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const char c = header[i];
        if (c == '"' && quoted && i + 1 < header.size() && header[i + 1] == '"') {
            name += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    names.push_back(name);
    return names;
}

inline std::string SqlText(const std::string& text)
{
    std::string q = "'";
    for (const char c : text)
        q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

inline std::string SqlName(const std::string& name)
{
    std::string q = "\"";
    for (const char c : name)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// sqlite3 writing a table as tabulon's CSV parts ("<base>.csv", "<base>_1.csv",
// ...): each part the header line, then its rows in order, each line built by the
// query from the row's fields (field(name) gives one field's SQL) quoted and
// joined by commas, and ended by CR LF.
inline ProcessRun SqliteExportParts(const std::string& db, const std::string& table, const CsvLayout& layout,
                                    const std::function<std::string(const std::string&)>& field,
                                    const std::string& csv)
{
    std::string line = "'\"'";
    const std::vector<std::string> names = HeaderNames(layout.header);
    for (std::size_t i = 0; i < names.size(); ++i)
        line += (i ? " || '\",\"' || " : " || ") + field(names[i]);
    line += " || '\"'";
    std::vector<std::string> argv{"sqlite3", "-list", "-noheader", "-newline", "\r\n", db};
    const std::string base = csv.substr(0, csv.size() - 4);
    long long first = 1;
    for (std::size_t n = 0; n < layout.rows.size(); ++n) {
        argv.push_back(".output " + (n == 0 ? csv : base + "_" + std::to_string(n) + ".csv"));
        argv.push_back("SELECT " + SqlText(layout.header) + ";");
        argv.push_back("SELECT " + line + " FROM " + table + " WHERE rowid BETWEEN " + std::to_string(first) + " AND "
                       + std::to_string(first + layout.rows[n] - 1) + ";");
        first += layout.rows[n];
    }
    return RunProcess(argv);
}

// Whether the two sets of CSV parts hold the same bytes, part by part.
inline bool SameParts(const std::string& a, const std::string& b)
{
    const std::vector<std::string> pa = CsvParts(a);
    const std::vector<std::string> pb = CsvParts(b);
    if (pa.size() != pb.size() || pa.empty())
        return false;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        std::ifstream x(pa[i], std::ios::binary);
        std::ifstream y(pb[i], std::ios::binary);
        if (!std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                        std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>()))
            return false;
    }
    return true;
}

} // namespace bench
