#pragma once
// The quest definitions of data/quests.json and the quest states of the run: which
// quests were accepted, how far they got and which are done. The dialogs and the
// progress feeders build on these; the states are written into the save.

#include <cstdint>
#include <string_view>

#include "engine/core/var.h"

namespace game::quest_system {

constexpr std::string_view QUEST_PATH = "data/quests.json";
/// The daily kill quests whose target the daily system picks every day.
constexpr std::string_view DAILY_HUNT_ID = "daily_monster_hunt";
constexpr std::string_view DAILY_FORGE_ID = "daily_forge_hunt";
/// The starting capacity of the pet warehouse and storage; an expand quest needs more.
constexpr int64_t PET_CAPACITY_BASE = 24;

/// The file's quest definitions (quest id -> definition, in file order), loaded once.
/// @note The very table the data loader keeps for the file: changes made here are seen by
///       every reader of the file in this run, and the file itself is never written.
/// @note A file that gives no object logs the error and returns an empty table; the next
///       call asks the loader again. A file without `quests` has no quests and no error.
eng::Dict load_defs();
/// Whether the quest has a definition (an object that is not empty), in the file or
/// registered at run time.
bool has_quest(std::string_view quest_id);
/// Adds a definition at run time (an object); it stands beside the file's until `forget_defs`.
void register_quest(std::string_view quest_id, const eng::Dict& def);
/// Writes the monster and its display label into the daily hunt's objective; the quest's
/// state is left alone. Nothing when the file has no such quest.
void set_daily_hunt_target(std::string_view monster_id, std::string_view label);
/// The same for the blacksmith's daily commission.
void set_daily_forge_target(std::string_view monster_id, std::string_view label);
/// Forgets the loaded definitions, so the next use reads the file again.
/// @note The game loads them once per run and no reset touches them; tests start clean with this.
void forget_defs();

/// A quest's place in its life, as the save writes it (0 to 3).
enum class State { NONE = 0, ACTIVE = 1, READY = 2, DONE = 3 };

/// Replaces every quest state with the save's `quests` value (any type): each member
/// that is an object becomes the state of the quest of its key.
void from_save(const eng::Var& saved);
/// A deep copy of the quest states: id -> { state, progress, stage, sub }.
eng::Dict to_save();
/// Forgets every quest state; the file's definitions stay.
void reset();

/// The quest's state; NONE when it has none recorded.
State state_of(std::string_view quest_id);
/// Forgets the quest's state, so it counts as not accepted.
void reset_to_none(std::string_view quest_id);
/// The player reached `level`: every active quest whose objective is "reach_level" at that
/// level or below becomes ready to hand in. The ids changed, in the file's order.
eng::Array notify_reach_level(int64_t level);
/// Takes the quest on: it becomes active with no progress. False, and nothing changes, when
/// the quest has no definition, is not NONE, or follows a quest (one whose `next` names it)
/// that is not done.
bool accept(std::string_view quest_id);
/// A character of the type reached `level`: every active quest whose objective is
/// "npc_reach_level" for that type (`npc`) at that level or below becomes ready to hand
/// in. The ids changed (the registered quests first, then the file's order); an empty type
/// id changes nothing.
eng::Array notify_npc_reach_level(std::string_view type_id, int64_t level);
/// Every active quest of kind `dungeon_floor` whose `level` (at least 1) is at most the
/// cleared floor becomes ready with full progress; returns the ids changed.
eng::Array notify_dungeon_floor(int64_t floor);
/// Every active quest of kind `dungeon_clear` whose `target` is the scene id becomes ready
/// with full progress, in defined order; an empty id changes nothing.
eng::Array notify_dungeon_clear_scene(std::string_view scene_id);
/// Forgets the quest's state and accepts it again: active, no progress.
/// @note Every quest may be accepted: no acceptance rule (a blocked giver, the `next` order) applies yet.
void reset_one(std::string_view quest_id);

// ---- definitions read by the player's hooks -----------------------------------------------------
/// The quest's definition; empty for an id the file lacks.
eng::Dict quest_def(std::string_view quest_id);
/// `name`, else the id.
std::string quest_name(std::string_view quest_id);
/// `giver`, else "".
std::string giver_of(std::string_view quest_id);
/// `giver_name`, else "委托人".
std::string giver_name(std::string_view quest_id);
/// `count` of the top-level objective, at least 1.
int64_t objective_need(std::string_view quest_id);
bool is_chain(std::string_view quest_id);
int64_t stage_count(std::string_view quest_id);
/// The chain's current stage, clamped to 0..stage count; 0 without a state.
int64_t stage_done_count(std::string_view quest_id);
int64_t progress_of(std::string_view quest_id);
/// `final_reward` when it is a non-empty object, else `reward` (each {} when not an object).
eng::Dict final_reward(std::string_view quest_id);
/// The quest's `on_accept` item grants; empty when that key holds no list.
eng::Array accept_items(std::string_view quest_id);
/// The progress line of the current objective ("击杀 %s %d/%d", "缴纳金币 %d / %d", …).
std::string objective_text(std::string_view quest_id);

// ---- claiming and the progress feeders (each returns the ids it changed, in file order) ----------
/// READY → DONE with the progress at its need (a chain at its stage count); false from any other state.
bool claim(std::string_view quest_id);
/// A character of the type died: plain `kill` quests of that target, and chains whose
/// current `kill` (or `kill_multi` row) names it, count one.
eng::Array notify_kill(std::string_view type_id);
/// A use of the item type counts for the active `use_item` quests of that target.
eng::Array notify_use_item(std::string_view item_type);
/// A player action (`hatch_pet`, `summon_pet`, …) counts for the active quests of that kind.
eng::Array notify_action(std::string_view kind);
/// A pet of this level exists: active `pet_reach_level` quests at or below it become ready.
eng::Array notify_pet_level(int64_t level);
/// The pet warehouse and storage capacities: `expand_warehouse` (`expand_storage`) quests
/// become ready once that capacity is above the starting 24.
eng::Array notify_capacity(int64_t warehouse_capacity, int64_t storage_capacity);

}  // namespace game::quest_system
