#pragma once
// What resets with the calendar day: the daily dungeon's entries and refresh, its
// cleared flag, and the monsters picked for the daily hunt and the blacksmith's
// commission. Kept under the save's `daily` key.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace game::daily_system {

/// The daily dungeon quest, accepted again on every new day.
constexpr std::string_view DAILY_QUEST_ID = "daily_jungle_practice";
/// Monster type id -> the scene names it spawns in; a type that spawns nowhere is never picked.
constexpr std::string_view MONSTER_SCENES_PATH = "data/monster_scenes.json";
/// The character-type table, read through the data loader (the same parse the npc module keeps).
constexpr std::string_view NPC_TYPES_PATH = "data/npc_types.json";

/// From `from_level` on, monsters up to `highest_tier` may be picked.
struct TierStep {
    int from_level;
    int highest_tier;
};
/// The highest tier by player level, lowest level first; levels below the first row use it too.
constexpr std::array<TierStep, 3> TIER_BY_LEVEL = {{{1, 1}, {6, 2}, {16, 3}}};

/// A monster the daily kill quests may pick.
struct PoolMonster {
    std::string id;
    std::string name;  ///< the type's `name`, or its id
    int tier = 1;      ///< 3 for an "_elite" id, 2 for "_big", else 1
};

/// Entries into the daily dungeon every day, and those one refresh adds.
constexpr int64_t BASE_ENTRIES = 1;
constexpr int64_t MAX_REFRESH = 1;
/// The player level the daily dungeon asks for; its screen and its entry hold the player to it.
constexpr int REQUIRED_LEVEL = 5;

/// Today's entries: the base ones, and the refresh's once it is used.
int64_t max_entries();
int64_t remaining_entries();
bool can_enter();
/// Not yet refreshed today.
bool can_refresh_ad();
/// One entry spent (unbounded: the caller asks can_enter first).
void on_dungeon_entered();
/// The day's refresh is used; again changes nothing.
void refresh_dungeon();

/// The day's instance was cleared (saved as `cleared`, reset on a new day).
void on_dungeon_cleared();
bool dungeon_cleared();

/// The save dictionary; all eight keys are always written.
eng::Dict to_save();
/// `reset`, then the eight keys of a saved dictionary (missing keys keep their reset
/// value). Anything but a dictionary leaves the reset state. No day check.
void from_save(const eng::Var& saved);
/// Every field empty, the recorded date included; touches no quest.
void reset();
/// On a local date other than the recorded one: records today, clears the day's
/// counters and targets and accepts the daily dungeon quest again.
void auto_reset_on_new_day();

/// Keeps today's hunt monster while it is still in the pool, else picks one for the level,
/// writes it into the hunt quest and accepts that quest afresh.
/// @note Nothing at all, not even the day check, when the quest data has no hunt quest;
///       with an empty pool the quest keeps whatever target it has.
void ensure_daily_hunt(int level);
/// The same for the blacksmith's commission, which picks a monster other than the hunt's
/// when the level allows another one.
void ensure_daily_forge(int level);

/// Every monster type of the character table that spawns somewhere and is not a boss,
/// in the table's order; empty when either data file gives no object.
std::vector<PoolMonster> monster_pool();
/// The highest tier the level allows.
int highest_tier_for_level(int level);
/// The pool's monsters whose tier the level allows, in pool order.
std::vector<PoolMonster> candidates_for_level(const std::vector<PoolMonster>& pool, int level);

/// The local date as the record writes it: "2000-01-01".
std::string today_text();

}  // namespace game::daily_system
