/*
 * Walks a node tree and swaps array meshes that lack normals for repaired copies, then lays
 * material settings over the nodes. The copies live in one global cache keyed by the source mesh,
 * so nodes that share a source also share its copy. Because meshes and their materials are shared,
 * colours and surface values go into per-node overrides and never into the mesh.
 */
#include "game/items/mesh_normals.h"

#include <unordered_map>

#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"

namespace game::mesh_normals {

namespace {

// Source mesh -> repaired copy. The weak key keeps a freed source from matching a new mesh at the same address.
struct Entry {
    // The cache does not keep a source alive.
    std::weak_ptr<eng::Mesh> source;
    // Held strongly: a copy stays in memory until its entry is replaced or reset() runs, even when
    // no node shows it.
    std::shared_ptr<eng::Mesh> repaired;
};
std::unordered_map<const eng::Mesh*, Entry> g_cache;

}  // namespace

bool _needs_normals(const eng::Mesh& mesh) {
    for (int s = 0; s < mesh.surface_count(); ++s) {
        const eng::SurfaceArrays& a = mesh.surface_arrays(s);
        // The empty test also catches a surface without positions, where both counts are 0.
        // _rebuild then gives up on that mesh, and ensure leaves it as it was.
        if (a.normals.size() != a.positions.size() || a.normals.empty()) return true;
    }
    return false;
}

std::shared_ptr<eng::Mesh> _rebuild(const eng::Mesh& mesh) {
    auto out = std::make_shared<eng::Mesh>();
    for (int s = 0; s < mesh.surface_count(); ++s) {
        // Taken by value, so generating normals does not touch the source mesh.
        eng::SurfaceArrays a = mesh.surface_arrays(s);
        if (a.normals.size() != a.positions.size() || a.normals.empty()) {
            // One surface that cannot be built abandons the whole mesh. Skipping just that surface
            // would shift the index of each later one, and material overrides are set by index.
            if (a.positions.empty() || a.triangle_count() == 0) return nullptr;
            eng::generate_smooth_normals(a);
        }
        out->add_surface(std::move(a), mesh.surface_material(s));
    }
    return out->surface_count() > 0 ? out : nullptr;
}

void ensure(eng::Node* node) {
    // A node on its way out is skipped together with everything below it.
    if (!node || node->is_queued_for_deletion()) return;
    if (auto* mi = dynamic_cast<eng::MeshInstance3D*>(node); mi && mi->mesh && mi->mesh->kind() == eng::Mesh::Kind::Array) {
        auto it = g_cache.find(mi->mesh.get());
        // Finding the address is not enough: the weak pointer must still lead to this very mesh. A
        // stale entry falls to the check below and is overwritten if the new mesh needs repair.
        if (it != g_cache.end() && it->second.source.lock() == mi->mesh) {
            mi->mesh = it->second.repaired;
        } else if (_needs_normals(*mi->mesh)) {
            // A failed rebuild is not remembered, so the next call on this mesh tries again.
            if (auto repaired = _rebuild(*mi->mesh)) {
                g_cache[mi->mesh.get()] = {mi->mesh, repaired};
                mi->mesh = repaired;
            }
        }
    }
    for (eng::Node* c : node->children()) ensure(c);
}

void _apply_material(eng::Node* node, const eng::Dict& config) {
    if (!node) return;
    if (auto* mi = dynamic_cast<eng::MeshInstance3D*>(node); mi && mi->mesh) {
        eng::Array albedo = config.get("albedo").as_array();
        bool set_albedo = config.get("albedo").is_array() && albedo.size() >= 3;
        // Textures are removed unless the config says otherwise, but only along with a valid
        // albedo: {"remove_texture": true} alone changes no texture.
        bool remove_texture = !config.has("remove_texture") || config.get("remove_texture").truthy();
        for (int s = 0; s < mi->mesh->surface_count(); ++s) {
            // Read from the mesh, not from an earlier override, so applying a second config starts
            // afresh instead of adding to the first.
            auto src = std::dynamic_pointer_cast<eng::StandardMaterial>(mi->mesh->surface_material(s));
            if (!src) continue;  // no material, or a shader material: left alone
            auto copy = std::static_pointer_cast<eng::StandardMaterial>(src->duplicate());
            if (set_albedo) {
                copy->albedo_color = glm::vec4(float(albedo[0].as_real()), float(albedo[1].as_real()),
                                               float(albedo[2].as_real()), 1.0f);
                if (remove_texture) copy->albedo_texture = nullptr;
            }
            if (config.has("metallic")) copy->metallic = float(config.get("metallic").as_real());
            if (config.has("roughness")) copy->roughness = float(config.get("roughness").as_real());
            mi->set_surface_override_material(s, copy);
        }
    }
    for (eng::Node* c : node->children()) _apply_material(c, config);
}

void fix(eng::Node* node, const std::string& model_path, const eng::Dict& material_config) {
    (void)model_path;
    // Repair comes first because it may swap the mesh whose surfaces _apply_material reads.
    ensure(node);
    if (!material_config.empty()) _apply_material(node, material_config);
}

int cache_size() { return int(g_cache.size()); }

// Nodes showing a repaired copy keep it through their own pointer; only the sharing with later
// nodes ends.
void reset() { g_cache.clear(); }

}  // namespace game::mesh_normals
