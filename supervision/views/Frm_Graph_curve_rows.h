#pragma once
// What the graph's passes over the records take from a run of rows, all
// sixteen channels of a row at once and with arithmetic alone (the compiler's
// vector types: two dates or four values a register on every target that has
// them): per channel the least step between dates (below 0 when one goes
// back), the sum of the dates and of the values (not finite when one of them
// is not), and the values' extremes. A run of a channel is plain when its
// dates are numbers that never go back and are all on one side of 0, and its
// values are finite: every row of it is drawn, in order, and its first and
// last dates are its lowest and highest.
#include "core/data_set.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace tessaly::curve_rows {

constexpr std::size_t kLanes = kMaxChannels;
static_assert(kLanes % 8 == 0 && sizeof(MeasureValue) == 2 * sizeof(float));

using dates2 = double __attribute__((vector_size(16)));
using values4 = float __attribute__((vector_size(16)));

struct date_run {
    alignas(16) std::array<double, kLanes> leastStep;
    alignas(16) std::array<double, kLanes> sum;
};

struct value_run {
    alignas(16) std::array<float, kLanes> low;
    alignas(16) std::array<float, kLanes> high;
    alignas(16) std::array<float, kLanes> sum;
};

// The dates of rows [k, to); previous holds each channel's date before row k
// and gets its last one.
inline void read_dates(const MeasureRecord* records, std::size_t k, std::size_t to,
                       std::array<double, kLanes>& previous, date_run& out)
{
    for (std::size_t h = 0; h < kLanes; h += 8) {
        dates2 last[4];
        dates2 least[4];
        dates2 sum[4] = {};
        std::memcpy(last, previous.data() + h, sizeof last);
        for (std::size_t j = 0; j < 4; ++j)
            least[j] = dates2{} + std::numeric_limits<double>::infinity();
        for (std::size_t r = k; r < to; ++r) {
            const double* d = records[r].DateVoie.items.data() + h;
            for (std::size_t j = 0; j < 4; ++j) {
                dates2 x;
                std::memcpy(&x, d + 2 * j, sizeof x);
                const dates2 t = x - last[j];
                least[j] = t < least[j] ? t : least[j];
                sum[j] += x;
                last[j] = x;
            }
        }
        std::memcpy(previous.data() + h, last, sizeof last);
        std::memcpy(out.leastStep.data() + h, least, sizeof least);
        std::memcpy(out.sum.data() + h, sum, sizeof sum);
    }
}

// The values of rows [k, to).
inline void read_values(const MeasureRecord* records, std::size_t k, std::size_t to, value_run& out)
{
    values4 low[4];
    values4 high[4];
    values4 sum[4] = {};
    for (std::size_t j = 0; j < 4; ++j) {
        low[j] = values4{} + std::numeric_limits<float>::infinity();
        high[j] = values4{} - std::numeric_limits<float>::infinity();
    }
    for (std::size_t r = k; r < to; ++r) {
        const auto* v = reinterpret_cast<const unsigned char*>(records[r].Valeurs.items.data());
        for (std::size_t j = 0; j < 4; ++j) {
            // Channels 4j..4j+3: their values, without the alarm flags between.
            values4 a;
            values4 b;
            std::memcpy(&a, v + 32 * j, sizeof a);
            std::memcpy(&b, v + 32 * j + 16, sizeof b);
            const values4 x = __builtin_shufflevector(a, b, 0, 2, 4, 6);
            sum[j] += x;
            low[j] = x < low[j] ? x : low[j];
            high[j] = x > high[j] ? x : high[j];
        }
    }
    std::memcpy(out.low.data(), low, sizeof low);
    std::memcpy(out.high.data(), high, sizeof high);
    std::memcpy(out.sum.data(), sum, sizeof sum);
}

// Whether the dates of channel c's run (first and last its first and last
// dates) are plain.
inline bool plain_dates(const date_run& d, std::size_t c, double first, double last)
{
    return d.leastStep[c] >= 0 && std::isfinite(d.sum[c]) && (first > 0 || last < 0);
}

// Whether channel c's run is plain, dates and values.
inline bool plain_run(const date_run& d, const value_run& v, std::size_t c, double first, double last)
{
    return plain_dates(d, c, first, last) && std::isfinite(v.sum[c]);
}

} // namespace tessaly::curve_rows
