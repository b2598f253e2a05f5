#pragma once
// Paints a UI draw list on the CPU, as the GL backend draws it: each command's triangles
// clipped to its scissor, the glyph atlas's texels taken nearest and pictures filtered,
// blended over what is there. It lets a window show its first frame while a software GL
// driver is still compiling the programs that draw it.
//
// A screen is mostly shapes of one colour that cover it whole (a backdrop, a panel): such
// a shape only sets the colour the whole frame is cleared to, and pixels are kept only for
// the rectangle painted over that since, so showing the frame sends little more than that.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ui/draw_list.h"

namespace eng::ui {

/// The byte order of a painted pixel: RGBA as GL reads back, or BGRA, a 32-bit
/// 0xAARRGGBB word on a little-endian machine as a desktop window stores it.
enum class PixelOrder { Rgba, Bgra };

/// A frame painted on the CPU: every pixel outside the painted rectangle is `clear`; `pixels`
/// holds the rectangle's, four bytes each, its rows one after another from the top.
struct PaintedFrame {
    glm::ivec2 size{0};
    PixelOrder order = PixelOrder::Rgba;
    uint8_t clear[4] = {0, 0, 0, 0};
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  ///< the painted rectangle: pixels x0..x1-1, rows y0..y1-1
    std::unique_ptr<uint8_t[]> pixels;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    /// The pixel at (x, y), which lies inside the painted rectangle.
    uint8_t* at(int x, int y) const {
        return pixels.get() + (size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)) * 4;
    }
    /// Every pixel, in the frame's byte order.
    std::vector<uint8_t> whole() const;
};

/// Paints `list` over a frame of `size` cleared to `background`. False when the list samples a
/// picture whose pixels only the GPU holds, or an atlas page that is not RGBA: such a frame
/// is the GL backend's to draw.
bool paint_draw_list(const DrawList& list, glm::ivec2 size, Color background, PixelOrder order, PaintedFrame& out);

}  // namespace eng::ui
