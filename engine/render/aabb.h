#pragma once
// Axis-aligned bounding boxes of meshes and models.

#include <algorithm>
#include <limits>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace eng {

struct Aabb {
    glm::vec3 position{0.0f};  ///< the minimum corner
    glm::vec3 size{0.0f};

    glm::vec3 end() const { return position + size; }
    glm::vec3 center() const { return position + size * 0.5f; }
    bool has_volume() const { return size.x > 0 && size.y > 0 && size.z > 0; }

    /// The smallest box holding both (an empty box with no size is still a point).
    Aabb merged(const Aabb& o) const {
        glm::vec3 lo = glm::min(position, o.position), hi = glm::max(end(), o.end());
        return {lo, hi - lo};
    }
    Aabb expanded(const glm::vec3& p) const {
        glm::vec3 lo = glm::min(position, p), hi = glm::max(end(), p);
        return {lo, hi - lo};
    }
    /// The box around this box's eight corners after `m`.
    Aabb transformed(const glm::mat4& m) const {
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (int i = 0; i < 8; ++i) {
            glm::vec3 c = position + size * glm::vec3(i & 1, (i >> 1) & 1, (i >> 2) & 1);
            glm::vec3 p = glm::vec3(m * glm::vec4(c, 1.0f));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        return {lo, hi - lo};
    }
};

}  // namespace eng
