/*
 * Measures collision shapes from plain numbers, in the shape's own space with its centre at the
 * origin and y up. Each method switches on the type and reads only the fields that type uses, so
 * the others may hold anything. Nothing here calls valid() first: scaling by zero, for instance,
 * returns a shape that valid() then rejects.
 */
#include "engine/physics/shape.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// The finite test is there for infinity, which would pass the comparison alone; NaN fails either
// way.
bool positive(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

bool Shape::valid() const {
    switch (type) {
    case ShapeType::Box: return positive(size.x) && positive(size.y) && positive(size.z);
    case ShapeType::Cylinder: return positive(radius) && positive(height);
    case ShapeType::Sphere: return positive(radius);
    case ShapeType::Capsule: return positive(radius) && positive(height) && height >= 2.0f * radius;
    }
    return false;
}

Shape Shape::scaled(const glm::vec3& s) const {
    // A mirroring (negative) scale counts by its size, so dimensions never turn negative.
    glm::vec3 a = glm::abs(s);
    Shape out = *this;
    float horizontal = std::max(a.x, a.z);
    switch (type) {
    case ShapeType::Box: out.size = size * a; break;
    case ShapeType::Cylinder:
        out.radius = radius * horizontal;
        out.height = height * a.y;
        break;
    case ShapeType::Sphere: out.radius = radius * std::max(horizontal, a.y); break;
    case ShapeType::Capsule:
        out.radius = radius * horizontal;
        // Widening can outgrow the height: radius 0.5 and height 1.5 scaled by (2, 1, 2) give
        // radius 1 and height 1.5, raised here to 2 so the caps still fit.
        out.height = std::max(height * a.y, 2.0f * out.radius);
        break;
    }
    return out;
}

bool Shape::contains(const glm::vec3& p) const {
    switch (type) {
    case ShapeType::Box:
        return std::abs(p.x) <= size.x * 0.5f && std::abs(p.y) <= size.y * 0.5f && std::abs(p.z) <= size.z * 0.5f;
    case ShapeType::Cylinder:
        return std::abs(p.y) <= height * 0.5f && p.x * p.x + p.z * p.z <= radius * radius;
    case ShapeType::Sphere: return glm::dot(p, p) <= radius * radius;
    case ShapeType::Capsule: {
        // Half the segment between the cap centres. The floor of zero keeps the clamp's bounds in
        // order. With radius 0.5 and height 2 it is 0.5, so (0, 0.9, 0) is measured from (0, 0.5,
        // 0) and lies inside.
        float half_core = std::max(0.0f, height * 0.5f - radius);
        glm::vec3 axis_point(0.0f, std::clamp(p.y, -half_core, half_core), 0.0f);
        glm::vec3 d = p - axis_point;
        return glm::dot(d, d) <= radius * radius;
    }
    }
    return false;
}

glm::vec3 Shape::half_extents() const {
    switch (type) {
    case ShapeType::Box: return size * 0.5f;
    case ShapeType::Cylinder:
    case ShapeType::Capsule: return {radius, height * 0.5f, radius};
    case ShapeType::Sphere: return glm::vec3(radius);
    }
    return glm::vec3(0.0f);
}

// Names match exactly, case included; on a miss `out` is left untouched.
bool shape_type_from_name(const std::string& name, ShapeType* out) {
    static const struct {
        const char* name;
        ShapeType type;
    } table[] = {{"box", ShapeType::Box},
                 {"cylinder", ShapeType::Cylinder},
                 {"sphere", ShapeType::Sphere},
                 {"capsule", ShapeType::Capsule}};
    for (const auto& row : table) {
        if (name == row.name) {
            *out = row.type;
            return true;
        }
    }
    return false;
}

const char* shape_type_name(ShapeType type) {
    switch (type) {
    case ShapeType::Box: return "box";
    case ShapeType::Cylinder: return "cylinder";
    case ShapeType::Sphere: return "sphere";
    case ShapeType::Capsule: return "capsule";
    }
    return "box";
}

}  // namespace eng
