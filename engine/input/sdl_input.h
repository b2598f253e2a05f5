#pragma once
// SDL events to the engine's input events: keys (the Android back key becomes
// a BackEvent), mouse buttons, motion and wheel (with SDL's touch-emulated
// mouse events marked), fingers (normalised positions to window pixels, with
// small stable finger indices) and text input with IME composition.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "engine/core/input_event.h"

union SDL_Event;

namespace eng {

class SdlInputTranslator {
public:
    /// The event for an SDL event, or null for events that are not input.
    /// @note `window_pixels` is the window's drawable size (touch positions are fractions of it).
    std::unique_ptr<InputEvent> translate(const SDL_Event& e, glm::vec2 window_pixels);

private:
    int finger_index(int64_t finger_id, bool down);
    std::unordered_map<int64_t, int> fingers_;
    std::unordered_map<int64_t, glm::vec2> finger_pos_;
};

}  // namespace eng
