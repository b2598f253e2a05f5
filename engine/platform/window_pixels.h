#pragma once
// Pixels put straight on a desktop window, past GL: on X11 a window's contents can be
// drawn by the display server itself, and a GL swap later draws over them. A software GL
// driver spends tens of milliseconds compiling the programs of the first frame; a frame
// painted on the CPU (engine/ui/cpu_painter.h) can be on screen meanwhile.

#include <cstdint>

struct SDL_Window;

namespace eng::os {

/// A picture of a whole window: one colour, with a rectangle of pixels over it.
struct WindowPicture {
    int width = 0, height = 0;
    uint8_t fill[3] = {0, 0, 0};  ///< red, green and blue of every pixel outside the rectangle
    /// The rectangle's pixels, its rows one after another from the top, four bytes each:
    /// blue, green, red, unused (a 32-bit 0x__RRGGBB word on a little-endian machine).
    const uint8_t* bgrx = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< the rectangle: pixels x0..x1-1, rows y0..y1-1
};

/// Puts `picture` on `window`'s contents. False, with nothing drawn, when the window is not
/// a mapped X11 window of `picture`'s size with a visual of a byte a channel (true or direct
/// colour; SDL gives a direct-colour window a straight ramp), or the machine is not
/// little-endian: the next GL swap shows then, as always.
bool show_on_window(SDL_Window* window, const WindowPicture& picture);

}  // namespace eng::os
