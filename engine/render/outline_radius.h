#pragma once
// How round a drawn mesh's outline can be. A round primitive's level of detail is chosen
// by how far its segments may stray from the true circle, which depends on the circle's
// radius; the box around the drawn mesh overstates that radius (√3 times for a sphere), and
// with it the segments a shadow-map outline needs.

#include <glm/mat4x4.hpp>

#include "engine/render/aabb.h"

namespace eng {

/// The radius of the widest circle or ellipse a mesh with bounds `local`, drawn with `world`,
/// can trace: half its bounds' longest side, times the longest of the transform's axes.
/// Never more than half the diagonal of the bounds' box in world space.
float outline_radius(const Aabb& local, const glm::mat4& world);
/// The same for a mesh whose bounds in world space (`local` transformed by `world`) are known.
float outline_radius(const Aabb& local, const glm::mat4& world, const Aabb& world_bounds);

}  // namespace eng
