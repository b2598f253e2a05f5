/*
 * Carries out the support skills on the caster's surroundings and answers what the invincible and
 * berserk timers grant. Each handler works out its amount or target first and leaves early when
 * there is nothing to apply, then changes the units and shows the visual. The lasting effects live
 * on the units as timers, shields, threat and stat modifiers; the only state kept here is a
 * reusable list for taunts.
 */
#include "game/combat/buff_skills.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scratch_lists.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"

namespace game::skill_effects {

namespace {
/// The enemies a taunt reaches, kept across taunts, with room for a crowd from the start.
eng::ScratchLists<eng::Node*> g_taunted = kept_unit_lists();
}  // namespace

void _taunt(eng::Node* caster, double radius, double pct) {
    const double amount = _max_hp_of(caster) * pct;
    // Shown before the amount is tested, so the cast stays visible even when it adds no threat.
    _taunt_pulse(caster, radius);
    // Written as a negation so that NaN is turned away along with zero and negative amounts.
    if (!(amount > 0.0)) return;
    const auto enemies = g_taunted.lease();
    enemies_in_radius(caster, radius, *enemies);
    for (eng::Node* enemy : *enemies)
        if (CombatUnit* u = combat_unit_of(enemy)) u->add_threat(caster, amount);
}

void _weaken(eng::Node* caster, double reach, double duration, double mult) {
    eng::Node* target = nearest_frontal_enemy(caster, reach);
    if (!target) return;
    apply_stat_mod(target, eng::Dict(), eng::Dict(), duration, mult);
    _weaken_mark(target);
}

void _ally_shield(eng::Node* caster, double radius, double magic_pct, double duration) {
    // A magic attack of 200 with magic_pct 0.5 gives each ally 100. The caster's stat sets the
    // size, not the ally's own.
    const double amount = _stat(caster, "magic_attack") * magic_pct;
    if (!(amount > 0.0)) return;
    for (eng::Node* ally : allies_in_radius(caster, radius)) {
        CombatUnit* u = combat_unit_of(ally);
        if (!u) continue;
        u->_apply_shield(amount);
        u->set_shield_timer(std::max(0.0, duration));
        _shield_flash(ally);
    }
}

void _blink(eng::Node* caster, double dist) {
    auto* body = dynamic_cast<eng::Node3D*>(caster);
    if (!(dist > 0.0) || !std::isfinite(dist) || !body) return;
    const CombatUnit* u = combat_unit_of(caster);
    const eng::Node3D* facing = u && u->facing_model() ? u->facing_model() : body;
    // The axis without the model's scale: only a facing tilted towards the vertical is too short.
    glm::vec3 dir = facing->global_transform().orthonormal_basis()[2];
    dir.y = 0.0f;
    const float len2 = dir.x * dir.x + dir.z * dir.z;
    // The axis has length 1, so this passes facings up to 45 degrees from level, where the squared
    // flat length is 0.5.
    if (len2 < 0.5f) return;
    // Stretches the flattened direction back to length 1. Without it, a model tilted by 45 degrees
    // would cover only about 7 of 10 units.
    dir /= std::sqrt(len2);

    const glm::vec3 start = body->global_position();
    const glm::vec3 end = skill_fx::clamp_displacement(caster, start + dir * float(dist));
    body->set_global_position(end);
    // The start was saved before the move, so one flash marks the place left and the other the
    // place reached.
    _blink_flash(caster, start);
    _blink_flash(caster, end);
}

void grant_invincible(eng::Node* unit, double duration) {
    if (!unit || !(duration > 0.0)) return;
    apply_timer(unit, INVINCIBLE_KEY, duration);
    _refresh_invincible_visual(unit);
}

double crit_chance_bonus(const eng::Node* unit) {
    // The bonus is stored as a timer value under its own key, so it counts only while the main
    // berserk timer runs.
    return get_timer(unit, BERSERK_KEY) > 0.0 ? get_timer(unit, BERSERK_CRIT_KEY) : 0.0;
}

double crit_damage_bonus(const eng::Node* unit) {
    return get_timer(unit, BERSERK_KEY) > 0.0 ? get_timer(unit, BERSERK_CRIT_DMG_KEY) : 0.0;
}

}  // namespace game::skill_effects
