/*
 * Checks the cooking coefficients, then accumulates a cooking value from channel 1's temperatures
 * into channel 2 of a data set.
 */
#include "views/cooking_value.h"

#include <cfloat>
#include <algorithm>
#include <cmath>

namespace tessaly {

cooking_refusal CheckCookingCoefficients(const cooking_coefficients& c)
{
    if (!std::isfinite(c.tref) || !std::isfinite(c.z) || !std::isfinite(c.tstart))
        return cooking_refusal::not_finite;
    // z divides the exponent, so it must be above zero.
    if (!(c.z > 0.0f))
        return cooking_refusal::z_not_positive;
    return cooking_refusal::none;
}

float ComputeCookingValue(const LoggerRecord& record, data_set& set, bool cookingOption,
                          const cooking_coefficients& c)
{
    // Any refusal returns 0 and leaves the data set untouched.
    if (record.Type != ModelType::TalvoT || !cookingOption)
        return 0.0f;
    if (CheckCookingCoefficients(c) != cooking_refusal::none)
        return 0.0f;
    // Rows are capped by both the declared count and what is stored.
    const std::size_t n = std::min(countInArray(record.NbMesures, set.MeasureData.capacity()),
                                   set.MeasureData.stored());
    std::span<MeasureRecord> rows = set.MeasureData.first(n);
    float sum = 0.0f;
    // Row 0 has no earlier row to measure time from, so its channel 2 is not written.
    for (std::size_t d = 1; d < rows.size(); ++d) {
        const float t = rows[d].Valeurs(1).Valeur;
        // A temperature below tstart resets the sum. Once the sum reaches kCookingLimit it stops
        // growing but is still written to each row.
        if (t < c.tstart) {
            sum = 0.0f;
        } else if (sum < kCookingLimit) {
            const double days = rows[d].DateVoie(1) - rows[d - 1].DateVoie(1);
            const float minutes = static_cast<float>(days * 1440.0);
            float e = t - c.tref;
            e = e / c.z;
            const double power = std::pow(10.0, static_cast<double>(e));
            // Each interval adds its minutes times 10^((T - tref)/z): T = tref + z over 5 minutes
            // adds 50.
            const double step = power * static_cast<double>(minutes);
            // A step past the single range (or no number at all) saturates.
            if (std::fabs(step) <= static_cast<double>(FLT_MAX))
                sum = sum + static_cast<float>(step);
            else
                sum = FLT_MAX;
            if (!std::isfinite(sum))
                sum = FLT_MAX;
        }
        rows[d].Valeurs(2).Valeur = std::nearbyint(sum);
    }
    return std::nearbyint(sum);
}

} // namespace tessaly
