#pragma once
// The quest definitions of data/quests.json and of the refugee slots registered at run
// time, the quest states of the run (which quests were accepted, how far they got and
// which are done), and every quest text the screens show. The dialogs and the progress
// feeders build on these; the states are written into the save.
//
// One id order serves every scan: the file's ids in file order, then the ids registered
// at run time in the order of their first registration. Every list a feeder returns and
// every tie between quests follows it.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"
#include "game/base/quest_ledger.h"

namespace game::quest_system {

constexpr std::string_view QUEST_PATH = "data/quests.json";
/// The daily kill quests whose target the daily system picks every day.
constexpr std::string_view DAILY_HUNT_ID = "daily_monster_hunt";
constexpr std::string_view DAILY_FORGE_ID = "daily_forge_hunt";
/// The quest whose reward is the lord manor: it cannot be taken while the town owns one.
constexpr std::string_view MANOR_GRANT_ID = "frost_manor_grant";
/// The starting capacity of the pet warehouse and storage; an expand quest needs more.
constexpr int64_t PET_CAPACITY_BASE = 24;
/// Shown beside a stage whose target is a unique character.
constexpr std::string_view ASSASSINATE_WARN =
    "⚠ 警告：该目标为唯一NPC，击杀后将永久消失，只能靠复活药水（全体NPC复活 / 场景NPC复活）挽救！";

// ---- the definition store ---------------------------------------------------------------------

/// The file's quest definitions (quest id -> definition, in file order), loaded once.
/// @note The very table the data loader keeps for the file: changes made here are seen by
///       every reader of the file in this run, and the file itself is never written.
/// @note A file that gives no object logs the error and returns an empty table; the next
///       call asks the loader again. A file without `quests` has no quests and no error.
eng::Dict load_defs();
/// The runtime definition of the id, else the file's, else an empty dictionary.
eng::Dict def(std::string_view quest_id);
/// Whether `def` is not empty.
bool has_quest(std::string_view quest_id);
/// Every quest id in the id order (a copy; loads the file first).
eng::Array all_ids();
/// Stores a deep copy of a definition under the id; a new id goes to the end of the id
/// order, a registered one keeps its place and its state. Ignored for an empty id or definition.
void register_runtime_def(std::string_view quest_id, const eng::Dict& quest_def);
/// Drops the runtime definition, its place in the order and its state entry.
void unregister_runtime_def(std::string_view quest_id);
/// Writes the monster and its display label into the daily hunt's objective; the quest's
/// state is left alone. Nothing when the file has no such quest.
void set_daily_hunt_target(std::string_view monster_id, std::string_view label);
/// The same for the blacksmith's daily commission.
void set_daily_forge_target(std::string_view monster_id, std::string_view label);
/// Forgets the loaded and registered definitions, so the next use reads the file again.
/// @note The game loads the file once per run; tests start clean with this.
void forget_defs();

// ---- definition accessors (an id without a definition gives the default) ---------------------

/// `name`, else the id.
std::string quest_name(std::string_view quest_id);
/// `giver`, else "".
std::string giver_of(std::string_view quest_id);
/// `giver_name`, else "委托人".
std::string giver_name(std::string_view quest_id);
std::string summary(std::string_view quest_id);
std::string desc(std::string_view quest_id);
/// `kind` of the top-level objective; "" when it is missing or no object.
std::string objective_kind(std::string_view quest_id);
std::string objective_target(std::string_view quest_id);
/// `count` of the top-level objective, at least 1.
int64_t objective_need(std::string_view quest_id);
/// The top-level kind is `reach_level` or `npc_reach_level`.
bool is_level_quest(std::string_view quest_id);
/// `blocking` is true or the quest is a level quest; false without a definition.
bool is_blocking(std::string_view quest_id);
std::string next_of(std::string_view quest_id);
/// The first id in the id order whose `next` names this quest; "" when none does.
std::string prev_of(std::string_view quest_id);
bool is_chain(std::string_view quest_id);
eng::Array stages(std::string_view quest_id);
int64_t stage_count(std::string_view quest_id);
/// The stage object at the index; empty out of range or when the entry is no object.
eng::Dict stage_def(std::string_view quest_id, int64_t index);
eng::Dict reward(std::string_view quest_id);
int64_t reward_gold(std::string_view quest_id);
int64_t reward_exp(std::string_view quest_id);
/// `final_reward` when it is a non-empty object, else `reward` (each {} when not an object).
eng::Dict final_reward(std::string_view quest_id);
/// The quest's `on_accept` item grants; empty when that key holds no list.
eng::Array accept_items(std::string_view quest_id);
eng::Array extra_rewards(std::string_view quest_id);
bool is_auto_quest(std::string_view quest_id);
bool is_daily(std::string_view quest_id);

// ---- states -----------------------------------------------------------------------------------

/// A quest's place in its life, as the save writes it (0 to 3).
enum class State { NONE = 0, ACTIVE = 1, READY = 2, DONE = 3 };

/// The quest's state; NONE without an entry and for a stored value outside 0..3.
State state_of(std::string_view quest_id);
/// The quests as the rules below them ask: a quest is done when it is defined and DONE.
const QuestLedger& ledger();
/// The entry's progress, not below 0 (and not above the need or stage count when the quest is known).
int64_t progress_of(std::string_view quest_id);
/// The chain's current stage, clamped to 0..stage count; 0 without a state.
int64_t stage_of(std::string_view quest_id);
int64_t stage_done_count(std::string_view quest_id);
/// A copy of the entry's sub-state; empty when missing.
eng::Dict sub_of(std::string_view quest_id);
/// Plain quest: its objective; chain: the current stage's objective (empty once all are done).
eng::Dict current_objective(std::string_view quest_id);
std::string current_objective_kind(std::string_view quest_id);
int64_t current_objective_need(std::string_view quest_id);
/// Chain: the stage's progress; plain: `progress_of`.
int64_t current_progress_of(std::string_view quest_id);
/// The current objective is `turn_in_set` or `turn_in_pet`.
bool is_turn_in_stage(std::string_view quest_id);
bool is_assassinate_stage(std::string_view quest_id);
/// The ids, in id order, that are ACTIVE or READY.
eng::Array active_ids();
/// The ids, in id order, that are not NONE.
eng::Array tracked_ids();
/// The giver's first blocking quest (id order) that is ACTIVE or READY; "" when none.
std::string blocking_quest_of(std::string_view giver_id);
/// Whether `accept` would take the quest on: it exists; it is not the manor grant while the
/// town owns a lord manor; it is NONE; the quest before it in its line is DONE; and its
/// giver's blocking quest is none or this one.
bool can_accept(std::string_view quest_id);

// ---- transitions ------------------------------------------------------------------------------

/// Takes the quest on (ACTIVE, no progress) when `can_accept` holds; false and no change otherwise.
bool accept(std::string_view quest_id);
/// READY → DONE with the progress at its need (a chain at its stage count); false from any other state.
bool claim(std::string_view quest_id);
/// Any state but DONE → DONE with the progress at the top-level need; false without a definition.
bool complete(std::string_view quest_id);
/// Erases the quest's state, then accepts it: it starts again from zero when it may be
/// accepted and stays NONE when it may not.
void reset_one(std::string_view quest_id);
/// Forgets the quest's state, so it counts as not accepted.
void reset_to_none(std::string_view quest_id);
/// Forgets every state and drops the runtime definitions; the file's definitions stay.
void reset();

// ---- progress feeders (each returns the ids it changed, in id order) ------------------------

/// A character of the type died: plain `kill` quests of that target count one; a chain
/// counts on its current `kill` stage or the first `kill_multi` row that names the type.
eng::Array notify_kill(std::string_view type_id);
/// A use of the item type counts for the active `use_item` quests of that target.
eng::Array notify_use_item(std::string_view item_type);
/// A player action (`hatch_pet`, `summon_pet`, …) counts for the active quests of that kind.
eng::Array notify_action(std::string_view kind);
/// The player reached `level`: active `reach_level` quests at or below it become ready.
eng::Array notify_reach_level(int64_t level);
/// A pet of this level exists: active `pet_reach_level` quests at or below it become ready.
eng::Array notify_pet_level(int64_t level);
/// A character of the type reached `level`: its `npc_reach_level` quests at or below it
/// become ready; an empty type id changes nothing.
eng::Array notify_npc_reach_level(std::string_view type_id, int64_t level);
/// An endless-dungeon floor was cleared: `dungeon_floor` quests at or below it become ready.
eng::Array notify_dungeon_clear(int64_t floor);
/// An instance scene was cleared: `dungeon_clear` quests of that scene id become ready.
eng::Array notify_dungeon_clear_scene(std::string_view scene_id);
/// The pet warehouse and storage capacities: `expand_warehouse` (`expand_storage`) quests
/// become ready once that capacity is above the starting 24.
eng::Array notify_capacity(int64_t warehouse_capacity, int64_t storage_capacity);
/// Gold paid in the dialog: every active `submit_gold` quest takes up to what it still needs.
eng::Array notify_submit_gold(int64_t amount);
/// Items handed in: every active quest whose current objective is `turn_in_item` of the type
/// (only `quest_id` when given) takes up to what it still needs.
eng::Array notify_turn_in_item(std::string_view item_type, int64_t amount, std::string_view quest_id = {});

// ---- turn-in bookkeeping ----------------------------------------------------------------------

/// What the current turn-in stage asks for: { kind "turn_in_set", set, pieces, label } or
/// { kind "turn_in_pet", min_synth, distinct_types, exclude, label }; empty for any other stage.
eng::Dict turnin_spec(std::string_view quest_id);
/// Copies of the item records placed on the current stage.
eng::Array turnin_items(std::string_view quest_id);
/// Places one set piece (a copy of the record): only on an ACTIVE set stage, only a
/// required piece and only one of each type. The last piece advances the stage.
bool turnin_place(std::string_view quest_id, const eng::Dict& item);
/// Takes the placed record at the index back out; empty when there is none there.
eng::Dict turnin_take(std::string_view quest_id, int64_t index);
eng::Array turnin_pet_types(std::string_view quest_id);
int64_t turnin_pet_need(std::string_view quest_id);
/// Whether a pet of the type may be handed in on the current stage.
bool can_turnin_pet(std::string_view quest_id, std::string_view pet_type);
/// Records one pet type of a one-per-kind stage; the last kind advances the stage.
bool turnin_pet_type(std::string_view quest_id, std::string_view pet_type);
/// The single pet was handed in: the ACTIVE quest's `turn_in_pet` stage advances at once.
bool turnin_pet_done(std::string_view quest_id);

// ---- the save ---------------------------------------------------------------------------------

/// A deep copy of the quest states: id -> { state, progress, stage, sub }.
eng::Dict to_save();
/// `reset`, then every member of the saved value (any type) that is an object becomes the
/// state of the quest of its key, also for ids without a definition yet: a refugee's
/// chain is defined by the town's record, which is restored after the quests.
void from_save(const eng::Var& saved);
/// Once every definition of the continued game is known: drops the states of quests that
/// neither the quest table nor a runtime definition lists, with one line for all of them.
/// How many were dropped.
int64_t drop_unlisted();

// ---- texts ------------------------------------------------------------------------------------

/// The progress line of the current objective ("击杀 %s %d/%d", "缴纳金币 %d / %d", …).
std::string objective_text(std::string_view quest_id);
/// "任务环 %d/%d" for a chain, "" for a plain quest.
std::string chain_text(std::string_view quest_id);
/// The stage's `label`, else "第 %d 环".
std::string stage_label(std::string_view quest_id, int64_t index);
std::string stage_hint(std::string_view quest_id, int64_t index);
/// The current stage's hint, or the last stage's once all are done.
std::string stage_hint_current(std::string_view quest_id);
/// The stage's `lines`, else the quest's "progress" lines, else its "offer" lines.
eng::Array stage_lines(std::string_view quest_id, int64_t index);
/// One { label, cur, need } per row of the current `kill_multi` stage.
eng::Array stage_kill_rows(std::string_view quest_id);
/// The `dialogue` lines of the topic key, as texts.
eng::Array lines(std::string_view quest_id, std::string_view key);
/// "剑 ×1 + 金币 ×30", "经验 ×100 + 金币 ×60", "无", …
std::string reward_text(std::string_view quest_id);
std::string final_reward_text(std::string_view quest_id);
/// The extra rewards, "%s ×%d" each, joined with "、".
std::string extra_rewards_text(std::string_view quest_id);
/// The base text with the extra rewards: "另有：%s" after an empty base or "无", else "%s，另赠 %s".
std::string reward_text_full(std::string_view quest_id, std::string_view base);
/// "进行中", "可交付", "已完成" or "未接取".
std::string state_text(int64_t state);
/// ASSASSINATE_WARN on an assassinate stage, else "".
std::string assassinate_warning(std::string_view quest_id);
/// Which quest the giver talks about and with which topic key: { quest_id, key }, or empty.
eng::Dict dialogue_target(std::string_view giver_id);
/// The titles of the scenes where the current target lives.
eng::Array objective_scene_names(std::string_view quest_id);
eng::Array daily_hunt_scene_names();

}  // namespace game::quest_system
