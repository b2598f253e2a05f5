#pragma once
// The collision shapes the game uses: box, upright cylinder, sphere and upright capsule,
// described by plain numbers so scene files, bodies and queries share one form.

#include <string>

#include <glm/glm.hpp>

namespace eng {

enum class ShapeType { Box, Cylinder, Sphere, Capsule };

struct Shape {
    ShapeType type = ShapeType::Box;
    glm::vec3 size{1.0f};  ///< box: full extents along x, y, z
    float radius = 0.5f;   ///< cylinder, sphere, capsule
    float height = 1.0f;   ///< cylinder and capsule: total height along y (a capsule's includes its caps)

    static Shape box(const glm::vec3& size) { return {ShapeType::Box, size, 0.0f, 0.0f}; }
    static Shape cylinder(float radius, float height) { return {ShapeType::Cylinder, glm::vec3(0.0f), radius, height}; }
    static Shape sphere(float radius) { return {ShapeType::Sphere, glm::vec3(0.0f), radius, 0.0f}; }
    static Shape capsule(float radius, float height) { return {ShapeType::Capsule, glm::vec3(0.0f), radius, height}; }

    /// Every dimension positive and finite; a capsule at least as tall as its two caps.
    bool valid() const;
    /// The same shape stretched by a node's scale (round shapes take the larger horizontal factor).
    Shape scaled(const glm::vec3& s) const;
    /// Whether a point in the shape's own space (centred on its origin, y up) lies inside or on it.
    bool contains(const glm::vec3& local) const;
    /// Half extents of the box that holds the shape in its own space.
    glm::vec3 half_extents() const;
};

/// "box", "cylinder", "sphere", "capsule"; false for any other name.
bool shape_type_from_name(const std::string& name, ShapeType* out);
const char* shape_type_name(ShapeType type);

}  // namespace eng
