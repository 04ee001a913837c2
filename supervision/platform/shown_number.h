#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// The one rounding of a value to a number of decimals, from its decimal text
// (7 significant digits: what a file holds of a value, what a user types),
// a half away from zero: 8.35 with one decimal is 8.4, 0.15 is 0.2, -8.25 is
// -8.3, whether typed or stored (the binary value of a typed 8.35 lies below
// the half). The decimal boxes show and take their values by it, and a value
// the program sends to a recorder in tenths goes through it too, so the
// recorder holds what the window showed.
class QLocale;

namespace tessaly::platform {

double round_as_shown(double value, int decimals);

// A number as the user typed it ("-8.2499999": an optional sign, digits, "."
// and digits) rounded once to the decimals, from all its digits, a half away
// from zero: "8.2499999" with one decimal is 8.2, "8.25" is 8.3. Nothing for
// a text of another form.
std::optional<double> round_typed_as_shown(std::string_view text, int decimals);

// The value in tenths, as a box of one decimal shows it; nothing for a value
// that is not a finite number or too large to be held in tenths exactly.
std::optional<std::int64_t> tenths_as_shown(double value);

// A stored 32-bit value as the program shows it: rounded by round_as_shown
// to `decimals` (not rounded when decimals is negative), in its shortest
// decimal text (-0.3, not -0.300000011920929; 30, not 30.0) with the
// locale's decimal mark and digits and no digit groups. "" for a value that
// is not a finite number.
QString shown_value_text(float value, int decimals, const QLocale& locale);

} // namespace tessaly::platform
