#pragma once
// Where a desktop window first opens: the largest 16:9 size up to the game's design size that
// fits the display's usable area (the display less its task bars) with the window's frame
// around it, centred in that area. Decides nothing about a phone, whose window is its screen.

#include <glm/vec2.hpp>

namespace eng::window_fit {

/// The size a window opens at where the display has room for it.
constexpr glm::ivec2 DESIGN_SIZE{1280, 720};
/// The size below which the window cannot be made: the UI, drawn scaled down to fit, would put
/// its smallest text (11–13 px) under 7 px and its 40 px buttons under 25 px. It still fits a
/// 960 × 540 display with a title bar, and an 800 × 600 window.
constexpr glm::ivec2 LEAST_SIZE{800, 450};
/// The frame assumed before the window exists and its frame can be asked for: a title bar.
constexpr int TITLE_BAR_GUESS = 40;

/// A rectangle in the display's pixels.
struct Rect {
    glm::ivec2 position{0};
    glm::ivec2 size{0};
    bool operator==(const Rect&) const = default;
};
/// The window's frame on each side (SDL_GetWindowBordersSize).
struct Frame {
    int top = TITLE_BAR_GUESS;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

/// The window's inner rectangle (what the game draws on) for a display's usable area.
/// @note Never smaller than LEAST_SIZE: on a display with less room it starts at the area's
/// top left corner, inside the frame, and runs over the far edges.
Rect first_window(const Rect& usable, const Frame& frame = {});

}  // namespace eng::window_fit
