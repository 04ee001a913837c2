// Randomized run of the ".dtl" fuzzing entry, so that CI checks the reader under
// AddressSanitizer on damaged and hostile logs of every version.
#include "dtl_fixture.h"
#include "random_damage.h"

#include <gtest/gtest.h>

extern "C" int DtlFuzzOne(const std::uint8_t* data, std::size_t size);

namespace fx = dtlfixture;

namespace {

std::vector<fx::Bytes> Seeds()
{
    std::vector<fx::Bytes> seeds;
    for (std::uint32_t v : {0x10000u, 0x11000u, 0x11100u, 0x12000u})
        for (bool names : {false, true})
            seeds.push_back(fx::everyTypeLog(v, names, 3).bytes());
    return seeds;
}

void PutU32(fx::Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4 && at + i < b.size(); ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

TEST(DtlFuzz, EveryTruncationOfEverySeed)
{
    tabulon::test::RunEveryTruncation(Seeds(), DtlFuzzOne);
}

TEST(DtlFuzz, RandomDamage)
{
    const std::uint32_t interesting[] = {0, 1, 2, 7, 8, 9, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0x10000, 0x12000, 0x6d616e};
    const auto headerField = [&](fx::Bytes& b, std::mt19937& rng) {
        // version, count, words or a channel entry
        PutU32(b, 4 + 4 * (rng() % 12), interesting[rng() % std::size(interesting)]);
    };
    const auto nameLength = [](fx::Bytes& b, std::mt19937& rng) {
        if (b.size() > 42)
            b[40 + rng() % 40 % (b.size() - 40)] = static_cast<std::uint8_t>(rng());
    };
    tabulon::test::RunRandomDamage(Seeds(), 16, headerField, nameLength, DtlFuzzOne);
}
