#include "core/Global_MB_Slaves.h"

#include <gtest/gtest.h>

using namespace tessaly;

TEST(SlaveCodes, MakerIsTheHighByteAndModelTheLowByte)
{
    struct Case {
        std::int16_t code;
        int maker;
        int model;
    } cases[] = {
        {258, 1, 2},
        {0x0180, 1, 128}, // rounding code / 256 would give maker 2
        {0x05FF, 5, 255},
        {0, 0, 0},
        {static_cast<std::int16_t>(0xFE81), 254, 129},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlaveMakerCode(c.code), c.maker) << c.code;
        EXPECT_EQ(SlaveModelCode(c.code), c.model) << c.code;
    }
}
