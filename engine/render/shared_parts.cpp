#include "engine/render/shared_parts.h"

#include <mutex>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/render/mesh.h"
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

}  // namespace

void share_part_meshes(ModelData& model) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (ModelNode& node : model.nodes) {
        if (!node.mesh || node.skin >= 0 || node.mesh->surface_count() != 1) continue;
        if (!node.mesh->surface_arrays(0).bones.empty()) continue;
        const uint64_t key = shape_hash(*node.mesh);
        MeshPtr shared;
        for (auto [at, end] = g_parts.equal_range(key); at != end && !shared; ++at)
            if (same_shape(*at->second, *node.mesh)) shared = at->second;
        if (!shared) {
            g_parts.emplace(key, node.mesh);
            shared = node.mesh;
        }
        if (!node.material) node.material = node.mesh->surface_material(0);
        node.mesh = shared;
    }
}

void clear_shared_parts() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_parts.clear();
}

}  // namespace eng
