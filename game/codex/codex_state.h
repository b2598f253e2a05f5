#pragma once
// The codex: the player's collection book of monsters, equipment, skills and pets,
// one for the run, kept under the save's `codex` key.

#include <array>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::codex_state {

constexpr std::string_view DEMON_LORD_SUFFIX = "_demonlord";
constexpr std::string_view WORLD_BOSS_SUFFIX = "_worldboss";
/// Character types that never enter the codex: the unique characters and the refugees.
constexpr std::array<std::string_view, 20> EXCLUDED_IDS = {
    "hunter",          "auctioneer",       "pet_keeper",        "blacksmith",
    "west_gate_guard_aa", "west_gate_guard_bb", "green_city_lord", "maple_city_lord",
    "north_waste_city_lord", "frost_city_lord", "ghost_gatekeeper", "ghost_wizard",
    "training_mentor", "apprentice_knight", "exp_chick",          "refugee_breeder",
    "refugee_smith",   "refugee_alchemist", "refugee_grocer",     "refugee_guard",
};

/// Scenes whose monsters the codex does not record.
constexpr std::array<std::string_view, 2> EXCLUDED_SCENES = {"DungeonFloor", "JunglePractice"};

/// Whether a character type stays out of the codex: EXCLUDED_IDS, citizens, demon lords.
bool is_excluded(std::string_view type_id);
/// Whether the id is a top-level key of the item catalogue.
bool is_equipment(std::string_view item_id);
/// Ends in "_worldboss" and is not excluded.
bool is_world_boss(std::string_view type_id);
/// Ends in "_demonlord".
bool is_demon_lord(std::string_view type_id);
/// The item ids a type may carry: its `birth_items`, then its `random_items`, each once
/// (an element is an id or an object with `type`); empty for a type the table lacks.
eng::Array drop_union(std::string_view type_id);

/// Marks an item as discovered; an empty id is ignored.
void unlock_equipment(std::string_view item_id);
/// Marks a skill as discovered; an empty id is ignored.
void unlock_skill(std::string_view skill_id);
bool equipment_discovered(std::string_view item_id);
bool skill_discovered(std::string_view skill_id);
/// Marks a pet type as seen; an empty id is ignored.
void unlock_pet(std::string_view pet_type);
bool pet_discovered(std::string_view pet_type);
/// The `icon` picture path of the pet type in the pet type table; empty when the type or
/// its icon is missing.
std::string pet_icon(std::string_view pet_type);

/// Records that a character of the type was met in the scene (every character body calls
/// it when it starts); nothing for an empty id, an excluded type or scene, or a type the
/// character table lacks.
void register_scene_monster(std::string_view scene_id, std::string_view type_id);
/// The scenes registered for the type, in registration order.
eng::Array registered_scenes(std::string_view type_id);

/// A kill that counted for the player: the type is discovered, with the scene (unless
/// empty) and the dropped item ids it did not hold yet. Nothing for an excluded type or
/// scene.
void unlock_monster(std::string_view type_id, std::string_view scene_id, const eng::Array& dropped);
bool monster_discovered(std::string_view type_id);
/// The record's scenes and drops, empty without a record.
eng::Array monster_discovered_scenes(std::string_view type_id);
eng::Array monster_discovered_drops(std::string_view type_id);

/// { monsters, equipment, skills, pets, world_boss_reward_claimed }, as copies.
eng::Dict to_save();
/// `reset`, then the saved dictionary: monster records of types not excluded now, the
/// ids whose value is true, and the world-boss reward flag. Never fails.
void restore(const eng::Var& saved);
/// Empties every collection, the registered scenes and the world-boss reward flag.
void reset();

}  // namespace game::codex_state
