#pragma once
// Skills that move mana or life between units or end a unit outright, and the small mana
// and hit-point primitives they, the mana shield, the drain channel and the passive
// triggers share. Every write goes through `_set_unit_hp` / `_set_unit_mana` (floored at
// 0, not capped, the display refreshed); only `kill_unit` and `drain_hp` kill.

#include <string_view>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::skill_effects {

/// Kills the unit at once through its death routine: shields, the mana shield,
/// invincibility and the revive passive do not stop it.
/// @note Nothing for a missing or dead unit.
void kill_unit(eng::Node* unit);
/// Takes up to the amount of the unit's mana; returns what it took (0 for a missing or
/// dead unit or an amount of 0 or less).
double drain_mana(eng::Node* unit, double amount);
/// Gives up to the amount, at most what the unit misses; returns what it gave.
double restore_mana(eng::Node* unit, double amount);
/// Takes up to the amount of hit points past every reduction and shield; a drain that
/// leaves nothing kills. Returns what it took.
double drain_hp(eng::Node* unit, double amount);

/// Whether the caster may start the skill now as far as silence and percentage costs go:
/// not silenced, a mana-percentage skill with mana above 0, an hp-percentage skill with
/// more than 1 hit point. The flat cost and the cooldown are the caller's.
bool can_cast_now(const eng::Node* caster, std::string_view skill_id);

/// Mana passes from the caster to the ally (not itself) lowest in mana points: the
/// caster's mana × `mana_cost_percent` leaves it, × `mana_gift_percent` of that arrives.
/// @note Nobody to give to, or nothing to give: nothing is spent.
void _mana_gift(eng::Node* caster, const eng::Dict& entry);
/// Hit points pass from the caster to the ally lowest in share of health: its hit points
/// × `hp_cost_percent` leave it (it may stay alive at 0), × `transfusion_percent` heal.
void _transfusion(eng::Node* caster, const eng::Dict& entry);
/// Every other living unit within the radius takes the caster's hit points and mana times
/// their multipliers as physical and magic damage; then the caster dies.
void _self_destruct(eng::Node* caster, const eng::Dict& entry);
/// A share of the enemy in front's mana burns and is dealt to it as magic damage.
void _mana_burn(eng::Node* caster, const eng::Dict& entry);
/// A chance, rising as the enemy in front weakens, to kill it outright.
void _execute(eng::Node* caster, const eng::Dict& entry);
/// The kill chance of an execution at the hit-point share (0 to 1).
double execute_chance(const eng::Dict& entry, double hp_share);
/// A lightning strike: the attacker's magic attack × share as magic damage, then the stun.
/// Returns the hit points the target lost; nothing on a dead target.
double thunder_call(eng::Node* attacker, eng::Node* target, double magic_share, double stun);

}  // namespace game::skill_effects
