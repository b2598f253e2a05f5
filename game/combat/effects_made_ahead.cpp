#include "game/combat/effects_made_ahead.h"

#include <vector>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/core/text_reading.h"
#include "engine/core/var.h"
#include "game/combat/burn.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/poison.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_visuals.h"

namespace game::made_ahead {

namespace {

/// The statuses some body of the tree's scene can cause; they only ever grow in a scene.
class Causes : public eng::TreeService {
public:
    explicit Causes(eng::SceneTree&) {}
    eng::NodeId scene = 0;
    bool poison = false, burn = false;
};

bool in_scene(const eng::Node* body) {
    const eng::Node* scene = body->tree()->current_scene();
    return scene && scene->is_ancestor_of(body);
}

/// Records a fight's statuses get room for at once: a crowd of a few dozen units.
constexpr size_t STATUS_RECORDS = 32;

void keep_spheres(eng::Node* unit, const Causes& causes) {
    if (causes.poison) {
        poison::make_room(STATUS_RECORDS);
        poison::keep_sphere(unit);
    }
    if (causes.burn) {
        burn::make_room(STATUS_RECORDS);
        burn::keep_sphere(unit);
    }
}

}  // namespace

void for_body(eng::Node* body, const eng::Array& skills) {
    if (!body || !body->is_inside_tree() || !in_scene(body)) return;
    eng::SceneTree& tree = *body->tree();
    Causes& causes = tree.service<Causes>();
    if (causes.scene != tree.current_scene()->id()) {
        causes.scene = tree.current_scene()->id();
        causes.poison = causes.burn = false;
        // The geometry every status sphere and disc draws with, once a scene (the pool keeps
        // it for the run, so only the first scene makes it): a status that no skill read
        // here foretold then finds it made.
        skill_effects::make_status_meshes();
    }

    bool poisons = false;
    for (const eng::Var& id : skills) {
        if (!id.is_text()) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id.text_ref());
        if (eng::text_in_place(entry, "buff") == "taunt") skill_effects::_keep_taunt_pulse(body);
        if (eng::num(entry, "poison_chance", 0.0) > 0.0) poisons = true;
    }
    const bool burns =
        passive_skills::burn_config(body).chance > 0.0 || passive_skills::basic_burn(body).chance > 0.0;
    const bool new_cause = (poisons && !causes.poison) || (burns && !causes.burn);
    causes.poison = causes.poison || poisons;
    causes.burn = causes.burn || burns;
    if (!causes.poison && !causes.burn) return;
    if (!new_cause) {
        keep_spheres(body, causes);
        return;
    }
    // A cause new to the scene reaches every unit already in it.
    std::vector<eng::Node*> units;
    tree.get_nodes_in_group("target", units);
    for (eng::Node* unit : units)
        if (in_scene(unit)) keep_spheres(unit, causes);
    keep_spheres(body, causes);
}

}  // namespace game::made_ahead
