// Randomized run of the ".evt" fuzzing entry, so that CI checks the reader under
// AddressSanitizer on damaged and hostile event logs of both layouts.
#include "evt_fixture.h"
#include "random_damage.h"

#include <gtest/gtest.h>

extern "C" int EvtFuzzOne(const std::uint8_t* data, std::size_t size);

namespace fx = evtfixture;

namespace {

std::vector<fx::Bytes> Seeds()
{
    std::vector<fx::Bytes> seeds;
    for (std::uint32_t v : {fx::kLayoutA, fx::kLayoutB})
        seeds.push_back(fx::sampleLog(v, 6).bytes());
    return seeds;
}

} // namespace

TEST(EvtFuzz, EveryTruncationOfEverySeed)
{
    tabulon::test::RunEveryTruncation(Seeds(), EvtFuzzOne);
}

TEST(EvtFuzz, RandomDamage)
{
    const auto largeByte = [](fx::Bytes& b, std::mt19937& rng) {
        // a length byte or any byte made large
        b[rng() % b.size()] = static_cast<std::uint8_t>(0xF0 | rng());
    };
    const auto otherLayout = [](fx::Bytes& b, std::mt19937&) {
        if (b.size() > 4)
            b[4] = b[4] == 0x20 ? 0x30 : 0x20;
    };
    tabulon::test::RunRandomDamage(Seeds(), 24, largeByte, otherLayout, EvtFuzzOne);
}
