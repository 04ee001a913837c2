#pragma once
#include <cstdint>
#include <optional>

// The one rounding of a value to a number of decimals: the decimal nearest
// the value, a half away from zero (8.25 with one decimal is 8.3, -8.25 is
// -8.3). The decimal boxes show and take their values by it, and a value the
// program sends to a recorder in tenths goes through it too, so the recorder
// holds what the window showed.
namespace tessaly::platform {

double round_as_shown(double value, int decimals);

// The value in tenths, as a box of one decimal shows it; nothing for a value
// that is not a finite number or too large to be held in tenths exactly.
std::optional<std::int64_t> tenths_as_shown(double value);

} // namespace tessaly::platform
