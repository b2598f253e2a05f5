#pragma once
// The timed control states a unit carries besides stat modifiers and slows: mana
// shield, unload, silence, forbid heal and lost (confusion), all named timers of
// skill_effects, and the notion of a debuff that a cleanse removes. The damage intake,
// the heal paths, casting and movement consult them; the control skills start them.
// Starting a state keeps the longer of what is left and the new duration.

#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::skill_effects {

constexpr std::string_view MANA_SHIELD_KEY = "mana_shield";
constexpr std::string_view UNLOAD_KEY = "unload";
constexpr std::string_view SILENCE_KEY = "silence";
constexpr std::string_view FORBID_HEAL_KEY = "forbid_heal";
constexpr std::string_view LOST_KEY = "lost";

/// Radius of the pulse a mana shield cast shows around its caster.
constexpr double MANA_SHIELD_PULSE_RADIUS = 1.4;

/// Each state is active exactly while its timer runs.
bool has_mana_shield(const eng::Node* unit);
double mana_shield_left(const eng::Node* unit);
bool is_unloading(const eng::Node* unit);
bool is_silenced(const eng::Node* unit);
bool is_forbid_heal(const eng::Node* unit);
bool is_confused(const eng::Node* unit);
/// The stored unload shares, 0.0 when none.
double unload_phys_reduce(const eng::Node* unit);
double unload_magic_reduce(const eng::Node* unit);
/// Whether the unit carries anything a cleanse removes: silence, forbid heal, lost, a
/// slow, a stun, poison, burn or a negative stat modifier.
bool has_debuff(const eng::Node* unit);

/// The damage left after the mana shield has paid what it can, one mana per point.
/// @note An empty pool does not end the shield: hits pass until mana comes back.
double absorb_by_mana(eng::Node* unit, double amount);
/// Ends the mana shield.
void clear_mana_shield(eng::Node* unit);
/// Ends the unload: its timer, both shares, and the unit's unload icon.
void clear_unload(eng::Node* unit);
/// Starts or lengthens the lost state and puts the turning mark over the unit.
void apply_lost(eng::Node* unit, double duration);
/// Ends the lost state and takes its mark off.
void clear_lost(eng::Node* unit);
/// While the unit is lost, the direction with x and z negated; else unchanged.
glm::vec3 confused_dir(const eng::Node* unit, const glm::vec3& direction);
/// Removes every debuff: stun, poison, burn, a negative stat modifier (and its mark), the
/// slow (and its mark), silence, forbid heal and lost. A positive or mixed modifier stays.
void clear_debuffs(eng::Node* unit);

// ---- the control skills (the dispatcher's kinds; `factor` is its duration factor) ------
/// The caster's mana shield for `mana_shield_duration` and a mana pulse around it.
void _mana_shield(eng::Node* caster, const eng::Dict& entry, double factor);
/// The caster's unload for `unload_duration`; its shares are stored on every cast, even
/// one that does not lengthen the running unload; the icon shows at once.
void _unload(eng::Node* caster, const eng::Dict& entry, double factor);
/// Forbid heal on the nearest enemy in front within cast reach, with a flash.
void _forbid_heal(eng::Node* caster, const eng::Dict& entry, double factor);
/// A pulse of `forbid_heal_radius`, then forbid heal on every target of the entry's mode.
void _forbid_heal_area(eng::Node* caster, const eng::Dict& entry, double factor);
/// Clears the debuffs of the listed ally with the lowest share of hit points, or of
/// every listed ally when `cleanse_all` is true, with a column on each.
void _cleanse(eng::Node* caster, const eng::Dict& entry);
/// Silence on every target of the entry's mode, each with a flash, then a fan.
void _silence(eng::Node* caster, const eng::Dict& entry, double factor);
/// Lost on every target of the entry's mode, each with the mark, then a fan.
void _lost(eng::Node* caster, const eng::Dict& entry, double factor);

/// Drops the unload shares of a unit whose unload ran out (the per-unit tick).
void _drop_unload_shares(eng::Node* unit);
/// Forgets every unit's unload shares (skill_effects::reset runs it).
void _reset_control_effects();

}  // namespace game::skill_effects
