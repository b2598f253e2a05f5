/*
 * Carries a hit from its raw amount to lost hit points, revive or death for the bodies that share
 * this intake. The two entry points refuse or scale the hit and mitigate it, then both hand over
 * to finish_hit, which runs the shields, the hit point loss and the thorns. Drains from poison and
 * burn skip that path and go straight to the hit points. Nothing is stored here: state is read and
 * changed through the unit's hooks, so the order of the calls is the rule to preserve.
 */
#include "game/combat/damage_intake.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "game/base/combat_unit.h"
#include "game/combat/burn.h"
#include "game/combat/combat_rules.h"
#include "game/combat/control_effects.h"
#include "game/combat/element_system.h"
#include "game/combat/passive_skills.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/poison.h"
#include "game/combat/revive.h"
#include "game/combat/skill_effects.h"

namespace game::damage_intake {

namespace {

/// Shields take what they can of the mitigated amount, what remains comes off the hit
/// points, and the unit lives, revives or dies. `phys_part` and `magic_part` are the
/// mitigated parts, in whose proportion thorns reflect what got through.
double finish_hit(CombatUnit& unit, double amount, double phys_part, double magic_part, eng::Node* attacker,
                  bool is_crit, const std::string& element) {
    eng::Node* self = unit.unit_node();

    // Mana pays before the ordinary shield. Of 100 damage, 30 paid in mana leave 70, and a shield
    // taking 50 of those leaves 20 for the hit points; the threat counted is 70.
    const double threat_amount = skill_effects::absorb_by_mana(self, amount);
    // The hit counts before the ordinary shield, so one the shield swallows whole still does.
    unit._on_hit_counted(attacker, threat_amount);

    // Holds the shield's answer between 0 and the hit, so it can neither heal the unit nor absorb
    // more than arrived.
    const double absorbed = std::clamp(unit._absorb_by_shield(threat_amount), 0.0, std::max(0.0, threat_amount));
    if (absorbed >= 0.5) unit._spawn_shield_absorb_text(absorbed);
    const double remainder = threat_amount - absorbed;
    // A hit swallowed whole stops here: no hit point report, no thorns and no survival hook, but
    // the HUD is still refreshed.
    if (!(remainder > 0.0)) {
        unit._update_hud();
        return 0.0;
    }

    const double before = unit.hp();
    const double after = std::max(0.0, before - remainder);
    unit.set_hp(after);
    // The loss stops at what the unit had: 15 hit points against a remainder of 20 lose 15. The
    // report carries both figures.
    const double loss = before - after;
    unit._on_hp_lost(HitReport{attacker, remainder, loss, is_crit, element});

    const double parts = phys_part + magic_part;
    // Mitigated parts of 60 and 40 split a remainder of 20 into 12 and 8. With both parts at 0, as
    // in a skill hit raised to the minimum of 1, the remainder counts as physical.
    const double phys_share = parts > 0.0 ? remainder * (phys_part / parts) : remainder;
    const double magic_share = remainder - phys_share;
    if (unit.hp() <= 0.0) {
        // Held back by its twin: it lives at 0 and reflects nothing, but still feels the blow.
        if (unit._spared_at_zero_hp()) {
            unit._on_hit_survived(attacker);
            return loss;
        }
        // Thorns wait until the revive has succeeded, because reflect_thorns does nothing for a
        // defender at 0 hit points. A unit that dies reflects nothing.
        if (skill_effects::try_revive(self)) {
            reflect_thorns(unit, attacker, phys_share, magic_share);
            return loss;
        }
        unit._die();
        return loss;
    }
    reflect_thorns(unit, attacker, phys_share, magic_share);
    unit._on_hit_survived(attacker);
    return loss;
}

/// The first element of the hitting skill and the factor it puts on the hit.
double element_factor(CombatUnit& unit, eng::Node* attacker, std::string_view skill_id, std::string* first) {
    const std::vector<std::string> elements = element_system::elements_of_skill(skill_id);
    if (elements.empty()) return 1.0;
    *first = elements.front();
    return element_system::damage_multiplier(attacker, unit.unit_node(), elements);
}

}  // namespace

double take_damage(CombatUnit& unit, double amount, eng::Node* attacker, bool is_crit, std::string_view skill_id) {
    eng::Node* self = unit.unit_node();
    if (unit.is_dead()) return 0.0;
    // Noted ahead of the invincibility test, so even a refused hit tells the unit who struck.
    // Stealth ends only after that test, so a refused hit leaves it standing.
    if (attacker) unit._note_attacker(attacker);
    if (skill_effects::is_invincible(self)) return 0.0;
    if (unit.is_stealthed()) unit._end_stealth_by_hit();

    std::string element;
    amount *= element_factor(unit, attacker, skill_id, &element);
    // The reductions multiply: 200 with an element factor of 1.5 is 300, an unload share of 0.3
    // leaves 210, a passive of 0.1 leaves 189, and a defence of 500 halves that to 94.5.
    if (skill_effects::is_unloading(self)) amount *= 1.0 - skill_effects::unload_phys_reduce(self);
    amount *= 1.0 - passive_skills::passive_dmg_reduce_phys(self);
    amount = combat_rules::mitigate_damage(amount, unit._total_defense());

    return finish_hit(unit, amount, amount, 0.0, attacker, is_crit, element);
}

double take_skill_damage(CombatUnit& unit, double phys, double magic, eng::Node* attacker, bool is_crit,
                         std::string_view skill_id) {
    eng::Node* self = unit.unit_node();
    if (unit.is_dead()) return 0.0;
    if (attacker) unit._note_attacker(attacker);
    if (skill_effects::is_invincible(self)) return 0.0;
    // Comes before the stealth test, so a purely magical hit on an immune unit is dropped without
    // revealing it. A mixed hit goes on with its physical part.
    if (unit._tests_magic_immunity() && passive_skills::is_magic_immune(self)) {
        magic = 0.0;
        if (!(phys > 0.0)) return 0.0;
    }
    if (unit.is_stealthed()) unit._end_stealth_by_hit();

    std::string element;
    const double factor = element_factor(unit, attacker, skill_id, &element);
    phys *= factor;
    magic *= factor;
    if (skill_effects::is_unloading(self)) {
        phys *= 1.0 - skill_effects::unload_phys_reduce(self);
        magic *= 1.0 - skill_effects::unload_magic_reduce(self);
    }
    phys *= 1.0 - passive_skills::passive_dmg_reduce_phys(self);
    magic *= 1.0 - passive_skills::passive_dmg_reduce_magic(self);
    // Each part is mitigated by itself, so two tiny positive parts cost at least 1 each, 2
    // together, while a part of 0 adds nothing.
    const double p = combat_rules::mitigate_damage(phys, unit._total_defense());
    const double m = combat_rules::mitigate_damage(magic, unit._total_magic_resist());
    // A skill hit that is not refused costs at least 1, even with both parts at 0.
    const double amount = std::max(1.0, p + m);

    return finish_hit(unit, amount, p, m, attacker, is_crit, element);
}

void drain(CombatUnit& unit, double amount, Drain kind) {
    if (unit.is_dead() || !(amount > 0.0)) return;
    unit.set_hp(std::max(0.0, unit.hp() - amount));
    unit._update_hud();
    if (unit.hp() > 0.0) return;

    eng::Node* self = unit.unit_node();
    if (unit._spared_at_zero_hp()) return;
    // The hook is asked first, so a unit whose kind does not revive from drains never starts the
    // attempt. A spared or revived unit returns before the clearing below and keeps its status as
    // far as this function goes.
    if (unit._drain_tries_revive() && skill_effects::try_revive(self)) return;
    if (kind == Drain::Poison)
        poison::clear(self);
    else
        burn::clear(self);
    // The status that killed the unit is already cleared when the death hook runs.
    unit._die();
}

void reflect_thorns(CombatUnit& defender, eng::Node* attacker, double phys_share, double magic_share) {
    eng::Node* self = defender.unit_node();
    CombatUnit* target = combat_unit_of(attacker);
    if (!target || attacker == self) return;
    if (defender.is_dead() || defender.hp() <= 0.0) return;
    const double thorns = defender._total_stat("thorns");
    if (!(thorns > 0.0)) return;

    const double resist = std::clamp(target->_total_stat("thorns_resist"), 0.0, combat_rules::THORNS_RESIST_MAX);
    const double factor = 1.0 - resist;
    // Thorns of 0.2 on a share of 100 give 20, and a resistance of 0.5 halves that to 10, before
    // the attacker's own intake treats it as a hit.
    const double phys = combat_rules::calc_thorns_reflect(thorns, phys_share) * factor;
    if (phys > 0.0) {
        // The reflected hit names no attacker, so the threat has to be reported separately. That
        // missing name also ends the chain: the attacker's own thorns find nobody to strike.
        combat_rules::register_external_threat(self, attacker, phys);
        target->take_damage(phys);
    }
    const double magic = combat_rules::calc_thorns_reflect(thorns, magic_share) * factor;
    if (magic > 0.0) {
        combat_rules::register_external_threat(self, attacker, magic);
        target->take_skill_damage(0.0, magic);
    }
}

}  // namespace game::damage_intake
