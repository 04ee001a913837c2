/*
 * Builds a map whose registers 1 to 99 hold 0x1000 plus their index; register 42 holds 0x102A.
 */
#include "register_maps.h"

namespace tessaly::peers {

RegisterMap BasicRecorderMap()
{
    RegisterMap map;
    map.model = "basic";
    map.holding[0] = 0x0305;
    for (std::uint16_t i = 1; i < 100; ++i)
        map.holding[i] = static_cast<std::uint16_t>(0x1000 + i);
    return map;
}

} // namespace tessaly::peers
