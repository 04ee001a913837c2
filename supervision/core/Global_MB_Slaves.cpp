#include "core/Global_MB_Slaves.h"

namespace tessaly {

// Dividing by 256 and rounding would give the next maker for model codes of
// 128 and more; the maker is the high byte.
std::uint8_t SlaveMakerCode(std::int16_t code)
{
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(code) >> 8);
}

std::uint8_t SlaveModelCode(std::int16_t code)
{
    return static_cast<std::uint8_t>(static_cast<std::uint16_t>(code) & 0xFF);
}

} // namespace tessaly
