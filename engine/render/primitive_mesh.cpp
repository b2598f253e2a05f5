#include "engine/render/primitive_mesh.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace eng {

namespace {

constexpr float TAU = glm::two_pi<float>();

/// Appends a triangle wound so that its face points along the vertices' normals.
void add_oriented_triangle(SurfaceArrays& a, uint32_t i0, uint32_t i1, uint32_t i2) {
    glm::vec3 face = glm::cross(a.positions[i1] - a.positions[i0], a.positions[i2] - a.positions[i0]);
    glm::vec3 want = a.normals[i0] + a.normals[i1] + a.normals[i2];
    if (glm::dot(face, want) < 0.0f) std::swap(i1, i2);
    a.indices.insert(a.indices.end(), {i0, i1, i2});
}

/// Room for a whole primitive at once: a new mesh built on its first draw (an effect's, or a
/// coarser copy) asks the heap once per array instead of once per doubling.
void reserve(SurfaceArrays& a, size_t vertices, size_t indices) {
    a.positions.reserve(vertices), a.normals.reserve(vertices), a.uvs.reserve(vertices);
    a.indices.reserve(indices);
}

/// The vertices and indices `lathe` adds for a profile of `rows` points.
size_t lathe_vertices(int rows, int segments) { return size_t(rows) * size_t(std::max(segments, 3) + 1); }
size_t lathe_indices(int rows, int segments) { return size_t(std::max(rows - 1, 0)) * size_t(std::max(segments, 3)) * 6; }

uint32_t add_vertex(SurfaceArrays& a, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    a.positions.push_back(p);
    a.normals.push_back(n);
    a.uvs.push_back(uv);
    return uint32_t(a.positions.size() - 1);
}

/// Revolves a profile of (radius, height) points with their (radial, vertical) normals about the y axis.
/// `lean`: leaves out the triangles that have no area, at a point on the axis (a cone's tip, a
/// pole) or between two rows at one place.
void lathe(SurfaceArrays& a, const std::vector<glm::vec2>& profile, const std::vector<glm::vec2>& normals,
           int segments, bool lean = false) {
    segments = std::max(segments, 3);
    uint32_t base = uint32_t(a.positions.size());
    int rows = int(profile.size());
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i <= segments; ++i) {
            float ang = TAU * float(i) / float(segments);
            float s = std::sin(ang), c = std::cos(ang);
            glm::vec3 p(profile[j].x * s, profile[j].y, profile[j].x * c);
            glm::vec3 n = glm::normalize(glm::vec3(normals[j].x * s, normals[j].y, normals[j].x * c));
            add_vertex(a, p, n, {float(i) / float(segments), float(j) / float(std::max(rows - 1, 1))});
        }
    }
    uint32_t stride = uint32_t(segments + 1);
    float extent = 0.0f;
    for (const glm::vec2& p : profile) extent = std::max({extent, std::abs(p.x), std::abs(p.y)});
    // A sphere's lower pole lands a rounding error off the axis.
    const float on_axis = 1e-5f * extent;
    for (int j = 0; j + 1 < rows; ++j) {
        const bool same_row = lean && glm::length(profile[j + 1] - profile[j]) <= on_axis;
        const bool upper_point = lean && std::abs(profile[j].x) <= on_axis;
        const bool lower_point = lean && std::abs(profile[j + 1].x) <= on_axis;
        if (same_row) continue;
        for (int i = 0; i < segments; ++i) {
            uint32_t v00 = base + uint32_t(j) * stride + uint32_t(i), v01 = v00 + 1;
            uint32_t v10 = v00 + stride, v11 = v10 + 1;
            if (!lower_point) add_oriented_triangle(a, v00, v10, v11);
            if (!upper_point) add_oriented_triangle(a, v00, v11, v01);
        }
    }
}

/// A flat disc cap at height y facing up (+1) or down (-1).
void cap(SurfaceArrays& a, float radius, float y, float facing, int segments) {
    if (radius <= 0.0f) return;
    segments = std::max(segments, 3);
    glm::vec3 n(0.0f, facing, 0.0f);
    uint32_t center = add_vertex(a, {0.0f, y, 0.0f}, n, {0.5f, 0.5f});
    uint32_t first = uint32_t(a.positions.size());
    for (int i = 0; i <= segments; ++i) {
        float ang = TAU * float(i) / float(segments);
        float s = std::sin(ang), c = std::cos(ang);
        add_vertex(a, {radius * s, y, radius * c}, n, {0.5f + 0.5f * s, 0.5f + 0.5f * c});
    }
    for (int i = 0; i < segments; ++i) add_oriented_triangle(a, center, first + uint32_t(i), first + uint32_t(i) + 1);
}

}  // namespace

void PrimitiveMesh::set_arrays(SurfaceArrays arrays) const {
    surfaces_.clear();
    Surface s;
    s.arrays = std::move(arrays);
    s.material = primitive_material_;
    surfaces_.push_back(std::move(s));
}

