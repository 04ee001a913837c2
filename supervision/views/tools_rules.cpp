#include "views/tools_rules.h"

#include <algorithm>

#include "core/Global_Channel_Texts.h"
#include "core/Global_Helpers.h"

#include <cmath>
#include <limits>

namespace tessaly {

namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kWeek = 7.0;

} // namespace

std::optional<std::int32_t> WholeNumberOf(const QString& text)
{
    bool ok = false;
    const double v = ParseUserNumber(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double r = RoundHalfEven(v);
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

std::optional<std::int32_t> ScaleBoxRule(pair_box changed, const QString& minText, const QString& maxText)
{
    const auto low = WholeNumberOf(minText);
    const auto high = WholeNumberOf(maxText);
    if (low && high && !(*low + 0.9 < *high))
        return std::nullopt;
    return changed == pair_box::minimum ? low : high;
}

QString ScaleText(double value)
{
    const double r = RoundHalfEven(value * 10.0) / 10.0;
    return NumberText(r == 0 ? 0.0 : r);
}

date_box_outcome StartDateRule(double start, double end)
{
    if (start >= end)
        return {date_box_outcome::action::correct_other_box, start + kWeek};
    return {date_box_outcome::action::set_axis, start};
}

date_box_outcome EndDateRule(double start, double end)
{
    if (end <= start)
        return {date_box_outcome::action::correct_other_box, end - kWeek};
    return {date_box_outcome::action::set_axis, end + kMinute};
}

channel_box_state ChannelBoxState(const LoggerRecord& record, int channel, bool cookingOption, bool curveShown)
{
    channel_box_state s;
    const ChannelRecord& c = record.Voies(channel);
    s.enabled = c.Valide && IsAnalogInput(record, c.NatureCapteur);
    // With the cooking panel, channel 2 is the computed cooking value: its
    // box shows whether that curve is on the graph, so laying the window out
    // again (Reset zoom) keeps it.
    if (CookingPanelShown(record, cookingOption))
        s.checked = channel == 1 || (channel == 2 && curveShown);
    else
        s.checked = curveShown;
    // The first 16 characters; a longer name ends with an ellipsis to show
    // it was cut (the tooltip holds it whole).
    s.caption = c.Nom.size() > 16 ? c.Nom.left(16) + QChar(0x2026) : c.Nom;
    s.toolTip = c.Nom;
    return s;
}

bool CookingPanelShown(const LoggerRecord& record, bool cookingOption)
{
    return record.Type == ModelType::TalvoT && cookingOption;
}

int PlotRoomForTools(const QRect& plot, const QRect& tools, int gap)
{
    if (!plot.isValid() || !tools.isValid() || !plot.intersects(tools))
        return 0;
    if (tools.left() <= plot.center().x())
        return 0;
    const int room = plot.right() - tools.left() + 1 + gap;
    return room <= plot.width() / 2 ? std::max(0, room) : 0;
}

} // namespace tessaly
