// The character body in a fight: its basic attack, the hooks the shared damage intake
// calls on it, its shield and thorns, the stagger of a hit, its critical roll and
// resistances, stuns, the hit points poison and burn drain, and its own stealth.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/combat/combat_rules.h"
#include "game/combat/healing.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/poison.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_effects.h"
#include "game/combat/slows.h"
#include "game/items/item_db.h"
#include "game/npc/npc.h"
#include "game/npc/unit_push.h"

namespace game {

namespace {

constexpr glm::vec4 SHIELD_COLOR{0.537f, 0.949f, 1.0f, 0.16f};
constexpr float SHIELD_EDGE_ALPHA = 0.75f;
constexpr float SHIELD_RIM_POWER = 2.5f;
// Sizes for a body of scale 1: _refresh_shield_visual multiplies each by model_scale times
// scale_multiplier.
constexpr double SHIELD_SPHERE_RADIUS = 0.75, SHIELD_SPHERE_HEIGHT = 1.0, SHIELD_SPHERE_Y = 0.4;

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

// ---- damage entries ------------------------------------------------------------------------

void Npc::_on_hit_counted(eng::Node* attacker, double amount) {
    // Runs whether or not the hit cost hit points, as far as this hook can tell: it gets an amount
    // and tests nothing about it. Only a hit from the body's own _player starts a reaction here.
    _register_hit_by(attacker, amount);
    if (attacker && attacker == _player.get()) _enter_reaction(attacker);
    _update_name_color();
}

void Npc::_on_hp_lost(const HitReport& hit) {
    _update_hp_label();
    _spawn_damage_text(hit.loss, hit.is_crit, hit.element);
    _update_name_color();
}

void Npc::_on_hit_survived(eng::Node* attacker) {
    _apply_hit_react(attacker);
    // The cooldown keeps a quick run of hits from opening a new bubble each time. It is set only
    // when a line is really shown.
    if (_bubble_hit_cd <= 0.0 && !bubble_hit.empty()) {
        _show_bubble_random(bubble_hit);
        _bubble_hit_cd = BUBBLE_HIT_CD;
    }
}

void Npc::apply_stun(double seconds) {
    if (is_dead()) return;
    // Stuns never add up, and a shorter one never cuts a longer one short.
    _stun_timer = std::max(_stun_timer, seconds);
}

CritRoll Npc::roll_crit_damage(double base, eng::Node* target) {
    // A negative crit total counts as no chance, while crit_damage is a bonus on top of the base
    // multiplier and is passed on unclamped.
    return combat_rules::resolve_crit(base, std::max(0.0, _total_stat("crit")),
                                      combat_rules::BASE_CRIT_DAMAGE + _total_stat("crit_damage"), target);
}

double Npc::get_crit_resist() const { return std::max(0.0, _total_stat("crit_resist")); }
double Npc::get_crit_reduce() const { return std::max(0.0, _total_stat("crit_reduce")); }
double Npc::get_thorns_resist() const {
    return std::clamp(_total_stat("thorns_resist"), 0.0, combat_rules::THORNS_RESIST_MAX);
}

void Npc::clear_skill_cooldowns(std::string_view keep) {
    // Set ready in place: each skill keeps its entry, so its next cast copies no id.
    for (const auto& [id, left] : _skill_cooldowns)
        if (!id.is_text() || id.text_ref() != keep) *_skill_cooldowns.find(id) = 0.0;
}

// ---- basic attack ------------------------------------------------------------------------------

double Npc::_melee_reach() const { return _attack_range + _total_stat("melee_range"); }

double Npc::_move_speed_now() const { return skill_effects::effective_move_speed(this); }

void Npc::_begin_attack_action() {
    _attacking = true;
    _atk_lock_timer = 0.0;
}

// One basic blow, with its cost paid first: stealth ends and the cooldown starts before anything
// is known to be hit, so a blow that finds its target out of reach still uses up the attack. The
// damage then goes to exactly one receiver: the given building when there is no target, a building
// in the way, or the target itself.
void Npc::_do_attack(eng::Node* blocker_override) {
    _break_stealth();
    // Attack speed divides the wait: a cooldown of 1.0 at a total speed of 1.25 gives 0.8 seconds.
    _cooldown = attack_cooldown / skill_effects::total_attack_speed(this);
    _begin_attack_action();

    // The hand that strikes: a main weapon first, then anything held, right before left.
    const bool right_main = item_db::is_main_weapon(_equip_right_stats);
    const bool left_main = item_db::is_main_weapon(_equip_left_stats);
    const bool right_any = !eng::text(_equip_right_stats, "type").empty();
    const bool left_any = !eng::text(_equip_left_stats, "type").empty();
    // The left hand strikes in two cases: it alone holds a main weapon, or it holds something and
    // the right hand is empty. With both hands empty the right one strikes, and the weapon entry
    // has no type.
    const bool use_left = !right_main && (left_main || (!right_any && left_any));
    // Whole names, so a blow builds no text.
    const std::string_view melee_anim = use_left ? "attack-melee-left" : "attack-melee-right";
    const std::string_view shoot_anim = use_left ? "holding-left-shoot" : "holding-right-shoot";
    const eng::Dict& weapon = use_left ? _equip_left_stats : _equip_right_stats;

    double dmg = _final_attack();
    eng::Node* target = _target.get();
    // A building already on its way out is dropped here, so neither branch below strikes it. With
    // a target present, _blocking_build then looks for another one.
    if (blocker_override && blocker_override->is_queued_for_deletion()) blocker_override = nullptr;
    CombatUnit* building = combat_unit_of(blocker_override);
    // Without a target the building takes the plain attack value: no critical roll, no proc, no
    // lifesteal.
    if (!target && building) {
        _play(melee_anim);
        building->take_damage(dmg, this, false);
        return;
    }

    const CritRoll crit = roll_crit_damage(dmg, target);
    dmg = crit.dmg;
    // A heavier blow of a proc passive (its stun lands at once).
    dmg *= passive_skills::roll_proc(this, target).mult;
    const double range_bonus = _total_stat("melee_range");

    // The weapon's type is read in place (a blow copies no name).
    const eng::Var* type = weapon.find_text("type");
    const std::string anim = type && type->is_text() ? item_db::get_equip_anim(type->text_ref())
                                                     : item_db::get_equip_anim(eng::text(weapon, "type"));
    _play(anim == "shoot" ? shoot_anim : melee_anim);

    CombatUnit* victim = combat_unit_of(target);
    if (!victim) return;
    // The huge gap lets a building count at whatever distance it stands on the line to the target,
    // since a wall in between stops the blow however far off it is.
    eng::Node* blocker = blocker_override ? blocker_override : _blocking_build(target, 1e30);
    if (CombatUnit* wall = combat_unit_of(blocker)) {
        // The wall takes the blow in the target's place, so the reach test, poison, on-hit
        // passives and lifesteal below are all skipped.
        wall->take_damage(dmg, this, crit.crit);
        return;
    }
    // The target may have moved since the attack was decided, so reach is tested again with 0.5 to
    // spare: a range of 1.5 without bonus still lands at a gap of 2.0.
    if (unit_push::reach_gap(this, target) > _attack_range + range_bonus + 0.5) return;

    const double taken = victim->take_damage(dmg, this, crit.crit);
    // Poison is gated by the damage that got through but is handed the full blow, whereas
    // on_basic_hit runs even when nothing got through.
    if (taken > 0.0) poison::on_physical_damage(this, target, dmg);
    passive_skills::on_basic_hit(this, target);
    const double lifesteal = _total_stat("lifesteal");
    // Heals from the damage really taken, not from the blow: 40 taken at 0.1 lifesteal gives 4.
    // The death test keeps a body that died during the calls above from being healed.
    if (lifesteal > 0.0 && taken > 0.0 && !is_dead()) {
        skill_effects::heal_unit(this, taken * lifesteal);
        _update_hp_label();
    }
}

// ---- shield ---------------------------------------------------------------------------------------

double Npc::_absorb_by_shield(double amount) {
    if (_shield <= 0.0 || !(amount > 0.0)) return 0.0;
    const double absorbed = std::min(_shield, amount);
    _shield -= absorbed;
    _update_hp_label();
    if (_shield <= 0.0) _clear_shield();
    return absorbed;
}

void Npc::_apply_shield(double amount) {
    if (!(amount > 0.0)) return;
    // Shields never stack: the larger one stays, the last one given sets the fade.
    _shield_max = amount;
    // With 80 left, a new shield of 50 leaves _shield at 80 and _shield_max at 50. The current
    // value can thus exceed the maximum, which is why the fade ratio is clamped.
    _shield = std::max(_shield, amount);
    _refresh_shield_visual();
    _update_hp_label();
}

void Npc::_clear_shield() {
    _shield = 0.0;
    _shield_max = 0.0;
    _shield_timer = 0.0;
    if (eng::MeshInstance3D* sphere = _shield_visual.get()) sphere->queue_free();
    // The sphere is freed later, so the reference is dropped at once. The next shield then builds
    // a new sphere instead of reusing one about to vanish.
    _shield_visual.reset();
    _update_hp_label();
}

void Npc::_refresh_shield_visual() {
    const double mult = model_scale * scale_multiplier;
    eng::MeshInstance3D* sphere = _shield_visual.get();
    // The sphere is built once and reused until _clear_shield, so its size comes from the scale at
    // that moment.
    if (!sphere) {
        sphere = make_child<eng::MeshInstance3D>("ShieldVisual");
        sphere->mesh = std::make_shared<eng::SphereMesh>(float(SHIELD_SPHERE_RADIUS * mult), float(SHIELD_SPHERE_HEIGHT * mult),
                                                         48, 24);
        auto material = std::make_shared<eng::ShaderMaterial>(std::string(combat_rules::SHIELD_SHADER_PATH));
        material->set_shader_parameter("shield_color", SHIELD_COLOR);
        material->set_shader_parameter("edge_alpha", SHIELD_EDGE_ALPHA);
        material->set_shader_parameter("rim_power", SHIELD_RIM_POWER);
        sphere->material_override = material;
        sphere->cast_shadow = eng::ShadowCasting::Off;
        sphere->set_position({0.0f, float(SHIELD_SPHERE_Y * mult), 0.0f});
        _shield_visual = sphere;
    }
    sphere->show();
    const double ratio = _shield_max > 0.0 ? std::clamp(_shield / _shield_max, 0.0, 1.0) : 0.0;
    // The fade never falls below 0.35, so a nearly spent shield stays visible: half a shield gives
    // 0.35 + 0.65 * 0.5 = 0.675.
    if (auto* material = dynamic_cast<eng::ShaderMaterial*>(sphere->material_override.get()))
        material->set_shader_parameter("fade_ratio", float(0.35 + 0.65 * ratio));
}

// ---- stagger --------------------------------------------------------------------------------------

glm::vec3 Npc::_hit_react_dir(const eng::Node* attacker) const {
    if (const auto* a = dynamic_cast<const eng::Node3D*>(attacker)) {
        const glm::vec3 away = flat(global_position() - a->global_position());
        // Too close to the attacker there is no usable direction, and normalizing a zero vector
        // would give NaN. The model's flat Z axis is used instead, then a fixed one.
        if (glm::dot(away, away) >= 0.00001f) return glm::normalize(away);
    }
    glm::vec3 facing(0.0f, 0.0f, 1.0f);
    if (const eng::Node3D* model = _model.get()) facing = flat(model->global_basis()[2]);
    return glm::dot(facing, facing) > 1e-8f ? glm::normalize(facing) : glm::vec3(0.0f, 0.0f, 1.0f);
}

void Npc::_apply_hit_react(eng::Node* attacker) {
    // The push replaces the one before it, so quick hits restart the stagger and never add up to a
    // longer throw.
    _knockback_vel = _hit_react_dir(attacker) * float(KNOCKBACK_SPEED);
    _hit_timer = HIT_RECOVER_TIME;
}

// ---- stealth ---------------------------------------------------------------------------------------

void Npc::_apply_stealth(double seconds) {
    if (!(seconds > 0.0)) return;
    // As with stuns, the longer time wins: 2 seconds on top of 5 left keeps 5.
    _stealth_timer = std::max(_stealth_timer, seconds);
    hide();
}

void Npc::_break_stealth() {
    // The test matters: without it every blow would call show() and reset the flank timer on a
    // body that is not in stealth.
    if (_stealth_timer > 0.0) _end_stealth();
}

void Npc::_end_stealth() {
    _stealth_timer = 0.0;
    _flank_timer = 0.0;
    show();
}

void Npc::_tick_stealth(double delta) {
    if (_stealth_timer <= 0.0) return;
    _stealth_timer = std::max(0.0, _stealth_timer - delta);
    if (_stealth_timer <= 0.0) _end_stealth();
}

glm::vec3 Npc::_forward_of(const eng::Node* unit) const {
    const CombatUnit* u = combat_unit_of(unit);
    if (!u) return {0.0f, 0.0f, 1.0f};
    const double yaw = u->facing_yaw();
    // Yaw 0 looks along -Z, and a quarter turn (pi/2) looks along -X. What is no combat unit
    // counts as facing +Z.
    return {float(-std::sin(yaw)), 0.0f, float(-std::cos(yaw))};
}

// The longer of the melee and skill reach, shared by _stealth_back_point and _at_stealth_spot so
// that the place walked to and the place accepted use the same distance.
double Npc::_stealth_strike_dist() { return std::max(_melee_reach(), _skill_engage_range()); }

glm::vec3 Npc::_stealth_back_point(const eng::Node* unit) {
    const auto* t = dynamic_cast<const eng::Node3D*>(unit);
    if (!t) return global_position();
    glm::vec3 fwd = flat(_forward_of(unit));
    fwd = glm::dot(fwd, fwd) < 0.0001f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::normalize(fwd);
    // Behind means against the facing: a target at the origin with yaw 0 gets a point on the +Z
    // side, at the target's own height.
    return t->global_position() - fwd * float(_stealth_strike_dist() * STEALTH_BACK_SPOT);
}

std::string Npc::_stealth_skill_id() const {
    for (const eng::Var& id : _skill_repo) {
        const eng::Dict entry = id.is_text() ? skill_db::get_skill_entry(id.text_ref()) : skill_db::get_skill_entry(id.as_text());
        // The first skill in list order with this buff wins, and an empty id means the body has
        // none.
        if (const eng::Var* buff = entry.find_text("buff"); buff && buff->is_text() && buff->text_ref() == "stealth")
            return id.as_text();
    }
    return {};
}

bool Npc::_pending_stealth_setup() const {
    if (is_stealthed()) return false;
    const std::string id = _stealth_skill_id();
    if (id.empty()) return false;
    // A skill without a cooldown entry counts as ready, and mana equal to the cost is enough.
    if (eng::num(_skill_cooldowns, id, 0.0) > 0.0) return false;
    return _mana >= eng::num(skill_db::get_skill_entry(id), "mana_cost", 0.0);
}

bool Npc::_at_stealth_spot(const eng::Node* unit) {
    const auto* t = dynamic_cast<const eng::Node3D*>(unit);
    if (!t) return false;
    if (_flat_dist(unit) > _stealth_strike_dist()) return false;
    const glm::vec3 fwd = flat(_forward_of(unit));
    // A unit without a flat facing has no back, so being within reach is enough.
    if (glm::dot(fwd, fwd) < 0.0001f) return true;
    const glm::vec3 offset = flat(global_position() - t->global_position());
    // Standing on the very same spot gives no side to judge, so it does not count as behind.
    if (glm::dot(offset, offset) < 0.0001f) return false;
    // The whole rear half counts, but not the exact side, where the product is 0. With the target
    // at the origin facing -Z, a body at (1, 0, 2) gives about -0.89 and is behind it.
    return glm::dot(glm::normalize(offset), glm::normalize(fwd)) < 0.0f;
}

}  // namespace game
