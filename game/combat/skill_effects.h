#pragma once
// The timed state skills leave on units, kept here per unit (by node id) so any combat
// unit can carry it without fields of its own: named timers with two value slots, one
// stat modifier at a time, the emergency heal with its pause, and hit-point regeneration
// in whole points. Every player, character and pet body calls `tick` and then
// `tick_hp_regen` once per frame.
//
// A missing unit has no state: queries answer 0 (stat factors 1.0), changes do nothing.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::skill_effects {

/// The timer of invincibility; the berserk timer; the berserk bonuses' value slots.
constexpr std::string_view INVINCIBLE_KEY = "invincible";
constexpr std::string_view BERSERK_KEY = "berserk";
constexpr std::string_view BERSERK_CRIT_KEY = "berserk_crit";
constexpr std::string_view BERSERK_CRIT_DMG_KEY = "berserk_crit_dmg";

// ---- named timers -------------------------------------------------------------------

/// Seconds left under the key (for a value slot, its value); 0 when absent.
double get_timer(const eng::Node* unit, std::string_view key);
/// Starts or extends a countdown: the larger of what is left and the duration.
/// @note A duration of 0 or less starts nothing.
void apply_timer(eng::Node* unit, std::string_view key, double duration);
/// Removes the key; the emptied record goes at the next tick.
void clear_timer(eng::Node* unit, std::string_view key);
/// Writes a countdown directly, replacing what was left (the berserk and invincible casts).
/// @note A value of 0 or less ends at the next tick.
void _set_timer(eng::Node* unit, std::string_view key, double seconds);
/// Writes a value slot (a key ending in "_crit" or "_crit_dmg"): the tick leaves it
/// alone, and it lasts as long as the unit's timer record.
void set_value_slot(eng::Node* unit, std::string_view key, double value);
/// Whether the key holds a value rather than a countdown.
bool is_value_slot(std::string_view key);
/// Whether the unit's invincibility runs.
bool is_invincible(const eng::Node* unit);

// ---- the stat modifier ----------------------------------------------------------------

/// Replaces the unit's stat modifier whole (a unit carries one at a time): per-stat
/// factors and additions (copied), a factor on every stat, for the duration (at least 0).
/// @note A modifier of duration 0 counts in every stat total until the next tick.
void apply_stat_mod(eng::Node* unit, const eng::Dict& mul, const eng::Dict& add, double duration,
                    double all = 1.0);
/// The factor the unit's stat total applies to the key: the modifier's factor for the
/// key, times its factor on every stat, times the passive factor (passive_skills).
double stat_mult(const eng::Node* unit, std::string_view key);
/// The amount the unit's stat total adds for the key.
double stat_add(const eng::Node* unit, std::string_view key);
/// Seconds left of the stat modifier, 0 when none.
double stat_mod_left(const eng::Node* unit);
/// Whether the modifier is a debuff: its factor on every stat is below 1, or something
/// goes down and nothing goes up. A mixed modifier is not.
bool _is_negative_mod(const eng::Node* unit);
/// Removes the unit's stat modifier (a cleanse of a negative one).
void clear_stat_mod(eng::Node* unit);

// ---- the per-frame tick -----------------------------------------------------------------

/// Advances the stat modifier, the emergency heal, the slow and the revive pause, then
/// every countdown. Expiry of "invincible" takes off the bubble, of "lost" the lost
/// mark, of "unload" both shares and the icon; an ended modifier takes off the weakening
/// mark. A record left with value slots only goes, the slots with it.
void tick(eng::Node* unit, double delta);

// ---- the emergency heal -----------------------------------------------------------------

struct EmergencyConfig {
    double threshold = 0.0;  ///< share of the maximum below which it fires
    double heal = 0.0;       ///< share of the maximum it heals
    double cd = 0.0;         ///< seconds of pause after a heal
};
/// The first passive of the unit's whole skill repository with `emergency_threshold`
/// above 0 (the player's loadout does not matter); none when there is no such passive.
std::optional<EmergencyConfig> emergency_config(const eng::Node* unit);
/// Seconds left of the emergency pause.
double emergency_cooldown_left(const eng::Node* unit);

// ---- regeneration -------------------------------------------------------------------------

/// Heals whole hit points as the unit's regeneration gathers them; their numbers are
/// merged to one a second. A unit at full health keeps no fraction.
void tick_hp_regen(eng::Node* unit, double delta);

/// Counts every cooldown of the table down by `delta` and drops those that run out (a value
/// that is no number counts as 0); the rest keep their order. Makes nothing while none runs out.
void count_down(eng::Dict& cooldowns, double delta);
/// Counts every cooldown of the table down by `delta`, stopping at 0 (a value that is no
/// number becomes 0): entries stay, so a table holding one per skill makes nothing.
void count_down_kept(eng::Dict& cooldowns, double delta);

// ---- rules of entries -----------------------------------------------------------------------

/// Whether the entry deals damage, heals, shields or drains (any of its eight output
/// keys above 0).
bool _skill_has_output(const eng::Dict& entry);
/// The entry's value for the key (or the default) times the factor.
double _eff_dur(const eng::Dict& entry, std::string_view key, double fallback, double factor);

/// Forgets every unit's timers, modifiers, pauses and fractions (tests, a new game).
void reset();

}  // namespace game::skill_effects
