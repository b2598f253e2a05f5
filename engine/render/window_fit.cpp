/*
 * Takes the largest whole number of 16 by 9 steps that the space inside the frame holds, then
 * centres the result there.
 */
#include "engine/render/window_fit.h"

#include <algorithm>

#include <glm/common.hpp>

namespace eng::window_fit {

Rect first_window(const Rect& usable, const Frame& frame) {
    const glm::ivec2 room(usable.size.x - frame.left - frame.right, usable.size.y - frame.top - frame.bottom);
    // Whole steps of 16 × 9 keep the picture exactly 16:9.
    const int steps = std::max({std::min({room.x / 16, room.y / 9, DESIGN_SIZE.x / 16}), LEAST_SIZE.x / 16, 0});
    Rect out;
    out.size = {steps * 16, steps * 9};
    out.size = glm::max(out.size, LEAST_SIZE);
    // Clamped at zero, so a window larger than the room starts at the top left corner.
    const glm::ivec2 spare = glm::max(room - out.size, glm::ivec2(0));
    out.position = usable.position + glm::ivec2(frame.left, frame.top) + spare / 2;
    return out;
}

}  // namespace eng::window_fit
