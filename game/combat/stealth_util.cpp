/*
 * Walks a node tree and swaps the material of each mesh surface for a translucent copy, or puts
 * the kept one back. The table of untinted materials links the two: the first tint fills a mesh's
 * entry, later tints only rewrite the copy's alpha, and a restore removes the entry.
 */
#include "game/combat/stealth_util.h"

#include <vector>

#include "engine/render/mesh_instance.h"
#include "game/base/combat_unit.h"
#include "game/base/unit_table.h"

namespace game::stealth_util {

namespace {

// Mesh node id -> the untinted material of each surface while it is tinted (null where a
// surface is not tinted). A material is no record value, so this stands in for keeping
// it on the mesh itself.
UnitTable<std::vector<eng::MaterialPtr>> g_untinted;

void write_alpha(const eng::MaterialPtr& material, float alpha) {
    if (auto* standard = dynamic_cast<eng::StandardMaterial*>(material.get()))
        standard->albedo_color.a = alpha;
    else if (auto* shader = dynamic_cast<eng::ShaderMaterial*>(material.get()))
        shader->set_shader_parameter(eng::shader_registry::ALPHA_PARAM, alpha);
}

void tint_surfaces(eng::MeshInstance3D& mesh, float alpha) {
    const int surfaces = mesh.mesh->surface_count();
    if (alpha >= RESTORE_ALPHA) {
        std::vector<eng::MaterialPtr>* kept = g_untinted.find(mesh.id());
        // No entry means the mesh was never tinted or is already restored, so its overrides stay
        // as they are.
        if (!kept) return;
        // Both bounds are needed, as the mesh may have another surface count now than when it was
        // tinted.
        for (int i = 0; i < surfaces && i < int(kept->size()); ++i)
            if ((*kept)[size_t(i)]) mesh.set_surface_override_material(i, (*kept)[size_t(i)]);
        g_untinted.erase(mesh.id());
        return;
    }
    std::vector<eng::MaterialPtr>& kept = g_untinted[mesh.id()];
    kept.resize(size_t(surfaces));
    for (int i = 0; i < surfaces; ++i) {
        // Only an empty slot takes a material; otherwise a second tint would keep the translucent
        // copy as the untinted one.
        if (!kept[size_t(i)]) {
            eng::MaterialPtr source = mesh.get_surface_override_material(i);
            if (!source) source = mesh.mesh->surface_material(i);
            if (!source) continue;
            kept[size_t(i)] = source;
            eng::MaterialPtr copy = source->duplicate();
            if (auto* standard = dynamic_cast<eng::StandardMaterial*>(copy.get()))
                standard->transparency = eng::StandardMaterial::Transparency::Alpha;
            mesh.set_surface_override_material(i, copy);
        }
        write_alpha(mesh.get_surface_override_material(i), alpha);
    }
}

}  // namespace

bool is_stealthed(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    return u && u->is_stealthed();
}

void apply_alpha(eng::Node* root, float alpha) {
    if (!root) return;
    std::vector<eng::Node*> stack{root};
    while (!stack.empty()) {
        eng::Node* n = stack.back();
        stack.pop_back();
        // A node without a mesh is passed over, since tint_surfaces reads the mesh unchecked; its
        // children are still visited.
        if (auto* mesh = dynamic_cast<eng::MeshInstance3D*>(n); mesh && mesh->mesh) tint_surfaces(*mesh, alpha);
        for (eng::Node* c : n->children()) stack.push_back(c);
    }
}

void reset() { g_untinted.clear(); }

}  // namespace game::stealth_util
