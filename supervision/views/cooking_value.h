#pragma once
#include "core/data_set.h"
#include "core/records.h"

#include <QString>

// The cooking value of the small temperature recorder (model type 6 with the
// cooking option): the time in minutes that the temperature history is worth
// at a reference temperature, summed sample by sample and stored as the data
// set's channel 2.
namespace tessaly {

// The sum stops growing once it has reached this many minutes.
constexpr float kCookingLimit = 5000.0f;

struct cooking_coefficients {
    float tref = 70.0f;   // reference temperature, °C
    float z = 10.0f;      // rise that multiplies the effect by ten, °C
    float tstart = 55.0f; // the sum restarts below this temperature, °C
};

// Why coefficients cannot be used (a z of 0 or below would divide by zero and
// store infinities in the data set); none when they can.
enum class cooking_refusal { none, z_not_positive, not_finite };
cooking_refusal CheckCookingCoefficients(const cooking_coefficients& c);

// Sums over rows 2..NbMesures of the set, in single precision in this order:
//   minutes = Single((date(d) - date(d - 1)) * 1440)       (dates in double)
//   e       = Single(Single(T - tref) / z)
//   step    = Single(10^e * minutes)                       (power in double)
//   sum     = Single(sum + step)
// A sample below tstart sets the sum to 0; once the sum has reached 5000 it
// stays until then. A step or a sum past the single range holds the sum at
// the largest Single (it has passed the limit). Row d's channel 2 value gets the sum rounded to a whole
// number (halves to even); row 1's is not written. Returns the last sum so
// rounded; 0, writing nothing, for another model, with the option off or with
// refused coefficients.
float ComputeCookingValue(const LoggerRecord& record, data_set& set, bool cookingOption,
                          const cooking_coefficients& c);

} // namespace tessaly
