/*
 * Bisects a channel's dates for the first row at or past a key, stepping over rows dated 0.
 */
#include "views/column_search.h"

namespace tessaly {

std::size_t FirstRowNotBefore(const column_points& pts, bool skipEmpty, double key)
{
    const auto dateAt = [&](std::size_t k) { return pts.begin()[static_cast<std::ptrdiff_t>(k)].date; };
    std::size_t a = 0;
    std::size_t b = pts.size();
    while (a < b) {
        const std::size_t mid = a + (b - a) / 2;
        std::size_t j = mid;
        // From mid, empty rows are skipped to the next kept date; when none remains before b, the
        // answer lies below mid.
        while (j < b && skipEmpty && dateAt(j) == 0)
            ++j;
        if (j == b)
            b = mid;
        else if (dateAt(j) < key)
            a = j + 1;
        else
            b = mid;
    }
    return a;
}

} // namespace tessaly