void BoxMesh::build() const {
    SurfaceArrays a;
    reserve(a, 24, 36);
    glm::vec3 h = size_ * 0.5f;
    // Each face: its normal and two in-plane axes.
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        uint32_t base = uint32_t(a.positions.size());
        for (int k = 0; k < 4; ++k) {
            float u = (k == 1 || k == 2) ? 1.0f : -1.0f, v = (k >= 2) ? 1.0f : -1.0f;
            glm::vec3 p = (f[0] + f[1] * u + f[2] * v) * h;
            add_vertex(a, p, f[0], {u * 0.5f + 0.5f, 0.5f - v * 0.5f});
        }
        add_oriented_triangle(a, base, base + 1, base + 2);
        add_oriented_triangle(a, base, base + 2, base + 3);
    }
    set_arrays(std::move(a));
}

void SphereMesh::build() const {
    SurfaceArrays a;
    int rings = std::max(rings_, 2);
    reserve(a, lathe_vertices(rings + 1, radial_segments_), lathe_indices(rings + 1, radial_segments_));
    std::vector<glm::vec2> profile, normals;
    profile.reserve(size_t(rings + 1)), normals.reserve(size_t(rings + 1));
    float half = height_ * 0.5f;
    for (int j = 0; j <= rings; ++j) {
        float v = glm::pi<float>() * float(j) / float(rings);
        float r = std::sin(v), y = std::cos(v);
        profile.push_back({radius_ * r, half * y});
        // The normal of an ellipsoid of radii (radius, half) at this point.
        glm::vec2 n(r / std::max(radius_, 1e-6f), y / std::max(half, 1e-6f));
        normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : glm::vec2(0, 1));
    }
    lathe(a, profile, normals, radial_segments_, lean_built_);
    set_arrays(std::move(a));
}

void CylinderMesh::build() const {
    SurfaceArrays a;
    // A straight side needs no rows between its ends.
    int rings = lean_built_ ? 1 : std::max(rings_, 0) + 1;
    const int segs = std::max(radial_segments_, 3);
    const int caps = int(cap_top_ && top_ > 0.0f) + int(cap_bottom_ && bottom_ > 0.0f);
    reserve(a, lathe_vertices(rings + 1, segs) + size_t(caps * (segs + 2)),
            lathe_indices(rings + 1, segs) + size_t(caps * segs * 3));
    float half = height_ * 0.5f;
    std::vector<glm::vec2> profile, normals;
    profile.reserve(size_t(rings + 1)), normals.reserve(size_t(rings + 1));
    // The side's normal leans by the slope between the two radii.
    glm::vec2 side = glm::normalize(glm::vec2(height_, bottom_ - top_));
    for (int j = 0; j <= rings; ++j) {
        float t = float(j) / float(rings);
        profile.push_back({top_ + (bottom_ - top_) * t, half - height_ * t});
        normals.push_back(side);
    }
    lathe(a, profile, normals, radial_segments_, lean_built_);
    if (cap_top_) cap(a, top_, half, 1.0f, radial_segments_);
    if (cap_bottom_) cap(a, bottom_, -half, -1.0f, radial_segments_);
    set_arrays(std::move(a));
}

void PlaneMesh::build() const {
    SurfaceArrays a;
    reserve(a, 4, 6);
    glm::vec2 h = size_ * 0.5f;
    glm::vec3 n(0, 1, 0);
    add_vertex(a, {-h.x, 0, -h.y}, n, {0, 0});
    add_vertex(a, {h.x, 0, -h.y}, n, {1, 0});
    add_vertex(a, {h.x, 0, h.y}, n, {1, 1});
    add_vertex(a, {-h.x, 0, h.y}, n, {0, 1});
    add_oriented_triangle(a, 0, 1, 2);
    add_oriented_triangle(a, 0, 2, 3);
    set_arrays(std::move(a));
}

void TorusMesh::build() const {
    SurfaceArrays a;
    int rings = std::max(rings_, 3), segs = std::max(ring_segments_, 3);
    reserve(a, size_t(rings + 1) * size_t(segs + 1), size_t(rings) * size_t(segs) * 6);
    float lo = std::min(inner_, outer_), hi = std::max(inner_, outer_);
    float tube = (hi - lo) * 0.5f, mid = (hi + lo) * 0.5f;
    for (int i = 0; i <= rings; ++i) {
        float u = TAU * float(i) / float(rings);
        glm::vec3 dir(std::sin(u), 0, std::cos(u));
        for (int j = 0; j <= segs; ++j) {
            float v = TAU * float(j) / float(segs);
            glm::vec3 n = dir * std::cos(v) + glm::vec3(0, std::sin(v), 0);
            add_vertex(a, dir * mid + n * tube, n, {float(i) / float(rings), float(j) / float(segs)});
        }
    }
    uint32_t stride = uint32_t(segs + 1);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segs; ++j) {
            uint32_t v00 = uint32_t(i) * stride + uint32_t(j), v01 = v00 + 1, v10 = v00 + stride, v11 = v10 + 1;
            add_oriented_triangle(a, v00, v10, v11);
            add_oriented_triangle(a, v00, v11, v01);
        }
    }
    set_arrays(std::move(a));
}

