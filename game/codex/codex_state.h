#pragma once
// The codex: the player's collection book of monsters, equipment, skills and pets,
// one for the run, kept under the save's `codex` key.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace eng {
class Node;
}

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

/// Pet eggs paid for a monster's full clear, by its kind.
constexpr int64_t EGG_REWARD_NORMAL = 5;
constexpr int64_t EGG_REWARD_BIG = 10;
constexpr int64_t EGG_REWARD_ELITE = 15;
constexpr int64_t EGG_REWARD_BOSS = 20;
constexpr int64_t EGG_REWARD_WORLD_BOSS = 1000;
/// Pet eggs paid once every world boss has been discovered.
constexpr int64_t WORLD_BOSS_EGG_REWARD = 50;
/// The reward item; stackable, so one `pickup` takes the whole count.
constexpr std::string_view REWARD_ITEM = "pet_egg";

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
/// What a character type draws its random birth items from when its entry lists none.
constexpr std::string_view DEFAULT_RANDOM_ITEM = "staff";
/// The item ids a type may carry: its `birth_items`, then its `random_items` (the pool of
/// DEFAULT_RANDOM_ITEM when the entry has no list), each once (an element is an id or an
/// object with `type`), as its body is born with them: ids the item catalogue lacks are
/// left out, and so is the pool when `random_count_min` and `random_count_max` let
/// nothing be drawn from it. Empty for a type the table lacks.
eng::Array drop_union(std::string_view type_id);

/// The character table's type ids that are not excluded, in table order (world bosses included).
eng::Array all_monster_ids();
/// The type's `name`, else the id itself.
std::string monster_name(std::string_view type_id);
/// The type's `level`, 0 when absent.
int64_t monster_level(std::string_view type_id);
/// The scenes a type lives in: its list in data/monster_scenes.json, then the scenes it was
/// registered in while the game runs, each once.
eng::Array monster_scene_list(std::string_view type_id);
/// World-boss type ids (not excluded), in table order.
eng::Array all_world_boss_ids();
/// Demon-lord type ids, in table order.
eng::Array all_demon_lord_ids();
/// Pet type ids of the pet-type table, in table order.
eng::Array all_pet_ids();
/// The pet type's `name`, else the id itself.
std::string pet_name(std::string_view pet_type);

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
/// The stored result of the last full-clear evaluation (made at each recorded kill): every
/// scene of `monster_scene_list` and every item of `drop_union` recorded, and nothing else.
bool monster_fully_cleared(std::string_view type_id);
bool monster_claimed(std::string_view type_id);

/// Eggs a type's full clear pays: 0 excluded, 1000 world boss, 20 boss, 15 elite, 10 big, 5 else.
int64_t egg_reward_count(std::string_view type_id);
/// Discovered, fully cleared and not yet claimed.
bool can_claim(std::string_view type_id);
/// Pays the full-clear eggs into the player's backpack through its `pickup` and marks the
/// type claimed; returns the eggs paid.
/// @note 0 and nothing recorded when the claim is not open, the player is null or no
///       combat unit, or the backpack has no room (the reward stays claimable).
int64_t claim_reward(std::string_view type_id, eng::Node* player);

/// True when the table has world bosses and every one is discovered.
bool world_boss_all_discovered();
/// { done, total }: world bosses discovered, world bosses in the table.
eng::Dict world_boss_progress();
bool can_claim_world_boss_reward();
/// Pays WORLD_BOSS_EGG_REWARD eggs through the player's `pickup`, once; the same rules
/// as claim_reward.
int64_t claim_world_boss_reward(eng::Node* player);

/// { monster, equip, skill, pet, monster_full, full_clear } each { done, total }, and
/// `overall_pct` (the four collections' done over their totals, times 100; 0 without totals).
eng::Dict completion();

/// { monsters, equipment, skills, pets, world_boss_reward_claimed }, as copies.
eng::Dict to_save();
/// `reset`, then the saved dictionary: monster records of types not excluded now, the
/// ids whose value is true, and the world-boss reward flag. Never fails.
void restore(const eng::Var& saved);
/// Empties every collection, the registered scenes and the world-boss reward flag.
void reset();

}  // namespace game::codex_state
