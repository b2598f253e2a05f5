/*
 * Flies a hit box straight along a flat direction and strikes what it enters, until its range or a
 * stopping body ends it. `_ready` builds the shape and the look and listens for contacts; until
 * `shoot` has set the flight, the arrow neither moves nor hits. `end` marks it spent at once, and
 * both the physics step and the contact handler check that mark first.
 */
#include "game/effects/arrow.h"

#include <algorithm>

#include <glm/gtc/constants.hpp>

#include "engine/physics/collision_shape_3d.h"
#include "engine/render/mesh_instance.h"
#include "game/base/combat_unit.h"
#include "game/base/mesh_pool.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/poison.h"
#include "game/combat/skill_fx.h"
#include "game/effects/bow_effects.h"
#include "game/effects/effect_visuals.h"
#include "game/effects/skill_effect_object.h"
#include "game/combat/stealth_util.h"

namespace game {

namespace {

constexpr glm::vec4 SHAFT_COLOR{0.55f, 0.4f, 0.25f, 1.0f};
constexpr float SHAFT_RADIUS = 0.02f, SHAFT_LENGTH = 0.6f;
constexpr glm::vec4 TIP_COLOR{0.05f, 0.05f, 0.05f, 1.0f};
// The shaft reaches 0.3 ahead of the centre and the tip, 0.1 long around 0.35, spans 0.3 to 0.4,
// so the two meet.
constexpr float TIP_RADIUS = 0.05f, TIP_LENGTH = 0.1f, TIP_AHEAD = 0.35f;

}  // namespace

Arrow::Arrow(const eng::Dict&) : eng::Area3D("Arrow") { add_to_group(SkillEffectObject::GROUP); }

void Arrow::_ready() {
    set_collision_layer(0);
    set_collision_mask(HIT_MASK);
    auto* shape = make_child<eng::CollisionShape3D>(eng::Shape::box(HIT_BOX), "HitShape");
    shape->set_position({0.0f, skill_fx::hit_y_offset(), 0.0f});

    // The look lies along the flight axis (+z): cylinders stand on y, so they are laid down.
    auto* shaft = effect_visuals::add_mesh(this, "Shaft", mesh_pool::cylinder(SHAFT_RADIUS, SHAFT_RADIUS, SHAFT_LENGTH),
                                           effect_visuals::solid_material(SHAFT_COLOR));
    shaft->set_rotation({glm::half_pi<float>(), 0.0f, 0.0f});
    auto* tip = effect_visuals::add_mesh(this, "Tip", mesh_pool::cylinder(0.0, TIP_RADIUS, TIP_LENGTH),
                                         effect_visuals::solid_material(TIP_COLOR), {0.0f, 0.0f, TIP_AHEAD});
    tip->set_rotation({glm::half_pi<float>(), 0.0f, 0.0f});

    body_entered.connect([this](eng::CollisionObject3D* body) { _on_body_entered(body); }, this);
}

void Arrow::shoot(const glm::vec3& dir, double dmg, double max_dist, eng::Node* shooter) {
    dir_ = effect_shot::flat_dir(dir);
    dmg_ = dmg;
    max_dist_ = max_dist;
    shooter_ = eng::NodeRef<>(shooter);
    // Looking at something turns -z towards it, so the negated direction lays +z, where the tip
    // is, along the flight.
    set_basis(eng::basis_looking_at(-dir_));
    flying_ = true;
    bow_effects::on_arrow_fired(shooter);
}

void Arrow::_physics_process(double delta) {
    if (!flying_ || spent_) return;
    const double step = speed * delta;
    set_global_position(global_position() + dir_ * float(step));
    travelled_ += step;
    // Checked after the move, so the arrow may overshoot by part of a step: at 22 m/s and 60 steps
    // a second, a range of 10 ends on step 28, at about 10.27.
    if (travelled_ >= max_dist_) end();
}

void Arrow::end() {
    if (spent_) return;
    // Set before queue_free, which acts later: a contact still arriving this frame then finds a
    // spent arrow.
    spent_ = true;
    set_physics_process(false);
    queue_free();
}

void Arrow::_on_body_entered(eng::CollisionObject3D* body) {
    if (spent_ || !flying_ || !body) return;
    // Null once the shooter is gone; the enemy rule and the proc roll are then skipped, and the
    // arrow can still strike.
    eng::Node* from = shooter_.get();
    CombatUnit* target = combat_unit_of(body);

    if (stealth_util::is_stealthed(body)) return;
    // The enemy rule alone: a corpse that still stands in the way takes the arrow.
    if (from && !skill_fx::is_enemy_of(from, body)) return;
    if (!target) {
        end();
        return;
    }
    // A piercing arrow flies on, so a body it leaves and enters again must not be struck twice.
    if (std::find(hit_.begin(), hit_.end(), body->id()) != hit_.end()) return;
    hit_.push_back(body->id());

    double damage = dmg_;
    bool crit = false;
    if (CombatUnit* attacker = combat_unit_of(from)) {
        const CritRoll roll = attacker->roll_crit_damage(dmg_, body);
        damage = roll.dmg;
        crit = roll.crit;
    }
    if (from) {
        const passive_skills::ProcRoll proc = passive_skills::roll_proc(from, body);
        // The proc multiplies the damage after the critical roll, so the two stack: 25 raised to
        // 50 by a critical hit, then × 1.5, makes 75.
        if (proc.proc) damage *= proc.mult;
    }
    const double lost = target->take_damage(damage, from, crit);
    skill_fx::notify_pet_assist(from, body);
    poison::on_physical_damage(from, body, lost);
    passive_skills::on_basic_hit(from, body);
    bow_effects::on_arrow_hit(from, body);

    if (bow_effects::has_pierce(from)) {
        bow_effects::pierce_extra_damage(from, body);
        return;
    }
    end();
}

}  // namespace game
