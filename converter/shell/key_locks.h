#pragma once
// The state of the Caps Lock, Num Lock and Scroll Lock keys, as the display's server
// knows it (X11 keyboard indicators). Unknown without an X server (offscreen,
// Wayland) or when the server names no such indicator.
#include <optional>

namespace tabulon {

struct KeyLocks {
    std::optional<bool> caps;
    std::optional<bool> num;
    std::optional<bool> scroll;
};

// Reads the three states now; user-interface thread only.
KeyLocks ReadKeyLocks();

} // namespace tabulon
