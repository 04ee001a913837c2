#include "main_window/command_rules.h"

#include "core/records.h"
#include "live/Monitoring.h"

#include <cmath>

namespace tessaly {

namespace {

// 300 and 600 twips at 15 twips a pixel.
constexpr int kGap = 20;
constexpr int kRoom = 40;

} // namespace

QPoint ToolsWindowPlace(const QRect& main, const QSize& tools, const QRect& screen)
{
    if (main.width() + tools.width() >= screen.width())
        return {main.left() + kGap, main.top() + kGap};
    // Halves to even, as the rounding of the original arithmetic.
    const int top = main.top() + static_cast<int>(std::nearbyint((main.height() - tools.height()) / 2.0));
    if (tools.width() + kRoom < main.left() - screen.left())
        return {main.left() - tools.width() - kGap, top};
    return {main.left() + main.width() + kGap, top};
}

configuration_source ConfigurationSource(bool startPathEmpty, std::uint8_t slotState)
{
    if (!startPathEmpty)
        return configuration_source::opened_file;
    return slotState == kEtatNotPresent ? configuration_source::new_configuration : configuration_source::slot_record;
}

live_start LiveStartRule(std::uint8_t monitoringState)
{
    return monitoringState == MONSTATE_READCONFIGLOGGER ? live_start::start_now : live_start::resume;
}

} // namespace tessaly
