/*
 * Fills the quenby model's holding registers. A loop over channels 1 to 16 writes each per-channel
 * setting at a fixed base plus the channel number, or plus twice it for settings held in two
 * interleaved registers. The header texts, the clock registers and two last registers follow.
 * Texts go through PutQuenbyText, which packs two characters per register, and negative settings
 * are stored as their 16-bit two's-complement pattern.
 */
#include "quenby_map.h"

namespace tessaly::peers {

void PutQuenbyText(std::map<std::uint16_t, std::uint16_t>& holding, std::uint16_t first, const std::string& text)
{
    std::string t = text;
    // Pads with NUL or cuts to exactly 20 characters, so the text always fills 10 registers and a
    // longer one loses its tail.
    t.resize(20, '\0');
    for (int i = 0; i < 10; ++i) {
        const auto low = static_cast<std::uint8_t>(t[static_cast<std::size_t>(2 * i)]);
        const auto high = static_cast<std::uint8_t>(t[static_cast<std::size_t>(2 * i + 1)]);
        // The first character goes in the low byte: "Cuve 1" starts with 'C' (0x43) and 'u'
        // (0x75), giving 0x7543.
        holding[static_cast<std::uint16_t>(first + i)] = static_cast<std::uint16_t>(high << 8 | low);
    }
}

RegisterMap QuenbyRecorderMap()
{
    RegisterMap map;
    map.model = "quenby";
    auto& h = map.holding;
    // Channel 1's low threshold, -126, becomes 0xFF82.
    auto word = [](int v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(v)); };
    h[10679] = 105;
    h[10132] = 16;
    h[10699] = 1;
    for (int ch = 1; ch <= 16; ++ch) {
        h[static_cast<std::uint16_t>(9998 + ch)] = ch % 2;            // odd channels enabled
        h[static_cast<std::uint16_t>(10014 + ch)] = ch == 1 ? 1 : 0;  // alarms of channel 1
        // Each pair sits two registers after the previous one, so channel 1 uses 10341 and 10342
        // and channel 2 starts at 10343 with no overlap.
        h[static_cast<std::uint16_t>(10339 + 2 * ch)] = word(-125 - ch); // low threshold
        h[static_cast<std::uint16_t>(10340 + 2 * ch)] = word(300 + ch);  // high threshold
        h[static_cast<std::uint16_t>(10437 + ch)] = static_cast<std::uint16_t>(10 + ch);
        h[static_cast<std::uint16_t>(10046 + 2 * ch)] = word(-1000);
        h[static_cast<std::uint16_t>(10047 + 2 * ch)] = word(2500 + ch);
        h[static_cast<std::uint16_t>(10421 + ch)] = 30;
        h[static_cast<std::uint16_t>(10469 + ch)] = static_cast<std::uint16_t>(ch % 5);
        h[static_cast<std::uint16_t>(10453 + ch)] = ch == 3 ? 2 : (ch == 4 ? 2 : 1);
        h[static_cast<std::uint16_t>(10030 + ch)] = ch == 4 ? 1 : 0;
        h[static_cast<std::uint16_t>(10292 + ch)] = ch == 2 ? 20 : 1; // 20 is no channel
        h[static_cast<std::uint16_t>(11099 + ch)] = 0;
        h[static_cast<std::uint16_t>(10308 + ch)] = word(-5);
        h[static_cast<std::uint16_t>(10404 + ch)] = 3;
        h[static_cast<std::uint16_t>(11228 + 2 * ch)] = word(215 + ch);
        h[static_cast<std::uint16_t>(11229 + 2 * ch)] = 0x0102;
        PutQuenbyText(h, static_cast<std::uint16_t>(10123 + 10 * ch), "Cuve " + std::to_string(ch));
    }
    PutQuenbyText(h, 10112, "Site nord");
    PutQuenbyText(h, 10122, "  Ligne 2");
    const std::uint16_t clock[7] = {9, 7, 14, 5, 3, 2024, 2};
    for (int i = 0; i < 7; ++i)
        h[static_cast<std::uint16_t>(9017 + i)] = clock[i];
    h[10517] = 0;
    h[10518] = 2;
    return map;
}

} // namespace tessaly::peers
