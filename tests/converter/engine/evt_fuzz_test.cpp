// Randomized run of the ".evt" fuzzing entry, so that CI checks the reader under
// AddressSanitizer on damaged and hostile event logs of both layouts.
#include "evt_fixture.h"

#include <gtest/gtest.h>
#include <random>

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
    for (const fx::Bytes& seed : Seeds())
        for (std::size_t n = 0; n <= seed.size(); ++n)
            EvtFuzzOne(seed.data(), n);
}

TEST(EvtFuzz, RandomDamage)
{
    std::mt19937 rng(20261214);
    const std::vector<fx::Bytes> seeds = Seeds();
    for (int i = 0; i < 20000; ++i) {
        fx::Bytes b = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            switch (rng() % 5) {
            case 0:  // a random byte
                b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
                break;
            case 1:  // a length byte or any byte made large
                b[rng() % b.size()] = static_cast<std::uint8_t>(0xF0 | rng());
                break;
            case 2:  // the version: the other layout
                if (b.size() > 4)
                    b[4] = b[4] == 0x20 ? 0x30 : 0x20;
                break;
            case 3:  // cut
                b.resize(rng() % (b.size() + 1));
                break;
            default:  // random tail
                for (int k = 0; k < 24; ++k)
                    b.push_back(static_cast<std::uint8_t>(rng()));
                break;
            }
        }
        EvtFuzzOne(b.data(), b.size());
    }
}
