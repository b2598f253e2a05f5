/*
 * Estimates an outline's radius from box sizes alone, taking the smaller of two upper estimates.
 */
#include "engine/render/outline_radius.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace eng {

float outline_radius(const Aabb& local, const glm::mat4& world) {
    return outline_radius(local, world, local.transformed(world));
}

float outline_radius(const Aabb& local, const glm::mat4& world, const Aabb& world_bounds) {
    const float stretch =
        std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2]))});
    const float side = std::max({local.size.x, local.size.y, local.size.z});
    // For an unscaled sphere of radius 1, the first term gives 1 and the half diagonal about 1.73,
    // so 1 wins.
    return std::min(0.5f * side * stretch, 0.5f * glm::length(world_bounds.size));
}

}  // namespace eng
