#include "platform/shown_number.h"

#include <QString>
#include <cmath>

namespace tessaly::platform {

double round_as_shown(double value, int decimals)
{
    // Qt's fixed-point text, the very one a decimal box rounds and shows by.
    return QString::number(value, 'f', decimals).toDouble();
}

std::optional<std::int64_t> tenths_as_shown(double value)
{
    // Beyond 1e15 a tenth no longer has a double of its own.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return std::nullopt;
    return static_cast<std::int64_t>(std::llround(round_as_shown(value, 1) * 10.0));
}

} // namespace tessaly::platform
