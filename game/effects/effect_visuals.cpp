/*
 * Supplies the looks that the falling strikes and force fields build on: materials, child meshes
 * and generated strips of triangles. Bolts are made in two steps: `jagged_line` scatters points
 * about a straight line, and `ribbon` widens them along one fixed direction. `side_of` yields such
 * a direction, and `jagged_line` uses it too, so both can share one frame. Nothing is kept between
 * calls; the random generator passed in is the only state that moves on.
 */
#include "game/effects/effect_visuals.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/geometric.hpp>

#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_instance.h"

namespace game::effect_visuals {

std::shared_ptr<eng::StandardMaterial> glow_material(glm::vec4 colour, glm::vec3 glow, float energy) {
    auto m = std::make_shared<eng::StandardMaterial>();
    m->unshaded = true;
    m->transparency = eng::StandardMaterial::Transparency::Alpha;
    m->cull_mode = eng::StandardMaterial::Cull::Disabled;
    // Without depth writes, overlapping glowing surfaces don't cut holes in one another.
    m->no_depth_write = true;
    m->albedo_color = colour;
    // Zero energy turns emission off altogether, which the black hole's dark core relies on.
    m->emission_enabled = energy > 0.0f;
    m->emission = glow;
    m->emission_energy = energy;
    m->receive_shadows = false;
    return m;
}

std::shared_ptr<eng::StandardMaterial> solid_material(glm::vec4 colour, float roughness) {
    auto m = std::make_shared<eng::StandardMaterial>();
    m->albedo_color = colour;
    m->roughness = roughness;
    if (colour.a < 1.0f) m->transparency = eng::StandardMaterial::Transparency::Alpha;
    return m;
}

eng::MeshInstance3D* add_mesh(eng::Node* parent, const std::string& name, eng::MeshPtr mesh,
                              std::shared_ptr<eng::Material> material, glm::vec3 position) {
    if (!parent) return nullptr;
    auto* mi = parent->make_child<eng::MeshInstance3D>(name);
    mi->mesh = std::move(mesh);
    mi->material_override = std::move(material);
    mi->cast_shadow = eng::ShadowCasting::Off;
    mi->set_position(position);
    return mi;
}

eng::MeshPtr crescent_band(float inner_radius, float outer_radius, float from_deg, float to_deg, int segments) {
    // At least one segment, since the loop divides by this count.
    segments = std::max(segments, 1);
    std::vector<glm::vec3> inner, outer;
    for (int i = 0; i <= segments; ++i) {
        // Both ends are included, so n segments give n + 1 points: -60 to 60 in 4 segments yields
        // -60, -30, 0, 30 and 60.
        const float a = glm::radians(from_deg + (to_deg - from_deg) * float(i) / float(segments));
        const glm::vec3 d(std::sin(a), 0.0f, std::cos(a));
        inner.push_back(d * inner_radius);
        outer.push_back(d * outer_radius);
    }
    eng::MeshBuilder b;
    b.add_ribbon(outer, inner);
    return b.commit();
}

glm::vec3 side_of(glm::vec3 from, glm::vec3 to) {
    glm::vec3 along = to - from;
    const float len = glm::length(along);
    // Written as a negated test so that a NaN length also takes the fallback instead of reaching
    // the division.
    if (!(len > 1e-6f)) return {1.0f, 0.0f, 0.0f};
    along /= len;
    glm::vec3 side = glm::cross(along, glm::vec3(0.0f, 1.0f, 0.0f));
    // A vertical line has no level side: any level axis crosses it.
    if (glm::length(side) < 1e-4f) return {1.0f, 0.0f, 0.0f};
    return glm::normalize(side);
}

std::vector<glm::vec3> jagged_line(glm::vec3 from, glm::vec3 to, int pieces, float amplitude, float second_share,
                                   eng::Rng& rng) {
    pieces = std::max(pieces, 1);
    const glm::vec3 side = side_of(from, to);
    glm::vec3 along = to - from;
    const float len = glm::length(along);
    // Perpendicular to both the line and `side`; a line with no length uses straight up.
    const glm::vec3 second = len > 1e-6f ? glm::normalize(glm::cross(side, along / len)) : glm::vec3(0.0f, 1.0f, 0.0f);
    std::vector<glm::vec3> points;
    points.reserve(size_t(pieces) + 1);
    points.push_back(from);
    for (int i = 1; i < pieces; ++i) {
        const float t = float(i) / float(pieces);
        // The sway swells toward the middle: amplitude 1 in 4 pieces gives limits of about 0.71, 1
        // and 0.71.
        const float a = amplitude * std::sin(glm::pi<float>() * t);
        // Each inner point takes two draws, `side` first. Changing their number or order changes
        // every later value from the same generator.
        const float s = float(rng.randf_range(-a, a));
        const float u = float(rng.randf_range(-a * second_share, a * second_share));
        points.push_back(from + along * t + side * s + second * u);
    }
    points.push_back(to);
    return points;
}

// One `side` serves all points, so the strip never twists; its full width is twice `half_width`.
eng::MeshPtr ribbon(const std::vector<glm::vec3>& points, glm::vec3 side, float half_width) {
    std::vector<glm::vec3> left, right;
    left.reserve(points.size());
    right.reserve(points.size());
    for (const glm::vec3& p : points) {
        left.push_back(p - side * half_width);
        right.push_back(p + side * half_width);
    }
    eng::MeshBuilder b;
    b.add_ribbon(left, right);
    return b.commit();
}

}  // namespace game::effect_visuals
