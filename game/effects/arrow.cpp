#include "game/effects/arrow.h"

#include <algorithm>

#include "engine/physics/collision_shape_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "game/base/combat_unit.h"
#include "game/base/mesh_pool.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/poison.h"
#include "game/combat/skill_fx.h"
#include "game/npc/stealth_util.h"

namespace game {

namespace {

constexpr glm::vec4 SHAFT_COLOR{0.62f, 0.45f, 0.26f, 1.0f};
constexpr glm::vec3 SHAFT_SIZE{0.04f, 0.04f, 0.6f};

}  // namespace

Arrow::Arrow(const eng::Dict&) : eng::Area3D("Arrow") {}

void Arrow::_ready() {
    set_collision_layer(0);
    set_collision_mask(HIT_MASK);
    make_child<eng::CollisionShape3D>(eng::Shape::box(TRIGGER_SIZE), "Trigger");

    auto* shaft = make_child<eng::MeshInstance3D>("Shaft");
    shaft->mesh = mesh_pool::box(SHAFT_SIZE.x, SHAFT_SIZE.y, SHAFT_SIZE.z);
    shaft->material_override = eng::StandardMaterial::colored(SHAFT_COLOR);
    shaft->cast_shadow = eng::ShadowCasting::Off;

    body_entered.connect([this](eng::CollisionObject3D* body) { _on_body_entered(body); }, this);
}

void Arrow::shoot(const glm::vec3& dir, double dmg, double max_dist, eng::Node* shooter) {
    const float length = glm::length(dir);
    dir_ = length > 1e-6f ? dir / length : glm::vec3(0.0f, 0.0f, 1.0f);
    dmg_ = dmg;
    max_dist_ = max_dist;
    shooter_ = eng::NodeRef<>(shooter);
    // Its long axis (local z) along the flight.
    set_basis(eng::basis_looking_at(-dir_));
    flying_ = true;
}

void Arrow::_physics_process(double delta) {
    if (!flying_ || spent_) return;
    const double step = SPEED * delta;
    set_global_position(global_position() + dir_ * float(step));
    travelled_ += step;
    if (travelled_ >= max_dist_) {
        spent_ = true;
        queue_free();
    }
}

void Arrow::_on_body_entered(eng::CollisionObject3D* body) {
    if (spent_ || !body) return;
    eng::Node* shooter = shooter_.get();
    if (stealth_util::is_stealthed(body)) return;
    if (!skill_fx::is_enemy_of(shooter, body)) return;
    CombatUnit* target = combat_unit_of(body);
    if (!target) {
        spent_ = true;
        queue_free();
        return;
    }
    if (std::find(hit_.begin(), hit_.end(), body->id()) != hit_.end()) return;
    hit_.push_back(body->id());

    CombatUnit* attacker = combat_unit_of(shooter);
    CritRoll roll{dmg_, false};
    if (attacker) roll = attacker->roll_crit_damage(dmg_, body);
    const passive_skills::ProcRoll proc = passive_skills::roll_proc(shooter, body);
    const double out = roll.dmg * proc.mult;
    const double lost = target->take_damage(out, shooter, roll.crit);
    skill_fx::notify_pet_assist(shooter, body);
    if (lost > 0.0) poison::on_physical_damage(shooter, body, lost);
    passive_skills::on_basic_hit(shooter, body);

    // Without a bow set that pierces, the first hit is the last.
    spent_ = true;
    queue_free();
}

}  // namespace game
