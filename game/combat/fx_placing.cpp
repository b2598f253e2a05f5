/*
 * Finds the parent for a visual, places the visual in the world and builds its glowing material.
 * _fx_attach relies on fx_parent, and the scene tree owns the node afterwards, so the returned
 * pointer is only borrowed.
 */
#include "game/combat/fx_placing.h"

#include "engine/core/scene_tree.h"
#include "engine/render/material.h"
#include "engine/scene/node3d.h"

namespace game::skill_effects {

eng::Node* fx_parent(const eng::Node* anchor) {
    eng::SceneTree* tree = anchor ? anchor->tree() : nullptr;
    if (!tree) return nullptr;
    eng::Node* scene = tree->current_scene();
    return scene ? scene : tree->root();
}

eng::Node3D* _fx_attach(const eng::Node* anchor, std::unique_ptr<eng::Node3D> node, glm::vec3 position) {
    eng::Node* parent = fx_parent(anchor);
    if (!parent || !node) return nullptr;
    node->set_position(position);  // right for a scene at the origin, before anything reads it
    eng::Node3D* added = parent->add_child(std::move(node));
    // Set again once parented, because the first call was relative to the parent: under a scene
    // moved to (5, 0, 0) the node would otherwise stand 5 units off.
    added->set_global_position(position);
    return added;
}

std::shared_ptr<eng::StandardMaterial> _fx_material(glm::vec4 colour, glm::vec3 glow, float energy, bool double_sided) {
    auto m = std::make_shared<eng::StandardMaterial>();
    m->albedo_color = colour;
    m->unshaded = true;
    m->transparency = eng::StandardMaterial::Transparency::Alpha;
    m->emission_enabled = true;
    m->emission = glow;
    m->emission_energy = energy;
    m->receive_shadows = false;
    if (double_sided) m->cull_mode = eng::StandardMaterial::Cull::Disabled;
    return m;
}

}  // namespace game::skill_effects
