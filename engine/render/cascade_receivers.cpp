#include "engine/render/cascade_receivers.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace eng {

namespace {
/// Below this much fall per metre the light runs so nearly level that a shadow would sweep
/// without end: every caster is kept.
constexpr float LEVEL_LIGHT = 0.05f;
}  // namespace

CascadeReceivers::CascadeReceivers(const std::array<glm::vec4, 6>& slice, const Aabb* shown, glm::vec3 dir,
                                   float floor_y, float margin)
    : dir_(dir), floor_y_(floor_y) {
    for (const glm::vec4& p : slice) planes_[size_t(count_++)] = p + glm::vec4(0.0f, 0.0f, 0.0f, margin);
    if (!shown) return;
    const glm::vec3 lo = shown->position - glm::vec3(margin), hi = shown->end() + glm::vec3(margin);
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 n(0.0f);
        n[axis] = 1.0f;
        planes_[size_t(count_++)] = glm::vec4(n, -lo[axis]);
        planes_[size_t(count_++)] = glm::vec4(-n, hi[axis]);
    }
}

bool CascadeReceivers::reached_by(const Aabb& box) const {
    if (dir_.y > -LEVEL_LIGHT) return true;
    // The box swept along the light until it has passed below the lowest receiver: on each
    // plane its farthest corner, moved along the sweep when that goes inwards.
    const glm::vec3 sweep = dir_ * (std::max(0.0f, box.end().y - floor_y_) / -dir_.y);
    for (int i = 0; i < count_; ++i) {
        const glm::vec4& p = planes_[size_t(i)];
        const glm::vec3 n(p);
        const glm::vec3 far = box.position + glm::vec3(n.x > 0 ? box.size.x : 0.0f, n.y > 0 ? box.size.y : 0.0f,
                                                       n.z > 0 ? box.size.z : 0.0f);
        if (glm::dot(n, far) + p.w + std::max(0.0f, glm::dot(n, sweep)) < 0.0f) return false;
    }
    return true;
}

}  // namespace eng
