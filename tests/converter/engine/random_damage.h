#pragma once
// Damaged copies of seed logs for the readers' fuzzing entries, run under the
// sanitizers: every truncation of every seed, and a randomized run of copies with
// one to four edits each.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tabulon::test {

using LogBytes = std::vector<std::uint8_t>;
using FuzzEntry = int (*)(const std::uint8_t* data, std::size_t size);

inline void RunEveryTruncation(const std::vector<LogBytes>& seeds, FuzzEntry entry)
{
    for (const LogBytes& seed : seeds)
        for (std::size_t n = 0; n <= seed.size(); ++n)
            entry(seed.data(), n);
}

// Each edit is a random byte, a cut, `tail` random bytes appended, or one of the two
// edits of the format: firstEdit(b, rng) and secondEdit(b, rng), on a non-empty b.
template <class FirstEdit, class SecondEdit>
void RunRandomDamage(const std::vector<LogBytes>& seeds, std::size_t tail, FirstEdit firstEdit,
                     SecondEdit secondEdit, FuzzEntry entry, int copies = 20000)
{
    std::mt19937 rng(20261214);
    for (int i = 0; i < copies; ++i) {
        LogBytes b = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            switch (rng() % 5) {
            case 0:  // a random byte
                b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                firstEdit(b, rng);
                break;
            case 2:
                secondEdit(b, rng);
                break;
            case 3:  // cut
                b.resize(rng() % (b.size() + 1));
                break;
            default:  // random tail
                for (std::size_t k = 0; k < tail; ++k)
                    b.push_back(static_cast<std::uint8_t>(rng()));
                break;
            }
        }
        entry(b.data(), b.size());
    }
}

} // namespace tabulon::test
