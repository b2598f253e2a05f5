/*
 * Tests bounding spheres against the six planes of a camera's view, erring towards showing: an
 * empty viewport or degenerate camera passes everything.
 */
#include "engine/render/view_spheres.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

namespace eng {

std::array<glm::vec4, 6> clip_planes(const glm::mat4& view_proj) {
    // GLM stores columns, so transposing makes t[i] row i of the matrix; w + x >= 0 becomes row 3
    // plus row 0.
    const glm::mat4 t = glm::transpose(view_proj);
    return {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
}

ViewSpheres::ViewSpheres(const CameraView& camera, glm::vec2 viewport) {
    all_ = !(viewport.x > 0.0f && viewport.y > 0.0f);
    if (all_) return;
    planes_ = clip_planes(camera.projection(viewport.x / viewport.y) * camera.view());
    for (glm::vec4& p : planes_) {
        const float len = glm::length(glm::vec3(p));
        if (!(len > 0.0f) || !std::isfinite(len)) {
            all_ = true;  // a degenerate camera: nothing is ruled out
            return;
        }
        // Unit normals make the plane test a true distance, comparable with the radius.
        p /= len;
    }
}

bool ViewSpheres::may_show(const glm::vec3& centre, float radius) const {
    if (all_) return true;
    for (const glm::vec4& p : planes_)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
    return true;
}

}  // namespace eng
