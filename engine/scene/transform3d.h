#pragma once
// A rigid placement with scale: a 3x3 basis (rotation times scale, columns are the
// local axes) and an origin. The form every 3D node, shape and query uses.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

struct Transform3D {
    glm::mat3 basis{1.0f};
    glm::vec3 origin{0.0f};

    Transform3D() = default;
    Transform3D(const glm::mat3& b, const glm::vec3& o) : basis(b), origin(o) {}
    explicit Transform3D(const glm::vec3& o) : origin(o) {}

    /// A point of this space in the parent's space.
    glm::vec3 xform(const glm::vec3& p) const { return basis * p + origin; }
    /// A parent-space point in this space (exact for any invertible basis).
    glm::vec3 xform_inv(const glm::vec3& p) const { return glm::inverse(basis) * (p - origin); }
    Transform3D operator*(const Transform3D& child) const {
        return {basis * child.basis, basis * child.origin + origin};
    }
    Transform3D inverse() const {
        glm::mat3 inv = glm::inverse(basis);
        return {inv, -(inv * origin)};
    }
    /// The basis without its scale (columns normalised; a zero axis becomes the identity's).
    glm::mat3 orthonormal_basis() const;
    /// Lengths of the basis columns.
    glm::vec3 scale() const;
    /// The same transform as a 4x4 matrix, for the renderer.
    glm::mat4 to_mat4() const;
    static Transform3D from_mat4(const glm::mat4& m);
    /// Rotation `q` then translation `o`, no scale.
    static Transform3D from_rotation(const glm::quat& q, const glm::vec3& o = glm::vec3(0.0f));
};

/// Basis from Euler angles in radians, applied as yaw (y), then pitch (x), then roll (z).
glm::mat3 basis_from_euler(const glm::vec3& radians);
/// Euler angles in radians (x pitch, y yaw, z roll) of an orthonormal basis; inverse of `basis_from_euler`.
glm::vec3 euler_from_basis(const glm::mat3& orthonormal);
/// A basis whose -z axis points along `forward`, with `up` as the hint for +y.
/// @note falls back to another up axis when `forward` is parallel to `up`; a zero forward gives the identity.
glm::mat3 basis_looking_at(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

}  // namespace eng
