/*
 * Moves mana and hit points between units, or ends a unit, on top of a few primitives that return
 * the amount really moved. The gift and the transfusion find their receiver before anything is
 * spent, and the cost shares are held to 0 to 1, so a caster gives no more than it has. The amount
 * that arrived or burned then decides the beam, the floating number or the damage.
 */
#include "game/combat/transfer_skills.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/random.h"
#include "game/base/combat_unit.h"
#include "game/combat/control_effects.h"
#include "game/combat/healing.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_fx.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"

namespace game::skill_effects {

namespace {

constexpr double EXECUTE_PULSE_RADIUS = 1.6;
constexpr double EXECUTE_FLASH_RADIUS = 1.2;
constexpr double MANA_BURN_FLASH_RADIUS = 1.0;

/// The entry's number held to [lo, hi]; the default when missing or not a number.
double share(const eng::Dict& entry, const char* key, double fallback, double lo, double hi) {
    const double v = eng::num(entry, key, fallback);
    // clamp would pass NaN through, so it is caught first; a share of 1.7 held to [0, 1] becomes
    // 1.
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

}  // namespace

void kill_unit(eng::Node* unit) {
    CombatUnit* u = combat_unit_of(unit);
    // The dead check keeps the death routine from running again for a unit that has already died.
    if (!u || is_dead(unit)) return;
    _set_unit_hp(unit, 0.0);
    u->_die();
}

double drain_mana(eng::Node* unit, double amount) {
    // Written as a negation so that NaN is refused too; a plain `amount <= 0.0` would let it pass.
    if (!combat_unit_of(unit) || is_dead(unit) || !(amount > 0.0)) return 0.0;
    const double now = _unit_mana(unit);
    const double taken = std::min(amount, now);
    if (!(taken > 0.0)) return 0.0;
    _set_unit_mana(unit, now - taken);
    return taken;
}

double restore_mana(eng::Node* unit, double amount) {
    if (!combat_unit_of(unit) || is_dead(unit) || !(amount > 0.0)) return 0.0;
    const double now = _unit_mana(unit);
    // Mana writes are not capped, so mana can stand above the maximum; max then makes the gap 0
    // rather than negative. At 90 of 100, a request for 25 gives 10.
    const double given = std::min(amount, std::max(0.0, _max_mana_of(unit) - now));
    if (!(given > 0.0)) return 0.0;
    _set_unit_mana(unit, now + given);
    return given;
}

double drain_hp(eng::Node* unit, double amount) {
    if (!combat_unit_of(unit) || is_dead(unit) || !(amount > 0.0)) return 0.0;
    const double now = _unit_hp(unit);
    const double taken = std::min(amount, now);
    if (!(taken > 0.0)) return 0.0;
    // The slack treats a tiny remainder as death: from 20 points, taking 19.99995 kills instead of
    // leaving 0.00005.
    if (taken >= now - 0.0001)
        kill_unit(unit);
    else
        _set_unit_hp(unit, now - taken);
    return taken;
}

bool can_cast_now(const eng::Node* caster, std::string_view skill_id) {
    if (!combat_unit_of(caster) || is_silenced(caster)) return false;
    const eng::Dict entry = skill_db::get_skill_entry(skill_id);
    if (entry.empty()) return false;
    // A skill with both percentage costs is judged by mana alone, since this branch returns. Any
    // mana above 0 will do, because the cost is a share of what is there.
    if (eng::num(entry, "mana_cost_percent", 0.0) > 0.0) return _unit_mana(caster) > 0.0;
    if (eng::num(entry, "hp_cost_percent", 0.0) > 0.0) return _unit_hp(caster) > 1.0;
    return true;
}

void _mana_gift(eng::Node* caster, const eng::Dict& entry) {
    const double part = share(entry, "mana_cost_percent", 1.0, 0.0, 1.0);
    const double arrival = share(entry, "mana_gift_percent", 0.8, 0.0, 5.0);
    const double radius = eng::num(entry, "mana_gift_radius", 4.0);

    const double given = _unit_mana(caster) * part;
    if (!(given > 0.0)) return;
    // Looked up before the drain, so the caster keeps its mana when no ally needs it.
    eng::Node* receiver = _lowest_mana_unit(_allies_missing_mana(caster, radius, true));
    if (!receiver) return;

    drain_mana(caster, given);
    // The receiver's gap caps the gift and the rest is lost: 50 given at 0.8 makes 40, but an ally
    // missing 30 gets 30.
    const double arrived = restore_mana(receiver, given * arrival);
    if (arrived > 0.0) {
        _mana_float(receiver, arrived);
        _transfer_beam(caster, receiver, false);
    }
}

void _transfusion(eng::Node* caster, const eng::Dict& entry) {
    const double part = share(entry, "hp_cost_percent", 0.5, 0.0, 1.0);
    const double arrival = share(entry, "transfusion_percent", 0.8, 0.0, 5.0);
    const double radius = eng::num(entry, "transfusion_radius", 4.0);

    const double now = _unit_hp(caster);
    const double given = now * part;
    if (!(given > 0.0)) return;
    eng::Node* receiver = _lowest_hp_unit(_allies_missing_hp(caster, radius, true));
    if (!receiver) return;

    // A direct write: a caster that gives everything stays alive at 0.
    _set_unit_hp(caster, now - given);
    _hp_cost_float(caster, given);
    if (heal_unit(receiver, given * arrival) > 0.0) _transfer_beam(caster, receiver, true);
}

void _self_destruct(eng::Node* caster, const eng::Dict& entry) {
    const double radius = eng::num(entry, "self_destruct_radius", 8.0);
    const double hp_mult = eng::num(entry, "self_destruct_hp_percent", 5.0);
    const double mana_mult = eng::num(entry, "self_destruct_mana_percent", 5.0);
    // Both are read before the mana is set to 0 below, as the damage is built from them: 100 hit
    // points at a multiplier of 5 make 500 physical.
    const double hp = _unit_hp(caster);
    const double mana = _unit_mana(caster);

    const std::vector<eng::Node*> victims = units_in_radius(caster, radius);
    const double phys = std::max(0.0, hp * hp_mult);
    const double magic = std::max(0.0, mana * mana_mult);
    _blast_ring(caster, radius);
    _set_unit_mana(caster, 0.0);
    // Held as references, so a victim freed while an earlier one is struck reads as null and is
    // skipped.
    for (const eng::NodeRef<>& ref : std::vector<eng::NodeRef<>>(victims.begin(), victims.end())) {
        eng::Node* victim = ref.get();
        if (!victim || victim == caster || is_dead(victim)) continue;
        skill_fx::deal_damage(victim, phys, magic, caster, false);
    }
    // Last, so the blast is dealt before its source dies; if the caster is already dead by now,
    // this does nothing.
    kill_unit(caster);
}

void _mana_burn(eng::Node* caster, const eng::Dict& entry) {
    eng::Node* target = _enemy_target(caster, entry);
    if (!target) return;
    const double part = share(entry, "mana_burn_percent", 0.1, 0.0, 1.0);
    const double burned = drain_mana(target, _unit_mana(target) * part);
    _body_flash(target, MANA_BURN_FX_GROUP, _MANA_COLOR, MANA_BURN_FLASH_RADIUS);
    // The damage follows what was really drained: 200 mana at 0.1 burns 20 and deals 20 as magic.
    // A target without mana still flashes but is not hit.
    if (burned > 0.0) skill_fx::deal_damage(target, 0.0, burned, caster, false);
}

void _execute(eng::Node* caster, const eng::Dict& entry) {
    eng::Node* target = _enemy_target(caster, entry);
    const double max_hp = _max_hp_of(target);
    if (!target || !(max_hp > 0.0)) return;
    const double chance = execute_chance(entry, _unit_hp(target) / max_hp);
    // The chance is tested first, so a target too healthy to execute uses up no random number.
    if (!(chance > 0.0) || !(eng::random::randf() < chance)) return;
    _body_flash(target, EXECUTE_FX_GROUP, _EXECUTE_COLOR, EXECUTE_FLASH_RADIUS);
    _pulse(target, EXECUTE_PULSE_RADIUS, _EXECUTE_COLOR);
    kill_unit(target);
}

double execute_chance(const eng::Dict& entry, double hp_share) {
    const double hp_max = eng::num(entry, "execute_hp_max", 0.3);
    const double low_ratio = eng::num(entry, "execute_low_ratio", 0.15);
    const double floor_ratio = eng::num(entry, "execute_floor_ratio", 0.01);
    const double low_chance = eng::num(entry, "execute_low_chance", 0.01);
    const double max_chance = eng::num(entry, "execute_max_chance", 0.5);
    const double high_under = eng::num(entry, "execute_high_chance_under", 0.02);
    if (std::isnan(hp_share)) return 0.0;

    if (hp_share > hp_max) return 0.0;
    if (hp_share > low_ratio) return std::clamp(low_chance, 0.0, 1.0);
    if (hp_share <= floor_ratio) return std::clamp(max_chance, 0.0, 1.0);
    const double span = std::max(0.0001, low_ratio - floor_ratio);
    // From low_ratio down to floor_ratio the chance climbs in a straight line from high_under to
    // max_chance. With the defaults a share of 0.08 is halfway: 0.02 + 0.07 / 0.14 × 0.48 = 0.26.
    return std::clamp(high_under + (low_ratio - hp_share) / span * (max_chance - high_under), 0.0, 1.0);
}

double thunder_call(eng::Node* attacker, eng::Node* target, double magic_share, double stun) {
    if (is_dead(target)) return 0.0;
    const double magic = _stat(attacker, "magic_attack") * magic_share;
    _thunder_bolt(target);
    const double lost = skill_fx::deal_damage(target, 0.0, magic, attacker, false);
    // Not tied to `lost`: a strike that costs the target no hit points still stuns.
    if (stun > 0.0)
        if (CombatUnit* t = combat_unit_of(target)) t->apply_stun(stun);
    return lost;
}

}  // namespace game::skill_effects
