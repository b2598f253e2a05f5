#pragma once
// SDL events to the engine's input events: keys (the Android back key becomes
// a BackEvent), mouse buttons, motion and wheel (with SDL's touch-emulated
// mouse events marked), fingers (normalised positions to window pixels, with
// small stable finger indices), text input with IME composition, and game
// controllers (opened as they are plugged in; buttons, and sticks and triggers
// as they cross into or out of a direction).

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

    SdlInputTranslator() = default;
    ~SdlInputTranslator();
    SdlInputTranslator(const SdlInputTranslator&) = delete;
    SdlInputTranslator& operator=(const SdlInputTranslator&) = delete;

    /// Starts SDL's game-controller support; controllers plugged in now or later then send
    /// their events (false, with SDL's reason logged, when the system has none).
    bool enable_controllers();

private:
    int finger_index(int64_t finger_id, bool down);
    std::unordered_map<int64_t, int> axis_directions_;  // device << 32 | axis -> -1, 0, +1
    std::unordered_map<int, void*> controllers_;         // instance id -> SDL_GameController
    std::unordered_map<int64_t, int> fingers_;
    std::unordered_map<int64_t, glm::vec2> finger_pos_;
};

}  // namespace eng
