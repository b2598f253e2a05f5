#include "engine/render/shared_parts.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/render/mesh.h"
#include "engine/render/primitive_mesh.h"
#include "engine/scene/state_digest.h"

namespace eng {

namespace {

std::mutex g_mutex;
/// Shared meshes by a hash of their class and arrays (equal hashes are checked in full).
std::unordered_multimap<uint64_t, MeshPtr> g_parts;

template <class T>
void add_array(StateDigest& d, const std::vector<T>& v) {
    d.add(int64_t(v.size()));
    d.add(std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)));
}

uint64_t shape_hash(const Mesh& mesh) {
    const SurfaceArrays& a = mesh.surface_arrays(0);
    StateDigest d;
    d.add(int64_t(typeid(mesh).hash_code()));
    add_array(d, a.positions), add_array(d, a.normals), add_array(d, a.uvs), add_array(d, a.colors);
    add_array(d, a.indices);
    return d.value();
}

bool same_shape(const Mesh& x, const Mesh& y) {
    if (typeid(x) != typeid(y)) return false;
    const SurfaceArrays &a = x.surface_arrays(0), &b = y.surface_arrays(0);
    return a.positions == b.positions && a.normals == b.normals && a.uvs == b.uvs && a.colors == b.colors &&
           a.indices == b.indices && a.bones.empty() && b.bones.empty();
}

/// A proportion rounded to 1/4096, so parts built at several sizes from one design (a
/// monster's k-scaled arms) meet on one shape; the error is far below a pixel.
float proportion(float x) { return std::round(x * 4096.0f) / 4096.0f; }

bool positive(const glm::vec3& v) {
    return v.x > 0.0f && v.y > 0.0f && v.z > 0.0f && std::isfinite(v.x + v.y + v.z);
}

/// The unit shape `mesh` is a stretched copy of, with the stretch in `scale`; null when it
/// is none (not a primitive, or a size of zero).
MeshPtr unit_shape(const Mesh& mesh, glm::vec3* scale) {
    MeshPtr unit;
    if (const auto* b = dynamic_cast<const BoxMesh*>(&mesh)) {
        *scale = b->size();
        unit = std::make_shared<BoxMesh>(glm::vec3(1.0f));
    } else if (const auto* s = dynamic_cast<const SphereMesh*>(&mesh)) {
        *scale = glm::vec3(s->radius(), s->height() * 0.5f, s->radius());
        unit = std::make_shared<SphereMesh>(1.0f, 2.0f, s->radial_segments(), s->rings());
    } else if (const auto* c = dynamic_cast<const CylinderMesh*>(&mesh)) {
        const float r = std::max(c->top_radius(), c->bottom_radius());
        *scale = glm::vec3(r, c->height(), r);
        if (r > 0.0f)
            unit = std::make_shared<CylinderMesh>(proportion(c->top_radius() / r), proportion(c->bottom_radius() / r),
                                                  1.0f, c->radial_segments(), c->rings(), c->cap_top(),
                                                  c->cap_bottom());
    } else if (const auto* k = dynamic_cast<const CapsuleMesh*>(&mesh)) {
        *scale = glm::vec3(k->radius());
        if (k->radius() > 0.0f)
            unit = std::make_shared<CapsuleMesh>(1.0f, proportion(k->height() / k->radius()), k->radial_segments(),
                                                 k->rings());
    } else if (const auto* t = dynamic_cast<const TorusMesh*>(&mesh)) {
        const float outer = std::max(t->inner_radius(), t->outer_radius());
        *scale = glm::vec3(outer);
        if (outer > 0.0f)
            unit = std::make_shared<TorusMesh>(proportion(std::min(t->inner_radius(), t->outer_radius()) / outer),
                                               1.0f, t->rings(), t->ring_segments());
    }
    if (!unit || !positive(*scale)) return nullptr;
    unit->surface_set_material(0, mesh.surface_material(0));
    return unit;
}

}  // namespace

glm::vec4 stretch_attribute(const glm::vec3& s) {
    if (s.x == s.y && s.y == s.z) return glm::vec4(0.0f);
    return glm::vec4(s / std::max({s.x, s.y, s.z}) - 1.0f, 0.0f);
}

void share_part_meshes(ModelData& model) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (ModelNode& node : model.nodes) {
        if (!node.mesh || node.skin >= 0 || node.mesh->surface_count() != 1) continue;
        if (!node.mesh->surface_arrays(0).bones.empty()) continue;
        if (!node.material) node.material = node.mesh->surface_material(0);
        glm::vec3 scale;
        if (node.mesh_scale == glm::vec3(1.0f))
            if (MeshPtr unit = unit_shape(*node.mesh, &scale)) node.mesh = std::move(unit), node.mesh_scale = scale;
        const uint64_t key = shape_hash(*node.mesh);
        MeshPtr shared;
        for (auto [at, end] = g_parts.equal_range(key); at != end && !shared; ++at)
            if (same_shape(*at->second, *node.mesh)) shared = at->second;
        if (!shared) {
            // A primitive part's coarser levels are made with it: a character first seen small
            // or far in the middle of a fight then finds them made.
            if (const auto* primitive = dynamic_cast<const PrimitiveMesh*>(node.mesh.get())) primitive->make_levels();
            g_parts.emplace(key, node.mesh);
            shared = node.mesh;
        }
        node.mesh = shared;
    }
}

void clear_shared_parts() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_parts.clear();
}

}  // namespace eng
