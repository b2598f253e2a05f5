#pragma once
// The arithmetic every hit shares: how defence and magic resistance mitigate damage, how
// a critical hit is rolled against the target's critical resistance and reduction, how
// much thorns reflect, and how a unit hurt without a named attacker still learns whom to
// hate. Stateless; the units apply these rules in their own damage intake (damage_intake)
// and critical rolls.

#include <string_view>

#include "game/base/combat_unit.h"

namespace eng {
class Node;
}

namespace game::combat_rules {

/// Critical chance every player body has before stats.
constexpr double BASE_CRIT_CHANCE = 0.0;
/// Critical damage bonus every player and character body has before stats (a plain
/// critical hit deals 1.5 times the damage).
constexpr double BASE_CRIT_DAMAGE = 0.5;
/// Upper limit of a unit's thorns resistance.
constexpr double THORNS_RESIST_MAX = 0.95;
/// The defence (or magic resistance) at which damage is halved.
constexpr double DEFENSE_MITIGATE_K = 500.0;
/// A defence below this is read as this: a hit grows at most tenfold, however far a
/// defence falls below zero, and the divisor of the mitigation never reaches zero.
constexpr double DEFENSE_FLOOR = -450.0;
/// The shader of every shield bubble.
constexpr std::string_view SHIELD_SHADER_PATH = "scripts/shield_effect";

/// Damage left after defence: 0 for an attack of 0 or less, else
/// attack × (1 − defense ÷ (defense + 500)), but at least 1.
/// @note A negative defence raises the damage, down to DEFENSE_FLOOR.
double mitigate_damage(double attack, double defense);
/// The target's critical resistance / reduction, at least 0; 0 for a missing target or
/// one that is no combat unit.
double crit_resist_of(const eng::Node* target);
double crit_reduce_of(const eng::Node* target);
/// max(0, chance − the target's critical resistance).
double effective_crit_chance(double chance, const eng::Node* target = nullptr);
/// 1 + max(0, bonus − the target's critical reduction): a critical hit never deals less
/// than a plain one.
double effective_crit_multiplier(double bonus, const eng::Node* target = nullptr);
/// One roll of the game-wide generator (exactly one, also at chance 0): below the
/// effective chance the damage is multiplied and the roll is critical.
CritRoll resolve_crit(double base, double chance, double bonus, const eng::Node* target = nullptr);
/// max(0, damage) × max(0, thorns): what thorns reflect before the attacker's resistance.
double calc_thorns_reflect(double thorns, double damage);
/// Tells the target that the source did it that amount of harm, so a character turns on
/// the unit behind thorns, burn or poison.
/// @note Nothing for a missing unit, a unit hurting itself or an amount of 0 or less.
void register_external_threat(eng::Node* source, eng::Node* target, double amount);

}  // namespace game::combat_rules
