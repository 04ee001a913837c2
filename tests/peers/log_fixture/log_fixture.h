#pragma once
// What the writers of test logs share: little-endian fields, the stored time of a
// date, writing the bytes to a file, and the main of a program that writes a set of
// logs into a folder.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace logfixture {

using Bytes = std::vector<std::uint8_t>;

inline void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Stored time of a wall-clock date (as the panel writes it: fields as if UTC).
inline std::uint32_t storedTime(int year, int month, int day, int hour, int minute, int second)
{
    // Days from 1970-01-01 (proleptic Gregorian).
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    return static_cast<std::uint32_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

inline bool writeFile(const std::string& path, const Bytes& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out);
}

// The main of a program taking one argument, a folder: writeAll(folder) writes the
// logs and gives how many it failed to write.
inline int folderWriterMain(int argc, char** argv, const std::function<int(const std::string&)>& writeAll)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    return writeAll(argv[1]) == 0 ? 0 : 1;
}

} // namespace logfixture
