/*
 * Applies heals to units and picks whom an area heal reaches. heal_unit refuses, scales, blocks,
 * caps, writes and then shows, in that order, and returns the real gain so callers can tell
 * whether anything landed. _heal_area gathers the allies, may narrow them to one, and sends each
 * through heal_unit. The raw setters go around those steps and keep only the floor at 0 and the
 * display refresh.
 */
#include "game/combat/healing.h"

#include <algorithm>
#include <vector>

#include "engine/core/scratch_lists.h"
#include "game/base/combat_unit.h"
#include "game/base/floating_text.h"
#include "game/combat/control_effects.h"
#include "game/combat/element_system.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"

namespace game::skill_effects {

namespace {
/// The allies a healer's skill choice looks at every step, kept across calls.
eng::ScratchLists<eng::Node*> g_allies = kept_unit_lists();
}  // namespace

double heal_unit(eng::Node* unit, double amount, bool throttled, eng::Node* caster, std::string_view skill_id) {
    CombatUnit* u = combat_unit_of(unit);
    // Written as a negated comparison so that a NaN amount is refused too.
    if (!u || !(amount > 0.0)) return 0.0;
    if (is_dead(unit)) return 0.0;

    // Scaled before the cap: 50 with a light amplification of 0.2 becomes 60, yet a unit missing
    // 40 still gains 40.
    if (!skill_id.empty())
        amount *= element_system::heal_multiplier(caster, element_system::elements_of_skill(skill_id));

    // Comes before the cap, so the blocked text shows even on a unit at full hit points.
    if (is_forbid_heal(unit)) {
        blocked_heal_text(unit);
        return 0.0;
    }

    const double max_hp = u->_total_max_hp();
    // The inner floor protects a unit above its maximum: at 120 of 100 the missing amount is 0
    // rather than -20, so nothing is written.
    const double heal = std::min(amount, std::max(0.0, max_hp - u->hp()));
    if (!(heal > 0.0)) return 0.0;
    u->set_hp(u->hp() + heal);

    if (throttled)
        floating_text::regen(unit, "hp", heal);
    else
        u->_spawn_heal_text(heal);
    u->_update_hud();
    return heal;
}

bool heal_needed(const eng::Node* unit, double radius) {
    // Asked by every healer's skill choice each step: the list is kept across calls.
    auto allies = g_allies.lease();
    allies_in_radius(unit, radius, *allies);
    for (eng::Node* ally : *allies)
        if (_unit_hp(ally) < _max_hp_of(ally) - 0.01) return true;
    return false;
}

double heal_radius(const eng::Dict& entry) {
    if (entry.has("heal_radius")) return eng::num(entry, "heal_radius", 4.0);
    return eng::num(entry, "heal_area_radius", 4.0);
}

void _heal_area(eng::Node* caster, double radius, double magic_pct, double max_pct, bool only_lowest,
                std::string_view skill_id) {
    const std::vector<eng::Node*> allies = allies_in_radius(caster, radius);
    if (allies.empty()) return;
    std::vector<eng::Node*> targets = allies;
    if (only_lowest) {
        eng::Node* lowest = _lowest_hp_unit(allies);
        targets = lowest ? std::vector<eng::Node*>{lowest} : std::vector<eng::Node*>{};
    }

    _heal_ground_pulse(caster, radius);
    for (eng::Node* target : targets) {
        // Worked out per target because max_pct uses that target's own maximum: 0.1 gives 50 on a
        // maximum of 500 and 200 on 2000.
        const double healed = heal_unit(target, _heal_amount(caster, target, magic_pct, max_pct), false, caster, skill_id);
        // A group heal marks everyone it reached; a lowest-only heal only one it helped.
        if (healed > 0.0 || !only_lowest) _heal_beam(target);
    }
}

double _heal_amount(const eng::Node* caster, const eng::Node* target, double magic_pct, double max_pct) {
    double amount = 0.0;
    if (magic_pct > 0.0) amount += _stat(caster, "magic_attack") * magic_pct;
    if (max_pct > 0.0) amount += _max_hp_of(target) * max_pct;
    return amount;
}

void _set_unit_hp(eng::Node* unit, double value) {
    CombatUnit* u = combat_unit_of(unit);
    if (!u) return;
    u->set_hp(std::max(0.0, value));
    u->_update_hud();
}

void _set_unit_mana(eng::Node* unit, double value) {
    CombatUnit* u = combat_unit_of(unit);
    if (!u) return;
    u->set_mana(std::max(0.0, value));
    u->_update_hud();
}

}  // namespace game::skill_effects
