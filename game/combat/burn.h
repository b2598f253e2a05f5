#pragma once
// Burn: a stacking damage-over-time status kept per unit (by node id), ticked by every
// living player, character and pet body once per physics frame right after poison. Each
// stack takes `dps` hit points a second straight away, past defence, shields and
// invincibility; the threat goes to whoever applied it, the number shows once per second
// of burning, and an orange sphere glows on the unit while it lasts. Every application
// restarts the time of all stacks and its values replace the earlier ones.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace eng {
class Node;
}

namespace game::burn {

constexpr double DEFAULT_DPS = 30.0;
constexpr double DEFAULT_DURATION = 5.0;
constexpr int64_t DEFAULT_MAX_STACKS = 3;
constexpr std::string_view BURN_VISUAL_NAME = "BurnVisual";
/// The shortest burn an application starts.
constexpr double MIN_DURATION = 0.1;

/// One more stack (up to the cap, at least 1; a lower cap lowers the stacks), the time
/// restarted at the duration, the dps and cap replaced, the source replaced (none clears
/// it), and the sphere when the unit has none.
/// @note Nothing for a missing or dead unit.
void apply(eng::Node* target, double dps = DEFAULT_DPS, double duration = DEFAULT_DURATION,
           int64_t max_stacks = DEFAULT_MAX_STACKS, eng::Node* source = nullptr);
/// After a skill hit that cost the target hit points: a fire skill of an attacker with a
/// `burn_chance` passive may set the target burning with that passive's values.
void on_fire_damage(eng::Node* attacker, eng::Node* target, std::string_view skill_id);
/// Gives the unit its sphere parked (hidden) when it has none, so its first stack makes nothing.
void keep_sphere(eng::Node* unit);
/// Room for the records of `units` units, made now, so a fight's first stacks make none.
void make_room(size_t units);
/// Advances the unit's burn by a physics frame; the frame that runs out still drains.
void tick(eng::Node* unit, double delta);
/// Ends the unit's burn: its record, its gathered number and its sphere.
void clear(eng::Node* unit);
/// Forgets every unit's burn (spheres stay on their bodies).
void clear_all();
int64_t stacks_of(const eng::Node* unit);
bool is_burning(const eng::Node* unit);
/// The burn's hit points per second per stack and seconds left (0 without a burn).
double dps_of(const eng::Node* unit);
double time_left(const eng::Node* unit);

}  // namespace game::burn
