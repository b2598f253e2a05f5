#include "engine/render/mesh.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include <epoxy/gl.h>
#include <glm/geometric.hpp>

#include "engine/render/gl_context.h"

namespace eng {

void SurfaceArrays::triangle(size_t t, uint32_t out[3]) const {
    for (int k = 0; k < 3; ++k) out[k] = indices.empty() ? uint32_t(t * 3 + k) : indices[t * 3 + k];
}

Aabb SurfaceArrays::bounds() const {
    if (positions.empty()) return {};
    Aabb box{positions[0], glm::vec3(0.0f)};
    for (const glm::vec3& p : positions) box = box.expanded(p);
    return box;
}

GpuSurface::~GpuSurface() { release(); }

void GpuSurface::release() {
    if (gpu_generation_alive(generation)) {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
    }
    vao = vbo = ibo = 0;
    index_count = 0;
    generation = 0;
    version = 0;
}

Mesh::~Mesh() = default;

namespace {

/// The room of the largest surface let go once uploaded, kept for the next one made again:
/// a merged cell drawn whole after a rebuild bakes into it instead of asking the heap anew.
/// It is never more than the largest such bake, which was held at its full size anyway.
struct SpareArrays {
    std::mutex lock;
    SurfaceArrays room;
    bool held = false;
};

SpareArrays& spare_arrays() {
    static SpareArrays spare;
    return spare;
}

/// Hands the kept room, emptied, to `arrays` (which hold nothing).
void take_spare_room(SurfaceArrays& arrays) {
    SpareArrays& spare = spare_arrays();
    std::lock_guard<std::mutex> hold(spare.lock);
    if (!spare.held) return;
    std::swap(spare.room, arrays);
    spare.held = false;
    arrays.positions.clear(), arrays.normals.clear(), arrays.uvs.clear(), arrays.colors.clear();
    arrays.bones.clear(), arrays.weights.clear(), arrays.indices.clear();
}

/// Keeps the room of `arrays` when it is the larger, and leaves them empty either way.
void give_back_room(SurfaceArrays& arrays) {
    SpareArrays& spare = spare_arrays();
    {
        std::lock_guard<std::mutex> hold(spare.lock);
        if (!spare.held || arrays.positions.capacity() > spare.room.positions.capacity()) {
            std::swap(spare.room, arrays);
            spare.held = true;
        }
    }
    arrays = SurfaceArrays();
}

}  // namespace

uint64_t Mesh::next_version() {
    static std::atomic<uint64_t> last{0};
    return ++last;
}

void Mesh::ensure() const {
    if (!dirty_) return;
    dirty_ = false;
    build();
    version_ = next_version();
}

int Mesh::surface_count() const {
    ensure();
    return int(surfaces_.size());
}

const SurfaceArrays& Mesh::surface_arrays(int surface) const {
    ensure();
    Surface& s = surfaces_.at(size_t(surface));
    if (s.dropped) {
        take_spare_room(s.arrays);
        remake_arrays(surface, s.arrays);
        s.dropped = false;
    }
    return s.arrays;
}

size_t Mesh::surface_triangle_count(int surface) const {
    ensure();
    const Surface& s = surfaces_.at(size_t(surface));
    return s.dropped ? s.triangles : s.arrays.triangle_count();
}

bool Mesh::holds_arrays(int surface) const {
    ensure();
    return !surfaces_.at(size_t(surface)).dropped;
}

void Mesh::arrays_uploaded(int surface) const {
    if (!remakes_arrays() || surface < 0 || surface >= int(surfaces_.size())) return;
    Surface& s = surfaces_[size_t(surface)];
    if (s.dropped) return;
    aabb();  // worked out while the arrays are here
    s.triangles = s.arrays.triangle_count();
    give_back_room(s.arrays);
    s.dropped = true;
}

const std::shared_ptr<Material>& Mesh::surface_material(int surface) const {
    ensure();
    return surfaces_.at(size_t(surface)).material;
}

void Mesh::surface_set_material(int surface, std::shared_ptr<Material> material) {
    ensure();
    if (kind() == Kind::Primitive) {
        // A primitive has one material for all its surfaces and keeps it when rebuilt.
        primitive_material_ = material;
        for (Surface& s : surfaces_) s.material = material;
        return;
    }
    surfaces_.at(size_t(surface)).material = std::move(material);
}

int Mesh::add_surface(SurfaceArrays arrays, std::shared_ptr<Material> material) {
    ensure();
    Surface s;
    s.arrays = std::move(arrays);
    s.material = material ? std::move(material) : primitive_material_;
    surfaces_.push_back(std::move(s));
    version_ = next_version();
    return int(surfaces_.size()) - 1;
}

int Mesh::add_surface_made_later(size_t triangles, const Aabb& mesh_bounds, std::shared_ptr<Material> material) {
    const int surface = add_surface({}, std::move(material));
    surfaces_.back().dropped = true;
    surfaces_.back().triangles = triangles;
    aabb_ = mesh_bounds;
    aabb_version_ = version_;
    return surface;
}

void Mesh::replace_with_surface_made_later(size_t triangles, const Aabb& mesh_bounds, std::shared_ptr<Material> material) {
    ensure();
    if (surfaces_.size() != 1) {
        clear_surfaces();
        add_surface_made_later(triangles, mesh_bounds, std::move(material));
        return;
    }
    Surface& s = surfaces_.front();
    if (!s.dropped) give_back_room(s.arrays);
    s.gpu->release();
    s.material = material ? std::move(material) : primitive_material_;
    s.dropped = true;
    s.triangles = triangles;
    version_ = next_version();
    aabb_ = mesh_bounds;
    aabb_version_ = version_;
}

void Mesh::clear_surfaces() {
    surfaces_.clear();
    version_ = next_version();
}

void Mesh::swap_surface_arrays(int surface, SurfaceArrays& arrays) {
    ensure();
    if (surface < 0 || surface >= surface_count()) return;
    Surface& s = surfaces_[size_t(surface)];
    if (s.dropped) s.arrays = SurfaceArrays(), s.dropped = false;  // the caller's arrays replace them
    std::swap(s.arrays, arrays);
    version_ = next_version();
}

Aabb Mesh::aabb() const {
    ensure();
    // Every frame culls against this box, so it is worked out once per geometry change.
    if (aabb_version_ == version_) return aabb_;
    bool first = true;
    Aabb box;
    for (const Surface& s : surfaces_) {
        if (s.arrays.positions.empty()) continue;
        Aabb b = s.arrays.bounds();
        box = first ? b : box.merged(b);
        first = false;
    }
    aabb_ = box;
    aabb_version_ = version_;
    return box;
}

GpuSurface& Mesh::gpu_surface(int surface) const {
    ensure();
    return *surfaces_.at(size_t(surface)).gpu;
}

std::shared_ptr<Mesh> Mesh::copy_as_array_mesh() const {
    auto copy = std::make_shared<Mesh>();
    for (int i = 0; i < surface_count(); ++i) copy->add_surface(surface_arrays(i), surface_material(i));
    return copy;
}

void generate_smooth_normals(SurfaceArrays& a) {
    // Vertices at the same position share one normal: the sum of the unit face
    // normals of every triangle touching that position, so split seams stay smooth.
    auto key = [](const glm::vec3& p) { return std::make_tuple(p.x, p.y, p.z); };
    std::map<std::tuple<float, float, float>, glm::vec3> sums;
    size_t tris = a.triangle_count();
    for (size_t t = 0; t < tris; ++t) {
        uint32_t v[3];
        a.triangle(t, v);
        if (v[0] >= a.positions.size() || v[1] >= a.positions.size() || v[2] >= a.positions.size()) continue;
        glm::vec3 n = glm::cross(a.positions[v[1]] - a.positions[v[0]], a.positions[v[2]] - a.positions[v[0]]);
        float len = glm::length(n);
        if (len <= 1e-12f) continue;
        n /= len;
        for (uint32_t i : v) sums[key(a.positions[i])] += n;
    }
    a.normals.assign(a.positions.size(), glm::vec3(0.0f, 1.0f, 0.0f));
    for (size_t i = 0; i < a.positions.size(); ++i) {
        auto it = sums.find(key(a.positions[i]));
        if (it == sums.end()) continue;
        float len = glm::length(it->second);
        if (len > 1e-12f) a.normals[i] = it->second / len;
    }
}

}  // namespace eng
