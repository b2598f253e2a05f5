#pragma once
// The damage intake the player, character and pet bodies share: their `take_damage`,
// `take_skill_damage`, `_poison_drain` and `_burn_drain` call these with themselves, and
// the kinds differ only through the intake hooks of CombatUnit. The order of a hit:
//   dead, invincible: nothing; stealth ends; element factor; unload; passive reductions;
//   defence and magic resistance (a skill hit costs at least 1); mana shield; the hit
//   counts (threat, pets); ordinary shield; hit points; revive or death; thorns.
// Buildings and the practice target keep their own short forms.

#include <string_view>

namespace eng {
class Node;
}

namespace game {
class CombatUnit;
}

namespace game::damage_intake {

/// A hit of one amount against defence; returns the hit points lost.
/// @note A damage amount of 0 or less costs nothing and adds no threat.
double take_damage(CombatUnit& unit, double amount, eng::Node* attacker, bool is_crit, std::string_view skill_id);
/// A skill hit: physical against defence, magic against magic resistance, at least 1
/// together before the shields; thorns reflect the physical and magic shares of what got
/// through. Returns the hit points lost.
double take_skill_damage(CombatUnit& unit, double phys, double magic, eng::Node* attacker, bool is_crit,
                         std::string_view skill_id);

/// What drained the hit points straight away.
enum class Drain { Poison, Burn };
/// Hit points lost to poison or burn: past invincibility, shields and defence, with no
/// threat, number or thorns. At 0 the unit dies (a character first tries its revive and
/// clears the status that drained it).
void drain(CombatUnit& unit, double amount, Drain kind);

/// Thorns of the defender strike back at the attacker: the physical and the magic share
/// times thorns times (1 − the attacker's thorns resistance, at most 0.95), each dealt
/// without an attacker so it is never reflected again.
/// @note Nothing for a missing attacker, the defender itself, a defender that is dead or
///       at 0 hit points, or thorns of 0 or less.
void reflect_thorns(CombatUnit& defender, eng::Node* attacker, double phys_share, double magic_share);

}  // namespace game::damage_intake
