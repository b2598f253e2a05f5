/*
 * Starts, queries and ends timed control states, each of which is a named timer kept per unit. The
 * skill functions at the end pick targets and start timers, the queries read them back, and the
 * clear functions stop them together with their marks. Unload alone needs more than a timer, so
 * its two reduction shares sit in a table beside it, and whoever ends an unload must drop both.
 */
#include "game/combat/control_effects.h"

#include <algorithm>
#include <vector>

#include "game/base/combat_unit.h"
#include "game/base/unit_table.h"
#include "game/combat/burn.h"
#include "game/combat/poison.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/slows.h"
#include "game/combat/transfer_skills.h"

namespace game::skill_effects {

namespace {

struct UnloadShares {
    double phys = 0.0;
    double magic = 0.0;
};

// Keyed by node id and independent of the unload timer: an entry stays until it is dropped, so
// running out of time does not remove it by itself.
UnitTable<UnloadShares> g_unload;

bool timer_runs(const eng::Node* unit, std::string_view key) { return get_timer(unit, key) > 0.0; }

}  // namespace

bool has_mana_shield(const eng::Node* unit) { return timer_runs(unit, MANA_SHIELD_KEY); }
double mana_shield_left(const eng::Node* unit) { return get_timer(unit, MANA_SHIELD_KEY); }
bool is_unloading(const eng::Node* unit) { return timer_runs(unit, UNLOAD_KEY); }
bool is_silenced(const eng::Node* unit) { return timer_runs(unit, SILENCE_KEY); }
bool is_forbid_heal(const eng::Node* unit) { return timer_runs(unit, FORBID_HEAL_KEY); }
bool is_confused(const eng::Node* unit) { return timer_runs(unit, LOST_KEY); }

// Reads the stored share without looking at the timer. A caller that wants the reduction of a
// running unload asks is_unloading first, as the damage intake does.
double unload_phys_reduce(const eng::Node* unit) {
    const UnloadShares* s = unit ? g_unload.find(unit->id()) : nullptr;
    return s ? s->phys : 0.0;
}

double unload_magic_reduce(const eng::Node* unit) {
    const UnloadShares* s = unit ? g_unload.find(unit->id()) : nullptr;
    return s ? s->magic : 0.0;
}

// Must name the same states as clear_debuffs: one listed here but not removed there would leave a
// unit counted as debuffed after a cleanse. A node that is no combat unit has none.
bool has_debuff(const eng::Node* unit) {
    const CombatUnit* u = combat_unit_of(unit);
    if (!u) return false;
    return is_silenced(unit) || is_forbid_heal(unit) || is_confused(unit) || slow_left(unit) > 0.0 ||
           u->stun_timer() > 0.0 || poison::is_poisoned(unit) || burn::is_burning(unit) || _is_negative_mod(unit);
}

double absorb_by_mana(eng::Node* unit, double amount) {
    CombatUnit* u = combat_unit_of(unit);
    if (!u || !(amount > 0.0) || !has_mana_shield(unit)) return amount;
    const double mana = u->mana();
    if (!(mana > 0.0)) return amount;
    // Asks for no more than the pool holds and subtracts what was really paid: 80 damage against
    // 30 mana, all of it drained, leaves 50 for the ordinary shield and the hit points. When
    // nothing is paid the amount passes unchanged and no number appears.
    const double paid = drain_mana(unit, std::min(mana, amount));
    if (!(paid > 0.0)) return amount;
    u->_spawn_mana_absorb_text(paid);
    return amount - paid;
}

void clear_mana_shield(eng::Node* unit) { clear_timer(unit, MANA_SHIELD_KEY); }

// Stops the timer as well as the shares and icon, while _drop_unload_shares alone leaves the timer
// untouched.
void clear_unload(eng::Node* unit) {
    if (!unit) return;
    clear_timer(unit, UNLOAD_KEY);
    _drop_unload_shares(unit);
}

void apply_lost(eng::Node* unit, double duration) {
    if (!unit || !(duration > 0.0)) return;
    apply_timer(unit, LOST_KEY, duration);
    _lost_mark(unit);
}

void clear_lost(eng::Node* unit) {
    if (!unit) return;
    clear_timer(unit, LOST_KEY);
    _clear_lost_mark(unit);
}

glm::vec3 confused_dir(const eng::Node* unit, const glm::vec3& direction) {
    // Turns the heading by half a circle on the ground, so (1, 0, 2) becomes (-1, 0, -2); y is
    // kept, so vertical movement is not reversed.
    return is_confused(unit) ? glm::vec3(-direction.x, direction.y, -direction.z) : direction;
}

void clear_debuffs(eng::Node* unit) {
    CombatUnit* u = combat_unit_of(unit);
    if (!u) return;
    // The stun lives on the unit itself and not among the named timers, so its label has to be
    // refreshed by hand once the timer is zeroed.
    if (u->stun_timer() > 0.0) {
        u->set_stun_timer(0.0);
        u->_update_stun_label();
    }
    if (poison::is_poisoned(unit)) poison::clear(unit);
    if (burn::is_burning(unit)) burn::clear(unit);
    // Tested first because clear_stat_mod would otherwise take a helpful modifier away too.
    if (_is_negative_mod(unit)) clear_stat_mod(unit);
    clear_slow(unit);
    clear_timer(unit, SILENCE_KEY);
    clear_timer(unit, FORBID_HEAL_KEY);
    clear_lost(unit);
}

// ---- the control skills -------------------------------------------------------------------

void _mana_shield(eng::Node* caster, const eng::Dict& entry, double factor) {
    apply_timer(caster, MANA_SHIELD_KEY, _eff_dur(entry, "mana_shield_duration", 20.0, factor));
    _pulse(caster, MANA_SHIELD_PULSE_RADIUS, _MANA_COLOR);
}

void _unload(eng::Node* caster, const eng::Dict& entry, double factor) {
    if (!caster) return;
    apply_timer(caster, UNLOAD_KEY, _eff_dur(entry, "unload_duration", 15.0, factor));
    // Replaces both shares outright instead of merging them: a cast with 0.2 over a running 0.4
    // leaves 0.2, even when the older, longer time goes on. A key missing from the entry counts as
    // no reduction.
    g_unload[caster->id()] = UnloadShares{eng::num(entry, "unload_phys_reduce", 0.0),
                                          eng::num(entry, "unload_magic_reduce", 0.0)};
    _refresh_unload_visual(caster);
}

void _forbid_heal(eng::Node* caster, const eng::Dict& entry, double factor) {
    eng::Node* target = _enemy_target(caster, entry);
    if (!target) return;
    apply_timer(target, FORBID_HEAL_KEY, _eff_dur(entry, "forbid_heal_duration", 10.0, factor));
    _body_flash(target, FORBID_HEAL_FX_GROUP, _FORBID_HEAL_COLOR, 1.1);
}

void _forbid_heal_area(eng::Node* caster, const eng::Dict& entry, double factor) {
    const std::vector<eng::Node*> targets = skill_targets(caster, entry);
    _pulse(caster, eng::num(entry, "forbid_heal_radius", 4.0), _FORBID_HEAL_COLOR);
    const double duration = _eff_dur(entry, "forbid_heal_duration", 10.0, factor);
    for (eng::Node* target : targets) {
        apply_timer(target, FORBID_HEAL_KEY, duration);
        _body_flash(target, FORBID_HEAL_FX_GROUP, _FORBID_HEAL_COLOR, 1.1);
    }
}

void _cleanse(eng::Node* caster, const eng::Dict& entry) {
    std::vector<eng::Node*> targets = skill_targets(caster, entry);
    if (!eng::flag_true_only(entry, "cleanse_all")) {
        // Without the flag the list shrinks to a single ally. When nobody was listed the lowest is
        // null, the list becomes empty and the loop below does nothing.
        eng::Node* lowest = _lowest_hp_unit(targets);
        targets = lowest ? std::vector<eng::Node*>{lowest} : std::vector<eng::Node*>{};
    }
    for (eng::Node* ally : targets) {
        clear_debuffs(ally);
        _beam(ally, CLEANSE_FX_GROUP, _CLEANSE_COLOR);
    }
}

void _silence(eng::Node* caster, const eng::Dict& entry, double factor) {
    const std::vector<eng::Node*> targets = skill_targets(caster, entry);
    const double duration = _eff_dur(entry, "silence_duration", 5.0, factor);
    for (eng::Node* target : targets) {
        apply_timer(target, SILENCE_KEY, duration);
        _body_flash(target, SILENCE_FX_GROUP, _SILENCE_COLOR, 1.1);
    }
    // Drawn after the loop and regardless of its targets, so a cast that catches nobody still
    // shows its cone.
    _cone_fan(caster, entry, _SILENCE_COLOR);
}

void _lost(eng::Node* caster, const eng::Dict& entry, double factor) {
    const std::vector<eng::Node*> targets = skill_targets(caster, entry);
    const double duration = _eff_dur(entry, "lost_duration", 5.0, factor);
    for (eng::Node* target : targets) apply_lost(target, duration);
    _cone_fan(caster, entry, _LOST_COLOR);
}

// Touches the table and the icon but not the timer, which makes it fit for an unload that has
// already run out; clear_unload uses it for one ended early.
void _drop_unload_shares(eng::Node* unit) {
    if (!unit) return;
    g_unload.erase(unit->id());
    _clear_unload_visual(unit);
}

void _reset_control_effects() { g_unload.clear(); }

}  // namespace game::skill_effects
