#pragma once
// Which of a frame's point lights reach a draw. A point light's light fades to nothing at its
// range, so a draw wholly beyond it gets nothing from it; leaving such lights out of the
// draw's list spares every one of its fragments their cost, and the draw looks the same.

#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/aabb.h"

namespace eng {

/// Bit k: the frame's k-th point light.
using LightMask = uint32_t;
constexpr LightMask ALL_LIGHTS = ~LightMask(0);

/// Whether a point light at `pos_range.xyz` reaching `pos_range.w` lights any point of `box`.
bool light_reaches(const glm::vec4& pos_range, const Aabb& box);

/// The lights of `count` (as the shader reads them: position and range) that reach `box`.
LightMask lights_reaching(const glm::vec4* pos_range, int count, const Aabb& box);

/// Copies the lights of `mask` out of the frame's `count`, in their order, to the front of
/// `pos_out` and `col_out`; returns how many.
int pick_lights(LightMask mask, const glm::vec4* pos_range, const glm::vec3* colour, int count, glm::vec4* pos_out,
                glm::vec3* col_out);

}  // namespace eng
