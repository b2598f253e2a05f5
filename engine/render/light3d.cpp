/*
 * Packs each light node's settings, with its direction or position in the world, into a plain
 * struct.
 */
#include "engine/render/light3d.h"

#include <glm/geometric.hpp>

namespace eng {

DirectionalLightInfo DirectionalLight3D::info() const {
    DirectionalLightInfo i;
    glm::vec3 z = global_transform().basis[2];
    // Normalizing a zero-length axis would divide by zero, so a node scaled to nothing shines
    // straight down.
    i.direction = glm::length(z) > 0 ? -glm::normalize(z) : glm::vec3(0, -1, 0);
    i.color = light_color;
    i.energy = light_energy;
    i.shadow = shadow_enabled;
    i.shadow_splits = int(shadow_mode);
    i.shadow_max_distance = shadow_max_distance;
    return i;
}

OmniLightInfo OmniLight3D::info() const {
    OmniLightInfo i;
    i.position = global_position();
    i.color = light_color;
    i.energy = light_energy;
    i.range = omni_range;
    return i;
}

}  // namespace eng
