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
#include "game/combat/fx_placing.h"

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
    /// The disc while it waits out of the tree.
    std::unique_ptr<eng::MeshInstance3D> parked;
    /// Done, to leave the scene at the end of the frame.
    bool leaving = false;
    glm::vec3 to_scale{1.0f};
    float alpha = 1.0f;
    double elapsed = 0.0, spread = 0.0, fade = 0.0;
    bool active = false;
};

/// Steps every showing disc of the tree once a frame and keeps the parked ones.
class Keeper : public eng::TreeService {
public:
    explicit Keeper(eng::SceneTree& tree) : tree_(tree) { slots_.reserve(KEPT_AT_LEAST); }

    void frame_step(double delta) override {
        std::erase_if(slots_, [](const Slot& s) { return !s.node.get(); });
        for (Slot& s : slots_)
            if (s.active && advance(s, delta)) queue_park();
    }

    /// A parked disc of that name; null when there is none.
    Slot* take(std::string_view name) {
        for (Slot& s : slots_)
            if (s.parked && s.kind == name) return &s;
        return nullptr;
    }
    Slot& add() { return slots_.emplace_back(); }
    /// How many discs of that name the tree keeps, showing or not.
    int count(std::string_view name) const {
        int n = 0;
        for (const Slot& s : slots_) n += s.node.get() && s.kind == name;
        return n;
    }
    /// Sends a disc made only to be kept out of the scene at the end of the frame.
    void park_soon(Slot& s) {
        s.leaving = true;
        queue_park();
    }

    const Slot* slot_of(const eng::Node* node) const {
        for (const Slot& s : slots_)
            if (s.node.get() == node) return &s;
        return nullptr;
    }

private:
    // The values a tween from the start values gives at this time: straight lines, the
    // scale over the spread and the alpha over the fade, each held at its end once reached.
    // True when the disc is done.
    static bool advance(Slot& s, double delta) {
        eng::MeshInstance3D* n = s.node.get();
        s.elapsed += delta;
        const double spread = s.spread <= 0.0 ? 1.0 : std::min(1.0, s.elapsed / s.spread);
        const double fade = s.fade <= 0.0 ? 1.0 : std::min(1.0, s.elapsed / s.fade);
        n->set_scale(START_SCALE + (s.to_scale - START_SCALE) * float(spread));
        s.material->albedo_color.a = s.alpha + (0.0f - s.alpha) * float(fade);
        if (spread < 1.0 || fade < 1.0) return false;
        s.active = false;
        s.leaving = true;
        n->hide();
        if (!s.group.empty()) n->remove_from_group(s.group);
        return true;
    }

    void queue_park() {
        if (park_queued_) return;
        park_queued_ = true;
        tree_.call_deferred([this] { park(); });
    }

    // Where a disc made afresh each time was freed: after the frame's deferred calls.
    void park() {
        park_queued_ = false;
        for (Slot& s : slots_) {
            if (!s.leaving) continue;
            s.leaving = false;
            eng::MeshInstance3D* n = s.node.get();
            eng::Node* parent = n ? n->parent() : nullptr;
            if (!parent || n->is_queued_for_deletion()) continue;  // it goes with its scene
            s.parked.reset(static_cast<eng::MeshInstance3D*>(parent->remove_child(n).release()));
        }
    }

    eng::SceneTree& tree_;
    std::vector<Slot> slots_;
    bool park_queued_ = false;
};

/// A new disc's node and slot, showing and in its group.
Slot* make(Keeper& keeper, eng::Node3D* at, const Disc& d, glm::vec3 feet) {
    auto material = skill_effects::_fx_material(d.colour, d.glow, d.energy, false);
    auto made = std::make_unique<eng::MeshInstance3D>(std::string(d.name));
    made->mesh = disc_mesh();
    made->material_override = material;
    made->cast_shadow = eng::ShadowCasting::Off;
    if (!d.group.empty()) made->add_to_group(std::string(d.group));
    auto* disc = static_cast<eng::MeshInstance3D*>(skill_effects::_fx_attach(at, std::move(made), feet));
    if (!disc) return nullptr;
    Slot* slot = &keeper.add();
    slot->node = disc;
    slot->material = std::move(material);
    slot->kind = d.name;
    slot->group = d.group;
    return slot;
}

}  // namespace

void keep_one(eng::Node* unit, const Disc& d) {
    auto* at = dynamic_cast<eng::Node3D*>(unit);
    if (!at || !at->is_inside_tree() || at->is_queued_for_deletion()) return;
    Keeper& keeper = at->tree()->service<Keeper>();
    if (keeper.count(d.name) > 0) return;
    Slot* slot = make(keeper, at, d, at->global_position());
    if (!slot) return;
    // In the scene for the rest of the frame, hidden, and out of its group again, so the
    // tree's list of the group is there when it shows; then it waits out of the scene.
    eng::MeshInstance3D* disc = slot->node.get();
    disc->hide();
    if (!slot->group.empty()) disc->remove_from_group(slot->group);
    keeper.park_soon(*slot);
}

eng::MeshInstance3D* show(eng::Node* unit, const Disc& d) {
    auto* at = dynamic_cast<eng::Node3D*>(unit);
    if (!at || !at->is_inside_tree() || at->is_queued_for_deletion()) return nullptr;
    Keeper& keeper = at->tree()->service<Keeper>();
    const glm::vec3 feet = at->global_position();
    const float end = float(std::max(0.0, std::isfinite(d.radius) ? d.radius : 0.0)) + 0.5f;

    eng::MeshInstance3D* disc = nullptr;
    Slot* slot = keeper.take(d.name);
    if (slot) {
        std::unique_ptr<eng::MeshInstance3D> back = std::move(slot->parked);
        slot->material->albedo_color = d.colour;
        slot->material->emission = d.glow;
        slot->material->emission_energy = d.energy;
        if (!slot->group.empty()) back->add_to_group(slot->group);
        back->show();
        back->set_name(slot->kind);  // numbered afresh by the siblings it joins, as a new node
        // Joins the scene as a new disc would, last among its children.
        disc = static_cast<eng::MeshInstance3D*>(skill_effects::_fx_attach(at, std::move(back), feet));
        if (!disc) return nullptr;
    } else {
        slot = make(keeper, at, d, feet);
        if (!slot) return nullptr;
        disc = slot->node.get();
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

int kept(const eng::SceneTree& tree, std::string_view name) {
    const Keeper* keeper = tree.find_service<Keeper>();
    return keeper ? keeper->count(name) : 0;
}

bool parked(const eng::SceneTree& tree, const eng::Node* node) {
    if (!node) return false;
    const Keeper* keeper = tree.find_service<Keeper>();
    const Slot* slot = keeper ? keeper->slot_of(node) : nullptr;
    return slot && !slot->active;
}

void make_mesh() { disc_mesh(); }

}  // namespace game::spreading_discs
