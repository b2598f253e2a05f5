#pragma once
// How fast a unit moves and attacks: every body asks here for its effective move speed
// when it moves and its total attack speed when it starts an attack, and the stats screens
// show the same two numbers. Both read the unit's slow: at most one timed pair of
// multipliers per unit, replaced whole by the next slow and counted down by the per-unit
// tick. Nothing is cached.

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

/// Replaces the unit's slow: the duration and both multipliers, each held to
/// [SLOW_MULT_MIN, 1.0], and shows the slow mark. A weaker or shorter slow replaces a
/// stronger one too.
/// @note Nothing for a missing unit or a duration of 0 or less.
void apply_slow(eng::Node* unit, double duration, double atk_mult, double move_mult);
/// Ends the unit's slow and takes its mark off (a cleanse).
void clear_slow(eng::Node* unit);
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
/// Counts the unit's slow down; at 0 it ends and its mark goes (the per-unit tick runs it).
void _tick_slows(eng::Node* unit, double delta);
/// Forgets every unit's slow (skill_effects::reset runs it).
void _reset_slows();

}  // namespace game::skill_effects
