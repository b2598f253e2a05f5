#pragma once
// Whom a skill acts on: the one death test, the enemies, allies and units within a
// radius, the nearest enemy in front, reaches, the target list of each target mode, and
// the pre-check a computer-controlled caster makes before a support skill. Hostile
// queries use the hostility rule (skill_fx::is_enemy_of); support queries use
// `is_friendly_to`, which counts every living unit as friendly unless it fights the
// caster's party, so a peaceful unit of another faction is an enemy for a taunt and an
// ally for a heal.
//
// Units searched: the members of the groups "player" then "npc", in group order, each
// once; buildings and other bodies are never found. Radii are flat (height ignored) and
// a unit exactly at the radius is inside. Units are looked up through the tree's UnitGrid,
// so a search reads the cells around the caster, not every unit.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/scratch_lists.h"
#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::skill_effects {

/// Units a search's kept list has room for when it is made: a crowd of a few dozen.
constexpr size_t UNITS_ROOM = 64;
/// A search's kept list with that room, made with the program rather than in a fight.
inline eng::ScratchLists<eng::Node*> kept_unit_lists() {
    eng::ScratchLists<eng::Node*> made;
    made.reserve(1, UNITS_ROOM);
    return made;
}

constexpr std::string_view MODE_ENEMY = "enemy";
constexpr std::string_view MODE_CONE = "cone_enemies";
constexpr std::string_view MODE_SELF_ENEMIES = "self_enemies";
constexpr std::string_view MODE_SELF_ALLIES = "self_allies";
constexpr std::string_view MODE_SELF_ALLY_LOWEST = "self_ally_lowest";
constexpr std::string_view MODE_SELF_UNITS = "self_units";

/// Dead when missing, when its death has run (the player, buildings), or in the DEAD
/// state (characters and pets, also while the corpse still stands).
bool is_dead(const eng::Node* unit);

/// Living enemies of the unit within the radius, in scan order.
std::vector<eng::Node*> enemies_in_radius(const eng::Node* unit, double radius);
/// The same, appended to `out`.
void enemies_in_radius(const eng::Node* unit, double radius, std::vector<eng::Node*>& out);
/// Whether `enemies_in_radius` would find anyone.
bool any_enemy_in_radius(const eng::Node* unit, double radius);
/// The unit itself (when alive) first, then every living friendly unit within the radius.
std::vector<eng::Node*> allies_in_radius(const eng::Node* unit, double radius);
/// The same, appended to `out`.
void allies_in_radius(const eng::Node* unit, double radius, std::vector<eng::Node*>& out);
/// Every other living unit within the radius, friend or foe.
std::vector<eng::Node*> units_in_radius(const eng::Node* unit, double radius);
/// Friendly: the caster itself and its party (even while holding threat on it), and any
/// other living unit that is not engaged with the caster's party.
bool is_friendly_to(const eng::Node* candidate, const eng::Node* caster);
/// The nearest living enemy within the reach that is not behind the unit (the sideways
/// line counts as in front); the earlier in scan order on equal distance.
eng::Node* nearest_frontal_enemy(const eng::Node* unit, double reach);

/// attack_range + the `melee_range` stat, at least 1.0.
double melee_reach_of(const eng::Node* unit);
/// The entry's `cast_range` when above 0, else the caster's melee reach.
double cast_reach(const eng::Node* caster, const eng::Dict& entry);
/// The search radius of the entry's target mode (0 for "enemy" and unknown modes).
double mode_radius(const eng::Dict& entry);
/// The units the skill acts on, by its `target_mode` ("enemy" when missing; nobody for
/// an unknown mode).
std::vector<eng::Node*> skill_targets(const eng::Node* caster, const eng::Dict& entry);
/// The same, appended to `out`.
void skill_targets(const eng::Node* caster, const eng::Dict& entry, std::vector<eng::Node*>& out);
/// Whether a computer-controlled caster would find anyone for the skill.
bool has_skill_target(const eng::Node* caster, const eng::Dict& entry);

/// The nearest frontal enemy within max(0.5, cast reach).
eng::Node* _enemy_target(const eng::Node* caster, const eng::Dict& entry);
/// Living enemies in the caster's facing cone (`cone_distance`, `cone_angle` in degrees
/// limited to 1..360; the edge is inside).
std::vector<eng::Node*> _cone_enemies(const eng::Node* caster, const eng::Dict& entry);
/// The same, appended to `out`.
void _cone_enemies(const eng::Node* caster, const eng::Dict& entry, std::vector<eng::Node*>& out);
/// Allies in the radius missing more than 0.01 of their maximum hit points / mana.
std::vector<eng::Node*> _allies_missing_hp(const eng::Node* caster, double radius, bool exclude_caster);
std::vector<eng::Node*> _allies_missing_mana(const eng::Node* caster, double radius, bool exclude_caster);
/// Allies in the radius, the caster included, that carry a debuff.
std::vector<eng::Node*> _allies_with_debuff(const eng::Node* caster, double radius);
/// The living unit with the lowest share of its maximum hit points (below 2.0; units
/// with no maximum are skipped; the earlier on a tie).
eng::Node* _lowest_hp_unit(const std::vector<eng::Node*>& units);
/// The living unit with the least mana in points; the earlier on a tie.
eng::Node* _lowest_mana_unit(const std::vector<eng::Node*>& units);

/// What skill code reads of a unit; 0 for a missing unit or one that is no combat unit.
double _unit_hp(const eng::Node* unit);
double _unit_mana(const eng::Node* unit);
double _max_hp_of(const eng::Node* unit);
double _max_mana_of(const eng::Node* unit);
double _stat(const eng::Node* unit, std::string_view key);
/// The unit's world position, none when it has no place.
std::optional<glm::vec3> _unit_ground_pos(const eng::Node* unit);

}  // namespace game::skill_effects
