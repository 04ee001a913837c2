#pragma once
#include <cstdint>

namespace tessaly {

// A MODBUS-slave code is maker code * 256 + model code.

// The maker code: the high byte of the slave code, whatever the model code.
std::uint8_t SlaveMakerCode(std::int16_t code);
// The model code: the low byte of the slave code.
std::uint8_t SlaveModelCode(std::int16_t code);

} // namespace tessaly
