/*
 * Collects shapes into one growing set of vertex arrays, which `take` hands over and `commit`
 * wraps in a new mesh. Shapes that add points note the vertex count beforehand and index from that
 * base, so several can share one surface; their vertices are not merged. A flag per vertex tells
 * whether its normal was given, and `take` fills in the rest once all triangles are known.
 */
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace eng {

uint32_t MeshBuilder::add_vertex(glm::vec3 position, glm::vec2 uv) {
    // The zero normal only holds the place until `take`. The flag is cleared after the call
    // because the other overload sets it to true.
    uint32_t i = add_vertex(position, glm::vec3(0.0f), uv);
    has_normal_.back() = false;
    return i;
}

uint32_t MeshBuilder::add_vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    // A colour may first be set when vertices already exist; those become white so that colours
    // stay as long as positions. After three uncoloured vertices, the fourth grows the colours
    // from 0 to 3, then adds its own.
    if (has_color_ && arrays_.colors.size() < arrays_.positions.size())
        arrays_.colors.resize(arrays_.positions.size(), glm::vec4(1.0f));
    arrays_.positions.push_back(position);
    arrays_.normals.push_back(normal);
    arrays_.uvs.push_back(uv);
    if (has_color_) arrays_.colors.push_back(color_);
    has_normal_.push_back(true);
    return uint32_t(arrays_.positions.size() - 1);
}

void MeshBuilder::add_triangle(uint32_t a, uint32_t b, uint32_t c) {
    size_t n = arrays_.positions.size();
    // Vertices must be added before the triangles that name them: a triangle with an index out of
    // range is dropped silently.
    if (a >= n || b >= n || c >= n) return;
    arrays_.indices.insert(arrays_.indices.end(), {a, b, c});
}

void MeshBuilder::add_quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    add_triangle(a, b, c);
    add_triangle(a, c, d);
}

void MeshBuilder::add_fan(glm::vec3 center, const std::vector<glm::vec3>& rim, bool closed) {
    if (rim.size() < 2) return;
    uint32_t c = add_vertex(center, {0.5f, 0.5f});
    uint32_t first = uint32_t(vertex_count());
    for (size_t i = 0; i < rim.size(); ++i) add_vertex(rim[i], {float(i) / float(rim.size()), 1.0f});
    for (size_t i = 0; i + 1 < rim.size(); ++i) add_triangle(c, first + uint32_t(i), first + uint32_t(i + 1));
    // With two rim points the closing triangle would be the first one again, facing the other way.
    // Four rim points give four triangles closed, three open.
    if (closed && rim.size() > 2) add_triangle(c, first + uint32_t(rim.size() - 1), first);
}

