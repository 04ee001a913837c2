/*
 * Reads one channel's dates and values in place as strided views over the measure rows. It swaps
 * chosen arrays between two sets, and commits a load by swapping its filled arrays into the shown
 * set, taking over the record and freeing the old arrays.
 */
#include "core/data_set.h"

#include <cmath>
#include <utility>

namespace tessaly {

std::size_t countInArray(double count, std::size_t cap)
{
    // A negative, zero or NaN count gives 0.
    if (!(count > 0))
        return 0;
    // Rounds to nearest, ties to even under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
    // The result is then capped.
    const double n = std::nearbyint(count);
    return n >= static_cast<double>(cap) ? cap : static_cast<std::size_t>(n);
}

channel_column columnOf(const data_set& set, int channel, std::size_t rows)
{
    if (channel < 1 || channel > kMaxChannels)
        return {};
    const std::span<const MeasureRecord> stored = set.MeasureData.first(rows);
    if (stored.empty())
        return {};
    const auto k = static_cast<std::size_t>(channel - 1);
    constexpr auto stride = static_cast<std::ptrdiff_t>(sizeof(MeasureRecord));
    // Example: channel 3 gives k = 2. Each view starts at row 1's item 2 and steps one
    // MeasureRecord per row, reading the same field of every row.
    return {strided_span<double>(&stored.front().DateVoie.items[k], stored.size(), stride),
            strided_span<MeasureValue>(&stored.front().Valeurs.items[k], stored.size(), stride)};
}

channel_column columnOf(const data_set& set, const LoggerRecord& record, int channel)
{
    if (!record.Voies.valid(channel))
        return {};
    return columnOf(set, channel, countInArray(record.Voies(channel).NbMesuresVoie, set.MeasureData.capacity()));
}

void swapParts(data_set& a, data_set& b, data_parts parts) noexcept
{
    if (hasPart(parts, data_parts::measures)) {
        a.MeasureData.swap(b.MeasureData);
        // KnownOrder describes the measures, so it moves with them and stays valid for them.
        std::swap(a.KnownOrder, b.KnownOrder);
    }
    if (hasPart(parts, data_parts::events))
        a.EventData.swap(b.EventData);
    if (hasPart(parts, data_parts::usage_log))
        a.UsageLogData.swap(b.UsageLogData);
}

void data_set::swap(data_set& other) noexcept
{
    swapParts(*this, other, data_parts::all);
}

void data_set_load::commit(data_parts parts)
{
    if (m_committed)
        return;
    m_committed = true;
    swapParts(m_shownSet, m_set, parts);
    m_shownRecord = std::move(m_record);
    // The replaced arrays (now here) go at once, not when the load object does.
    m_set.release();
}

} // namespace tessaly
