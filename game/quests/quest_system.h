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
/// "npc_reach_level" for that type at that level or below becomes ready. The ids changed.
eng::Array notify_npc_reach_level(std::string_view npc_type, int64_t level);
/// Every active quest of kind `dungeon_floor` whose `level` (at least 1) is at most the
/// cleared floor becomes ready with full progress; returns the ids changed.
eng::Array notify_dungeon_floor(int64_t floor);
/// Every active quest of kind `dungeon_clear` whose `target` is the scene id becomes ready
/// with full progress, in defined order; an empty id changes nothing.
eng::Array notify_dungeon_clear_scene(std::string_view scene_id);
/// The quest's definition (file or registered); empty when there is none.
eng::Dict def_of(std::string_view quest_id);
/// Forgets the quest's state and accepts it again: active, no progress.
/// @note Every quest may be accepted: no acceptance rule (a blocked giver, the `next` order) applies yet.
void reset_one(std::string_view quest_id);

}  // namespace game::quest_system
