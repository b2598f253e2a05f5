#pragma once
// How fast a unit moves and attacks: every body asks here for its effective move speed
// when it moves and its total attack speed when it starts an attack. The slow status
// these read arrives with the control skills; until then no unit is slowed.

namespace eng {
class Node;
}

namespace game::skill_effects {

/// The lowest multiplier a slow can set (a slow takes at most 95 %).
constexpr double SLOW_MULT_MIN = 0.05;
/// The highest effective move speed of any unit.
constexpr double MOVE_SPEED_CAP = 12.0;
/// The lowest total attack speed: an attack is never slower than five base intervals.
constexpr double ATTACK_SPEED_FLOOR = 0.2;

/// The attack-speed / movement multipliers of the unit's slow, 1.0 without one.
double attack_speed_mult(const eng::Node* unit);
double move_speed_mult(const eng::Node* unit);
/// Seconds left of the unit's slow, 0 without one.
double slow_left(const eng::Node* unit);
/// (move_speed + "speed" stat − poison's slow) × the slow's multiplier, floored at 0 and
/// capped at MOVE_SPEED_CAP last; 0 for a missing unit or one that is no combat unit.
double effective_move_speed(const eng::Node* unit);
/// (1 + "attack_speed" stat) × the slow's attack multiplier, at least ATTACK_SPEED_FLOOR.
double total_attack_speed(const eng::Node* unit);
/// Counts the unit's slow down (the per-unit tick runs it).
void _tick_slows(eng::Node* unit, double delta);

}  // namespace game::skill_effects
