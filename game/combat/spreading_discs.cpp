#include "game/combat/spreading_discs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "game/base/mesh_pool.h"
#include "game/combat/skill_visuals.h"

namespace game::spreading_discs {

namespace {

constexpr glm::vec3 START_SCALE{0.5f, 1.0f, 0.5f};

std::shared_ptr<eng::CylinderMesh> disc_mesh() { return mesh_pool::cylinder(1.0, 1.0, DISC_HEIGHT); }
/// Room for the discs a busy fight shows at once, so the list does not grow mid-fight.
constexpr size_t KEPT_AT_LEAST = 16;

struct Slot {
    eng::NodeRef<eng::MeshInstance3D> node;
    std::shared_ptr<eng::StandardMaterial> material;
    /// The name asked for: the node's own may carry a number when two show at once.
    std::string kind;
    std::string group;
    glm::vec3 to_scale{1.0f};
    float alpha = 1.0f;
    double elapsed = 0.0, spread = 0.0, fade = 0.0;
    bool active = false;
};

/// Steps every showing disc of the tree once a frame and keeps the parked ones.
class Keeper : public eng::TreeService {
public:
    explicit Keeper(eng::SceneTree&) { slots_.reserve(KEPT_AT_LEAST); }

    void frame_step(double delta) override {
        std::erase_if(slots_, [](const Slot& s) { return !s.node.get(); });
        for (Slot& s : slots_)
            if (s.active) advance(s, delta);
    }

    /// A parked disc of that name under `parent`; null when there is none.
    Slot* take(const eng::Node* parent, std::string_view name) {
        for (Slot& s : slots_) {
            eng::MeshInstance3D* n = s.node.get();
            if (!s.active && n && !n->is_queued_for_deletion() && n->parent() == parent && s.kind == name) return &s;
        }
        return nullptr;
    }
    Slot& add() { return slots_.emplace_back(); }

    const Slot* slot_of(const eng::Node* node) const {
        for (const Slot& s : slots_)
            if (s.node.get() == node) return &s;
        return nullptr;
    }

private:
    // The values a tween from the start values gives at this time: straight lines, the
    // scale over the spread and the alpha over the fade, each held at its end once reached.
    static void advance(Slot& s, double delta) {
        eng::MeshInstance3D* n = s.node.get();
        s.elapsed += delta;
        const double spread = s.spread <= 0.0 ? 1.0 : std::min(1.0, s.elapsed / s.spread);
        const double fade = s.fade <= 0.0 ? 1.0 : std::min(1.0, s.elapsed / s.fade);
        n->set_scale(START_SCALE + (s.to_scale - START_SCALE) * float(spread));
        s.material->albedo_color.a = s.alpha + (0.0f - s.alpha) * float(fade);
        if (spread >= 1.0 && fade >= 1.0) {
            s.active = false;
            n->hide();
            if (!s.group.empty()) n->remove_from_group(s.group);
        }
    }

    std::vector<Slot> slots_;
};

eng::Node* fx_parent_of(const eng::Node* unit) {
    eng::SceneTree* tree = unit->tree();
    eng::Node* scene = tree->current_scene();
    return scene ? scene : tree->root();
}

}  // namespace

eng::MeshInstance3D* show(eng::Node* unit, const Disc& d) {
    auto* at = dynamic_cast<eng::Node3D*>(unit);
    if (!at || !at->is_inside_tree() || at->is_queued_for_deletion()) return nullptr;
    Keeper& keeper = at->tree()->service<Keeper>();
    const glm::vec3 feet = at->global_position();
    const float end = float(std::max(0.0, std::isfinite(d.radius) ? d.radius : 0.0)) + 0.5f;

    eng::MeshInstance3D* disc = nullptr;
    Slot* slot = keeper.take(fx_parent_of(at), d.name);
    if (slot) {
        disc = slot->node.get();
        slot->material->albedo_color = d.colour;
        slot->material->emission = d.glow;
        slot->material->emission_energy = d.energy;
        if (!slot->group.empty()) disc->add_to_group(slot->group);
        disc->set_global_position(feet);
        disc->show();
    } else {
        auto material = skill_effects::_fx_material(d.colour, d.glow, d.energy, false);
        auto made = std::make_unique<eng::MeshInstance3D>(std::string(d.name));
        made->mesh = disc_mesh();
        made->material_override = material;
        made->cast_shadow = eng::ShadowCasting::Off;
        if (!d.group.empty()) made->add_to_group(std::string(d.group));
        disc = static_cast<eng::MeshInstance3D*>(skill_effects::_fx_attach(at, std::move(made), feet));
        if (!disc) return nullptr;
        slot = &keeper.add();
        slot->node = disc;
        slot->material = std::move(material);
        slot->kind = d.name;
        slot->group = d.group;
    }
    disc->set_scale(START_SCALE);
    slot->to_scale = glm::vec3(end, 1.0f, end);
    slot->alpha = d.colour.a;
    slot->elapsed = 0.0;
    slot->spread = d.spread_seconds;
    slot->fade = d.fade_seconds;
    slot->active = true;
    return disc;
}

bool parked(const eng::Node* node) {
    if (!node || !node->is_inside_tree()) return false;
    const Slot* slot = node->tree()->service<Keeper>().slot_of(node);
    return slot && !slot->active;
}

void make_mesh() { disc_mesh(); }

}  // namespace game::spreading_discs
