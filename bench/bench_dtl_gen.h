/*
 * Builds a synthetic data log in memory and writes it to a file: a tag, header words, a type pair
 * per channel, length-prefixed channel names, then per record a timestamp and 16 float bit
 * patterns, all little-endian through Put32.
 */
#pragma once
// The data log the benchmarks convert: records x 16 REAL32 channels, one record every
// 10 s from 2024-01-01, values that repeat every 2000 records.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench_dtl {

constexpr int kChannels = 16;

inline float Value(int record, int channel)
{
    // Stays within 18.00 to 37.99; record 1, channel 2 gives (7 + 26) % 2000 = 33, so 18.33.
    return 18.0f + static_cast<float>((record * 7 + channel * 13) % 2000) / 100.0f;
}

inline std::uint32_t StartTime()
{
    return 1704067200u;  // 2024-01-01 00:00:00 as stored
}

inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    // Low byte first: 0x11100 becomes 00 11 01 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline bool WriteDtl(const std::string& path, int records)
{
    std::vector<std::uint8_t> b = {'_', 'd', 't', 'l'};
    Put32(b, 0x11100);
    Put32(b, 0);
    Put32(b, kChannels);
    Put32(b, 2 * kChannels);
    for (int c = 0; c < kChannels; ++c) {
        Put32(b, 6);  // REAL32
        Put32(b, 2);
    }
    b.insert(b.end(), {'n', 'a', 'm', 'e'});
    for (int c = 0; c < kChannels; ++c) {
        const std::string name = "CH " + std::to_string(c + 1);
        b.push_back(static_cast<std::uint8_t>(name.size()));
        b.push_back(0);
        b.insert(b.end(), name.begin(), name.end());
    }
    // Each record is a 4-byte time plus 4 bytes per channel, 68 bytes with 16 channels.
    b.reserve(b.size() + static_cast<std::size_t>(records) * (4 + 4 * kChannels));
    for (int r = 0; r < records; ++r) {
        Put32(b, StartTime() + static_cast<std::uint32_t>(r) * 10);
        for (int c = 0; c < kChannels; ++c) {
            const float f = Value(r, c);
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Put32(b, bits);
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // Closing is checked too, so a write that fails only on flush still returns false.
    return std::fclose(f) == 0 && ok;
}

} // namespace bench_dtl
