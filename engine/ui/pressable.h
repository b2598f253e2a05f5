#pragma once
// Anything the player presses: the UI toolkit's button base (plain, toggle and check
// buttons alike) implements this, so engine and game code can hear every press
// without knowing the toolkit.

#include "engine/core/signal.h"

namespace eng {

class Pressable {
public:
    virtual ~Pressable() = default;
    /// Emitted once per press.
    virtual Signal<>& pressed_signal() = 0;
};

}  // namespace eng
