/*
 * Holds the list rules behind the UI interfaces: a channel-layout comparison, channel edits for
 * the data-series dialog, and the date-range check that AskDateRange loops on until it passes.
 */
#include "engine/conversion_ui.h"

#include "engine/engine_texts.h"


namespace tabulon {

bool SameChannelLayout(const ChannelSettings& a, const ChannelSettings& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].WordSize != b[i].WordSize)
            return false;
        // Types of 7 and above count as one kind; the word sizes must still match.
        if (a[i].Type != b[i].Type && !(a[i].Type >= 7 && b[i].Type >= 7))
            return false;
    }
    return true;
}

DataSeriesDialog::DataSeriesDialog(int channelCount, bool namesGiven)
    : m_channels(static_cast<std::size_t>(channelCount > 0 ? channelCount : 0)), m_namesGiven(namesGiven)
{
}

void DataSeriesDialog::SetChannel(int index, const QString* name, int type, int wordSize)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_channels.size())
        return;
    ChannelSetting& c = m_channels[static_cast<std::size_t>(index)];
    if (m_namesGiven && name)
        c.Name = *name;
    c.Type = type;
    c.WordSize = wordSize;
    // REAL32 entries get 3 decimal digits; entries of other types keep their digits.
    if (type == kReal32)
        c.Digits = 3;
}

bool DateIntervalDialog::IsRangeValid() const
{
    const DateYmd s = GetStart();
    const DateYmd e = GetEnd();
    // Dates become YYYYMMDD numbers, so 2024-03-05 gives 20240305, and comparing the numbers
    // compares the dates.
    const long long sk = (static_cast<long long>(s.year) * 100 + s.month) * 100 + s.day;
    const long long ek = (static_cast<long long>(e.year) * 100 + e.month) * 100 + e.day;
    return ek >= sk;
}

} // namespace tabulon
