#include "engine/render/draw_lights.h"

#include <glm/geometric.hpp>

namespace eng {

bool light_reaches(const glm::vec4& pos_range, const Aabb& box) {
    const glm::vec3 p(pos_range);
    // The nearest point of the box to the light, and whether it is inside the light's sphere.
    const glm::vec3 nearest = glm::clamp(p, box.position, box.end());
    const glm::vec3 d = nearest - p;
    // A hair over the range: a fragment on the box's face may sit a rounding error outside it,
    // where the light has faded to nothing anyway.
    const float reach = pos_range.w * (1.0f + 1e-4f) + 1e-4f;
    return glm::dot(d, d) < reach * reach;
}

LightMask lights_reaching(const glm::vec4* pos_range, int count, const Aabb& box) {
    LightMask mask = 0;
    for (int k = 0; k < count && k < 32; ++k)
        if (light_reaches(pos_range[k], box)) mask |= LightMask(1) << k;
    return mask;
}

int pick_lights(LightMask mask, const glm::vec4* pos_range, const glm::vec3* colour, int count, glm::vec4* pos_out,
                glm::vec3* col_out) {
    int n = 0;
    for (int k = 0; k < count && k < 32; ++k) {
        if (!(mask & (LightMask(1) << k))) continue;
        pos_out[n] = pos_range[k];
        col_out[n] = colour[k];
        ++n;
    }
    return n;
}

}  // namespace eng