void CapsuleMesh::build() const {
    SurfaceArrays a;
    int rings = std::max(rings_, 2);
    reserve(a, lathe_vertices(2 * (rings + 1), radial_segments_), lathe_indices(2 * (rings + 1), radial_segments_));
    float r = radius_, mid = std::max(height_ * 0.5f - r, 0.0f);
    std::vector<glm::vec2> profile, normals;
    profile.reserve(size_t(2 * (rings + 1))), normals.reserve(size_t(2 * (rings + 1)));
    for (int j = 0; j <= rings; ++j) {  // top hemisphere
        float v = glm::half_pi<float>() * float(j) / float(rings);
        profile.push_back({r * std::sin(v), mid + r * std::cos(v)});
        normals.push_back({std::sin(v), std::cos(v)});
    }
    for (int j = 0; j <= rings; ++j) {  // bottom hemisphere
        float v = glm::half_pi<float>() + glm::half_pi<float>() * float(j) / float(rings);
        profile.push_back({r * std::sin(v), -mid + r * std::cos(v)});
        normals.push_back({std::sin(v), std::cos(v)});
    }
    lathe(a, profile, normals, radial_segments_, lean_built_);
    set_arrays(std::move(a));
}

// ---- Levels of detail ----------------------------------------------------------

const Mesh& PrimitiveMesh::level_of_detail(float radius) const {
    surface_count();  // brings the version up to date after a change of size
    const int full = round_segments();
    // A circle of n segments strays r·(1 − cos π/n) ≈ r·π²/2n² from the true one: at most
    // half a pixel takes n ≥ π·√r.
    const int needed = std::max(MIN_SEGMENTS, int(std::ceil(3.1416f * std::sqrt(std::max(radius, 0.0f)))));
    int level = -1;
    for (int k = 0; k < LEVELS && full * LEVEL_EIGHTHS[k] / 8 >= needed; ++k) level = k;
    if (level < 0) return *this;
    Level& l = levels_[level];
    // The first coarser copy asked for makes every copy the primitive can have: a thing
    // coming nearer or going away (a spreading disc, a unit walking off) then finds its
    // next levels made and asks the heap for nothing mid-fight.
    if (!l.mesh || l.version != version()) make_levels();
    if (!l.mesh) return *this;
    if (l.mesh->material() != primitive_material_) l.mesh->set_material(primitive_material_);  // made before a change
    return *l.mesh;
}

void PrimitiveMesh::make_levels() const {
    surface_count();  // builds the full arrays
    const int full = round_segments();
    make_lean();
    for (int k = 0; k < LEVELS && full * LEVEL_EIGHTHS[k] / 8 >= MIN_SEGMENTS; ++k) {
        Level& made = levels_[k];
        if (made.mesh && made.version == version()) continue;
        made.mesh = coarse_copy(LEVEL_EIGHTHS[k]);
        made.version = version();
        if (!made.mesh) continue;
        made.mesh->set_material(primitive_material_);
        made.mesh->surface_count();  // and each copy's
        made.mesh->make_lean();      // its lean copy, which merged cells may keep as long as it lives
    }
}

void PrimitiveMesh::make_lean() const {
    surface_count();
    if (lean_built_ || (lean_.mesh && lean_.version == version())) return;
    lean_.mesh = builds_lean() ? coarse_copy(ALL_EIGHTHS) : nullptr;
    lean_.version = version();
    if (!lean_.mesh) return;
    lean_.mesh->lean_built_ = true;
    lean_.mesh->set_material(primitive_material_);
    lean_.mesh->surface_count();
}

const Mesh& PrimitiveMesh::lean_level() const {
    make_lean();
    if (!lean_.mesh) return *this;
    if (lean_.mesh->material() != primitive_material_) lean_.mesh->set_material(primitive_material_);
    return *lean_.mesh;
}

namespace {
// A copy at every eighth keeps the counts as they are, however few.
int divided(int n, int eighths, int least) { return eighths >= 8 ? n : std::max(least, n * eighths / 8); }
}  // namespace

std::shared_ptr<PrimitiveMesh> SphereMesh::coarse_copy(int d) const {
    return std::make_shared<SphereMesh>(radius_, height_, divided(radial_segments_, d, 4), divided(rings_, d, 3));
}
std::shared_ptr<PrimitiveMesh> CylinderMesh::coarse_copy(int d) const {
    return std::make_shared<CylinderMesh>(top_, bottom_, height_, divided(radial_segments_, d, 4), divided(rings_, d, 1),
                                          cap_top_, cap_bottom_);
}
std::shared_ptr<PrimitiveMesh> TorusMesh::coarse_copy(int d) const {
    return std::make_shared<TorusMesh>(inner_, outer_, divided(rings_, d, 4), divided(ring_segments_, d, 4));
}
std::shared_ptr<PrimitiveMesh> CapsuleMesh::coarse_copy(int d) const {
    return std::make_shared<CapsuleMesh>(radius_, height_, divided(radial_segments_, d, 4), divided(rings_, d, 2));
}

}  // namespace eng
