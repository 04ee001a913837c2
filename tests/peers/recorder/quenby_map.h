#pragma once
#include "simulated_recorder.h"

#include <string>

// The operator-panel recorder's register map, as its MODBUS TCP server holds it.
namespace tessaly::peers {

// 16 channels named "Cuve 1" to "Cuve 16" (characters low byte first), with
// thresholds, scales, periods and input types that differ per channel; header
// lines "Site nord" and "Ligne 2"; clock 2024-03-05 14:07:09, a Tuesday;
// relay 1 register 0, relay 2 register 2; buzzer on; version 105.
RegisterMap QuenbyRecorderMap();

// The register values of a 20-character text, low byte first in each register.
void PutQuenbyText(std::map<std::uint16_t, std::uint16_t>& holding, std::uint16_t first, const std::string& text);

} // namespace tessaly::peers
