// Randomized passes of the fuzzing entries in the test suite, under the sanitizers:
// truncations and damaged copies of each target's seeds (the .dtl and .evt entries
// have theirs beside the engine's tests).
#include "random_damage.h"
#include "seeds.h"

#include <gtest/gtest.h>

#include <algorithm>

extern "C" {
int XlsxFuzzOne(const std::uint8_t* data, std::size_t size);
int XlsFuzzOne(const std::uint8_t* data, std::size_t size);
int CompoundFileFuzzOne(const std::uint8_t* data, std::size_t size);
int LgsFuzzOne(const std::uint8_t* data, std::size_t size);
int CommandLineFuzzOne(const std::uint8_t* data, std::size_t size);
int ConfIniFuzzOne(const std::uint8_t* data, std::size_t size);
int ExcelCsvFuzzOne(const std::uint8_t* data, std::size_t size);
int ModbusFuzzOne(const std::uint8_t* data, std::size_t size);
int FtpListingFuzzOne(const std::uint8_t* data, std::size_t size);
int DiscoveryFuzzOne(const std::uint8_t* data, std::size_t size);
int DataFilesFuzzOne(const std::uint8_t* data, std::size_t size);
int SqliteFuzzOne(const std::uint8_t* data, std::size_t size);
int ConfigFilesFuzzOne(const std::uint8_t* data, std::size_t size);
int FirmwareFuzzOne(const std::uint8_t* data, std::size_t size);
int SettingsFilesFuzzOne(const std::uint8_t* data, std::size_t size);
}

namespace {

using tabulon::test::FuzzEntry;
using tabulon::test::LogBytes;

struct Target {
    const char* name;
    FuzzEntry entry;
    int copies;  // damaged copies of the randomized pass
    int cutStep = 1;  // cuts of the first kilobyte: every byte, or every cutStep-th for slow entries
};

const Target kTargets[] = {
    {"xlsx", XlsxFuzzOne, 1500},          {"xls", XlsFuzzOne, 1500},
    {"cfb", CompoundFileFuzzOne, 4000},   {"lgs", LgsFuzzOne, 20000},
    {"command_line", CommandLineFuzzOne, 20000}, {"conf_ini", ConfIniFuzzOne, 2000},
    {"excel_csv", ExcelCsvFuzzOne, 20000},
    {"modbus", ModbusFuzzOne, 1000, 5},   {"ftp_listing", FtpListingFuzzOne, 20000},
    {"discovery", DiscoveryFuzzOne, 20000}, {"data_files", DataFilesFuzzOne, 2000, 3},
    {"sqlite", SqliteFuzzOne, 200, 128},
    {"config_files", ConfigFilesFuzzOne, 2000, 3}, {"firmware", FirmwareFuzzOne, 4000},
    {"settings_files", SettingsFilesFuzzOne, 300, 8},
};

class FuzzPass : public ::testing::TestWithParam<Target> {};

// Every cut of the first kilobyte (or every few for slow entries), then cuts spread over the rest.
TEST_P(FuzzPass, TruncationsOfEverySeed)
{
    const std::vector<LogBytes> seeds = tabulon::fuzz::SeedsOf(GetParam().name);
    ASSERT_FALSE(seeds.empty());
    for (const LogBytes& seed : seeds) {
        const std::size_t step = std::max<std::size_t>(1, seed.size() / 400);
        for (std::size_t n = 0; n <= seed.size(); n += n < 1024 ? static_cast<std::size_t>(GetParam().cutStep) : step)
            GetParam().entry(seed.data(), n);
        GetParam().entry(seed.data(), seed.size());
    }
}

TEST_P(FuzzPass, RandomDamage)
{
    const std::vector<LogBytes> seeds = tabulon::fuzz::SeedsOf(GetParam().name);
    ASSERT_FALSE(seeds.empty());
    const auto largeByte = [](LogBytes& b, std::mt19937& rng) { b[rng() % b.size()] = static_cast<std::uint8_t>(0xF0 | rng()); };
    const auto copyRun = [](LogBytes& b, std::mt19937& rng) {
        // a run of bytes copied over another place: repeats fields and records
        const std::size_t from = rng() % b.size(), to = rng() % b.size();
        const std::size_t n = std::min<std::size_t>({rng() % 64 + 1, b.size() - from, b.size() - to});
        std::copy_n(LogBytes(b.begin() + from, b.begin() + from + n).begin(), n, b.begin() + to);
    };
    tabulon::test::RunRandomDamage(seeds, 16, largeByte, copyRun, GetParam().entry, GetParam().copies);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzPass, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& i) { return std::string(i.param.name); });

} // namespace
