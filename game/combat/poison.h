#pragma once
// Poison: stacks kept per unit (by node id) that eat 1 % of the unit's current hit points
// per stack each second, straight away past defence, shields and invincibility, and slow
// its movement. Every living player, character and pet body ticks it once per physics
// frame before burn. Every poison lasts the same 10 s (each application restarts it) and
// holds at most 3 stacks, whoever applied it; the threat goes to the latest source, the
// number shows once per second, and a green sphere shows on the unit while it lasts.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng {
class Node;
}

namespace game::poison {

constexpr double DURATION = 10.0;
constexpr int64_t MAX_STACKS = 3;
/// Move speed (m/s) taken off per stack.
constexpr double SPEED_PER_STACK = 0.3;
/// Share of the current hit points drained per second per stack.
constexpr double DRAIN_PCT_PER_STACK = 0.01;
constexpr std::string_view POISON_VISUAL_NAME = "PoisonVisual";

/// After physical damage that cost the target hit points: the attacker's poison passives
/// may poison it (one roll, none at chance 0).
/// @note Nothing for a missing target, the attacker itself, phys of 0 or less, or an
///       immune target.
void on_physical_damage(eng::Node* attacker, eng::Node* target, double phys);
/// One more stack (at most MAX_STACKS), the time restarted, the source replaced (none
/// clears it), and the sphere when the unit has none.
/// @note Nothing for a missing or poison-immune unit; death is not asked.
void apply(eng::Node* target, eng::Node* source = nullptr);
/// Gives the unit its sphere parked (hidden) when it has none, so its first stack makes nothing.
void keep_sphere(eng::Node* unit);
/// Room for the records of `units` units, made now, so a fight's first stacks make none.
void make_room(size_t units);
/// Advances the unit's poison by a physics frame.
void tick(eng::Node* unit, double delta);
/// Ends the unit's poison: its record, its gathered number and its sphere.
void clear(eng::Node* unit);
int64_t stacks_of(const eng::Node* unit);
bool is_poisoned(const eng::Node* unit);
/// Seconds left of the unit's poison, 0 without one.
double time_left(const eng::Node* unit);
/// Movement taken off the unit's speed: SPEED_PER_STACK × stacks.
double speed_slow(const eng::Node* unit);
/// Forgets every unit's poison (tests, a new game).
void reset();

}  // namespace game::poison
