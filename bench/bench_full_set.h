#pragma once
// The full data set the window benchmarks work on: a radio-capable recorder's
// 16 channels, a record a minute from start, values a smooth curve with noise
// (and, when asked, a rare alarm).
#include "program_state/global_data.h"

#include <QString>
#include <cmath>
#include <cstdint>

namespace bench {

// The record of the full set: 16 valid channels named "Channel n", each with a
// curve colour of its own, all records present.
inline void FillFullRecord(tessaly::global_data& g)
{
    using namespace tessaly;
    LoggerRecord& r = g.CurrentLogger;
    r.Type = ModelType::Pelion;
    r.NbVoies = kMaxChannels;
    r.NbMesures = kMaxMeasures;
    for (int c = 1; c <= kMaxChannels; ++c) {
        r.Voies(c).Valide = true;
        r.Voies(c).Nom = QStringLiteral("Channel %1").arg(c);
        r.Voies(c).NbMesuresVoie = kMaxMeasures;
        g.CurveColours(c) = 0x101010 * c;
    }
}

inline void FillFullSet(tessaly::global_data& g, double start, bool withAlarms)
{
    using namespace tessaly;
    FillFullRecord(g);
    auto rows = g.DataSet.MeasureData.first(kMaxMeasures);
    std::uint32_t noise = 12345;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        for (int c = 1; c <= kMaxChannels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            rows[k].DateVoie(c) = start + static_cast<double>(k) / 1440.0;
            rows[k].Valeurs(c).Valeur = static_cast<float>(c * 4 + 3 * std::sin(k / 700.0 + c) + (noise >> 24) / 256.0);
            if (withAlarms)
                rows[k].Valeurs(c).Alarme = (noise & 0xFF) == 0;
        }
    }
}

} // namespace bench
