#pragma once
// The timed control states a unit carries besides stat modifiers and slows: mana
// shield, unload, silence, forbid heal and lost (confusion), all named timers of
// skill_effects, and the notion of a debuff that a cleanse removes. The damage intake,
// the heal paths, casting and movement consult them. The mana shield's payment and the
// unload shares are set by the control skills; until those land, no hit is paid from
// mana and no unload cuts anything.

#include <string_view>

#include <glm/vec3.hpp>

namespace eng {
class Node;
}

namespace game::skill_effects {

constexpr std::string_view MANA_SHIELD_KEY = "mana_shield";
constexpr std::string_view UNLOAD_KEY = "unload";
constexpr std::string_view SILENCE_KEY = "silence";
constexpr std::string_view FORBID_HEAL_KEY = "forbid_heal";
constexpr std::string_view LOST_KEY = "lost";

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
/// The damage left after the mana shield has paid what it can from mana.
double absorb_by_mana(eng::Node* unit, double amount);
/// Ends the mana shield.
void clear_mana_shield(eng::Node* unit);
/// Ends the unload: its timer, both shares, and the unit's unload icon.
void clear_unload(eng::Node* unit);
/// While the unit is lost, the direction with x and z negated; else unchanged.
glm::vec3 confused_dir(const eng::Node* unit, const glm::vec3& direction);
/// Drops the unload shares of a unit whose unload ran out (the per-unit tick).
void _drop_unload_shares(eng::Node* unit);
/// Forgets every unit's unload shares (skill_effects::reset runs it).
void _reset_control_effects();

}  // namespace game::skill_effects
