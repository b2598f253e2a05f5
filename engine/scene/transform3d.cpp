/*
 * Converts between a basis with an origin, matrices, quaternions and Euler angles; the basis
 * columns are the local axes and their lengths the scale.
 */
#include "engine/scene/transform3d.h"

#include <cmath>

#include <glm/gtx/euler_angles.hpp>

namespace eng {

glm::mat3 Transform3D::orthonormal_basis() const {
    glm::mat3 out;
    for (int i = 0; i < 3; ++i) {
        float len = glm::length(basis[i]);
        glm::vec3 unit(0.0f);
        unit[i] = 1.0f;
        // A column too short to divide by becomes its own coordinate axis, so a zero scale yields
        // no NaN.
        out[i] = len > 1e-8f ? basis[i] / len : unit;
    }
    return out;
}

glm::vec3 Transform3D::scale() const {
    return {glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])};
}

glm::mat4 Transform3D::to_mat4() const {
    glm::mat4 m(basis);
    m[3] = glm::vec4(origin, 1.0f);
    return m;
}

Transform3D Transform3D::from_mat4(const glm::mat4& m) {
    return {glm::mat3(m), glm::vec3(m[3])};
}

Transform3D Transform3D::from_rotation(const glm::quat& q, const glm::vec3& o) {
    return {glm::mat3_cast(q), o};
}

// Takes pitch, yaw and roll in radians; the product Y * X * Z turns a vector by roll first, then
// pitch, then yaw.
glm::mat3 basis_from_euler(const glm::vec3& r) {
    return glm::mat3(glm::eulerAngleYXZ(r.y, r.x, r.z));
}

glm::vec3 euler_from_basis(const glm::mat3& m) {
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    glm::extractEulerAngleYXZ(glm::mat4(m), yaw, pitch, roll);
    return {pitch, yaw, roll};
}

glm::mat3 basis_looking_at(const glm::vec3& forward, const glm::vec3& up) {
    float len = glm::length(forward);
    if (len < 1e-8f) return glm::mat3(1.0f);
    glm::vec3 z = -forward / len;
    glm::vec3 hint = up;
    // With the hint parallel to z the cross product vanishes and normalize would divide by zero:
    // looking straight down, z is (0, 1, 0), so the hint becomes (0, 0, 1).
    if (glm::length(glm::cross(hint, z)) < 1e-6f) hint = std::abs(z.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    glm::vec3 x = glm::normalize(glm::cross(hint, z));
    glm::vec3 y = glm::cross(z, x);
    return glm::mat3(x, y, z);
}

}  // namespace eng
