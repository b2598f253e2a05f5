/*
 * Turns attack, defence and critical stats into the numbers a hit uses, without keeping any state.
 * Mitigation works on plain numbers, the critical helpers read the target's resistances through
 * its CombatUnit and feed resolve_crit, and register_external_threat hands the harm to the
 * target's own aggro intake.
 */
#include "game/combat/combat_rules.h"

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/random.h"

namespace game::combat_rules {

double mitigate_damage(double attack, double defense) {
    if (!(attack > 0.0)) return 0.0;
    if (std::isnan(defense)) defense = 0.0;
    defense = std::max(DEFENSE_FLOOR, defense);
    // A defence of 500 halves an attack of 100 to 50; one of -450 gives 1 + 450 / 50, ten times
    // the attack.
    const double left = attack * (1.0 - defense / (defense + DEFENSE_MITIGATE_K));
    // An endless defence gives no number at all; any positive hit still costs 1.
    return left >= 1.0 ? left : 1.0;
}

double crit_resist_of(const eng::Node* target) {
    const CombatUnit* u = combat_unit_of(target);
    return u ? std::max(0.0, u->get_crit_resist()) : 0.0;
}

double crit_reduce_of(const eng::Node* target) {
    const CombatUnit* u = combat_unit_of(target);
    return u ? std::max(0.0, u->get_crit_reduce()) : 0.0;
}

double effective_crit_chance(double chance, const eng::Node* target) {
    return std::max(0.0, chance - crit_resist_of(target));
}

double effective_crit_multiplier(double bonus, const eng::Node* target) {
    return 1.0 + std::max(0.0, bonus - crit_reduce_of(target));
}

CritRoll resolve_crit(double base, double chance, double bonus, const eng::Node* target) {
    const double roll = eng::random::randf();
    // Chance 0.3 against resistance 0.1 needs a roll below 0.2; the strict comparison keeps an
    // effective chance of 0 from ever winning.
    if (roll < effective_crit_chance(chance, target)) return {base * effective_crit_multiplier(bonus, target), true};
    return {base, false};
}

double calc_thorns_reflect(double thorns, double damage) { return std::max(0.0, damage) * std::max(0.0, thorns); }

void register_external_threat(eng::Node* source, eng::Node* target, double amount) {
    if (!(amount > 0.0) || !source || !target || source == target) return;
    if (CombatUnit* t = combat_unit_of(target)) t->register_aggro_from_source(source, amount);
}

}  // namespace game::combat_rules