void MeshBuilder::add_tube(const std::vector<glm::vec3>& path, const std::vector<float>& radii, int sides,
                           bool capped) {
    if (path.size() < 2 || radii.empty()) return;
    sides = std::max(sides, 3);
    auto radius_at = [&](size_t i) { return radii.size() == 1 ? radii[0] : radii[std::min(i, radii.size() - 1)]; };
    // A frame carried along the path so the rings do not twist.
    glm::vec3 dir0 = glm::normalize(path[1] - path[0]);
    // The helper axis must not run along the path, or the cross product would vanish; a nearly
    // vertical start uses x instead of y.
    glm::vec3 side = std::abs(dir0.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 u = glm::normalize(glm::cross(dir0, side));
    std::vector<uint32_t> ring_start;
    for (size_t i = 0; i < path.size(); ++i) {
        glm::vec3 dir = i + 1 < path.size() ? path[i + 1] - path[i] : path[i] - path[i - 1];
        if (i > 0 && i + 1 < path.size()) dir = path[i + 1] - path[i - 1];
        dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : dir0;
        // Taking out the part of the previous `u` that lies along the new direction keeps it
        // perpendicular while turning it as little as possible.
        u = glm::normalize(u - dir * glm::dot(u, dir));
        glm::vec3 v = glm::cross(dir, u);
        ring_start.push_back(uint32_t(vertex_count()));
        // Each ring has `sides` + 1 vertices. The last repeats the first one's position so the
        // texture can end at u = 1 instead of running back to 0.
        for (int s = 0; s <= sides; ++s) {
            float a = glm::two_pi<float>() * float(s) / float(sides);
            glm::vec3 n = u * std::cos(a) + v * std::sin(a);
            add_vertex(path[i] + n * radius_at(i), n, {float(s) / float(sides), float(i) / float(path.size() - 1)});
        }
    }
    for (size_t i = 0; i + 1 < path.size(); ++i)
        for (int s = 0; s < sides; ++s) {
            uint32_t a = ring_start[i] + uint32_t(s), b = a + 1, c = ring_start[i + 1] + uint32_t(s), d = c + 1;
            add_quad(a, b, d, c);
        }
    if (capped) {
        for (int end = 0; end < 2; ++end) {
            size_t i = end == 0 ? 0 : path.size() - 1;
            glm::vec3 axis = end == 0 ? path[0] - path[1] : path[i] - path[i - 1];
            axis = glm::normalize(axis);
            uint32_t c = add_vertex(path[i], axis, {0.5f, 0.5f});
            uint32_t first = uint32_t(vertex_count());
            // The caps copy the end ring because their vertices need the flat axis normal, while
            // the originals keep their outward ones.
            for (int s = 0; s <= sides; ++s)
                add_vertex(arrays_.positions[ring_start[i] + uint32_t(s)], axis);
            for (int s = 0; s < sides; ++s) {
                if (end == 0) add_triangle(c, first + uint32_t(s) + 1, first + uint32_t(s));
                else add_triangle(c, first + uint32_t(s), first + uint32_t(s) + 1);
            }
        }
    }
}

void MeshBuilder::add_ribbon(const std::vector<glm::vec3>& left, const std::vector<glm::vec3>& right) {
    size_t n = std::min(left.size(), right.size());
    if (n < 2) return;
    uint32_t first = uint32_t(vertex_count());
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / float(n - 1);
        add_vertex(left[i], {0.0f, t});
        add_vertex(right[i], {1.0f, t});
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        // The rails alternate, so pair `i` starts at `first` + 2i. For i = 1 the quad uses offsets
        // 2, 3, 5 and 4.
        uint32_t l0 = first + uint32_t(i * 2), r0 = l0 + 1, l1 = l0 + 2, r1 = l0 + 3;
        add_quad(l0, r0, r1, l1);
    }
}

void MeshBuilder::add_crescent(glm::vec3 center, float radius, float width, float from_angle, float to_angle,
                               int segments) {
    // The width is zero at both ends, so a single segment would have no area. Two segments give
    // widths 0, `width`, 0.
    segments = std::max(segments, 2);
    std::vector<glm::vec3> outer, inner;
    for (int i = 0; i <= segments; ++i) {
        float t = float(i) / float(segments);
        float a = from_angle + (to_angle - from_angle) * t;
        glm::vec3 dir(std::sin(a), 0.0f, std::cos(a));
        float w = width * std::sin(glm::pi<float>() * t);
        outer.push_back(center + dir * radius);
        inner.push_back(center + dir * std::max(radius - w, 0.0f));
    }
    // Face up whichever way the arc runs.
    if (to_angle >= from_angle) add_ribbon(outer, inner);
    else add_ribbon(inner, outer);
}

void MeshBuilder::add_polygon(const std::vector<glm::vec3>& points, const std::vector<uint32_t>& indices) {
    uint32_t first = uint32_t(vertex_count());
    for (const glm::vec3& p : points) add_vertex(p);
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        // Checked before `first` is added, since the sum could wrap round to an earlier vertex: 10
        // + 4294967295 gives 9 in 32 bits.
        if (indices[i] >= points.size() || indices[i + 1] >= points.size() || indices[i + 2] >= points.size())
            continue;
        add_triangle(first + indices[i], first + indices[i + 1], first + indices[i + 2]);
    }
}

SurfaceArrays MeshBuilder::take() {
    if (has_color_) arrays_.colors.resize(arrays_.positions.size(), glm::vec4(1.0f));
    bool any_missing = std::find(has_normal_.begin(), has_normal_.end(), false) != has_normal_.end();
    if (any_missing) {
        // Normals are generated on a copy, from all triangles, and only the missing ones are taken
        // over, so normals given by the caller survive.
        SurfaceArrays generated = arrays_;
        generate_smooth_normals(generated);
        for (size_t i = 0; i < has_normal_.size(); ++i)
            if (!has_normal_[i]) arrays_.normals[i] = generated.normals[i];
    }
    SurfaceArrays out = std::move(arrays_);
    arrays_ = {};
    has_normal_.clear();
    has_color_ = false;
    return out;
}

std::shared_ptr<Mesh> MeshBuilder::commit(std::shared_ptr<Material> material) {
    auto mesh = std::make_shared<Mesh>();
    mesh->add_surface(take(), std::move(material));
    return mesh;
}

}  // namespace eng
