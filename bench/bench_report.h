#pragma once
// The figures every benchmark hands to `make bench`'s closing table: one
// line per metric, "@bench<TAB>metric<TAB>ours<TAB>peer<TAB>ratio<TAB>goal",
// beside the benchmark's own report. A peer of 0 means none (ratio "-"); the
// goal is the ratio (or, without a peer, the value) the metric must stay under.
#include <cstdio>

namespace bench {

inline void report_row(const char* metric, double ours, double peer, double goal)
{
    if (peer > 0)
        std::printf("@bench\t%s\t%.4g\t%.4g\t%.3f\t%.3g\n", metric, ours, peer, ours / peer, goal);
    else
        std::printf("@bench\t%s\t%.4g\t-\t-\t%.3g\n", metric, ours, goal);
    std::fflush(stdout);
}

// A metric whose ratio is not ours over peer but the median of paired runs'
// ratios: ours and peer are the sides' own medians, shown beside it.
inline void report_ratio(const char* metric, double ours, double peer, double ratio, double goal)
{
    std::printf("@bench\t%s\t%.4g\t%.4g\t%.3f\t%.3g\n", metric, ours, peer, ratio, goal);
    std::fflush(stdout);
}

} // namespace bench
