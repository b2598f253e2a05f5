#pragma once
// What citizens make. Every citizen that is not a guard produces one item per cycle of
// its profession into the town store, counted on the wall clock from its
// `last_produce`; a catch-up settles every cycle that has come due, so production goes
// on while the player is elsewhere or away, up to a limit per catch-up that VIP and
// SVIP raise. The player claims the store's stacks into the backpack. The module also
// gives the texts the town's screens show.
//
// It keeps no state: the only clock is each citizen's `last_produce`, the only thing of
// the citizen record it writes. Neither producing nor claiming saves; both reach the
// file with the next save of the game.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game::citizen_produce {

/// The level at which a profession's base interval holds.
constexpr int64_t REF_LEVEL = 35;
/// The multiplier at level 1, and the floor that high levels reach.
constexpr double LOW_TIME_MULT = 3.5;
constexpr double MIN_TIME_MULT = 0.5;
/// Seconds of backlog one catch-up may produce, and what the privileges add.
constexpr int64_t MAX_CATCHUP_TIME_BASE = 28800;
constexpr int64_t CATCHUP_BONUS_VIP = 14400;
constexpr int64_t CATCHUP_BONUS_SVIP = 14400;
/// Cycles per citizen per catch-up.
constexpr int64_t MAX_CATCHUP_CYCLES = 999;
/// The breeder's chance of a slime egg instead of a pet egg.
constexpr double SLIME_EGG_CHANCE = 0.001;

constexpr const char* STORE_FULL_NOTICE = "城邦仓库已满，产出暂停（领取后可继续）";
constexpr const char* BAG_FULL_TOAST = "背包空间不足，仓库里还有物品未领取";

struct Profession {
    std::string_view id;
    std::string_view label;
    int64_t interval;  ///< base seconds per item at REF_LEVEL; 0: produces nothing
};
constexpr std::array<Profession, 5> PROFESSIONS = {{
    {"breeder", "宠物饲养员", 3600},
    {"blacksmith", "铁匠", 14400},
    {"alchemist", "药剂师", 1800},
    {"grocer", "杂货商", 21600},
    {"guard", "守卫", 0},
}};

/// One entry of a weighted pool: the weights of a pool add up to 100.
struct Weighted {
    std::string_view type;
    double weight;
};
constexpr std::array<Weighted, 6> ALCHEMIST_POTIONS = {{
    {"potion", 32.8}, {"potion_blue", 32.8}, {"pet_revive_potion", 32.8},
    {"potion_exp", 1.0}, {"npc_revive_scene", 0.5}, {"npc_revive_all", 0.1},
}};
constexpr std::array<Weighted, 9> GROCER_POOL = {{
    {"moon_shard", 5.0}, {"rune_stone", 5.0}, {"socket_stone", 5.0}, {"rainbow_gem", 5.0},
    {"pet_slot_scroll", 0.5}, {"pet_storage_scroll", 0.5}, {"skill_slot_unlock_scroll", 0.1},
    {"return_scroll", 39.45}, {"random_teleport_scroll", 39.45},
}};

/// The multiplier of the base interval: 3.5 at level 1, 1.0 at level 35, never below 0.5.
/// @note A level below 1 counts as 1.
double level_time_mult(int64_t level);
/// Seconds per item at the level (nearest whole second); 0 for a profession that produces nothing.
int64_t interval_of(std::string_view profession, int64_t level = REF_LEVEL);
/// The profession's label, or the id itself.
std::string label_of(std::string_view profession);
/// A type drawn by weight, the pool's order taking part; "" for a pool of no weight.
std::string _weighted_pick(std::span<const Weighted> pool);
/// "1个 / 30 分钟", "1个 / 3.5 小时", or "不产出" (a record without level counts as REF_LEVEL).
std::string rate_text(const eng::Dict& citizen);
/// Seconds of backlog one catch-up may produce: 8 h, 12 h for a VIP player, 16 h with SVIP.
/// @note Without a player the base holds whatever the flags.
int64_t max_catchup_seconds(eng::Node* player);
/// Seconds until the next item; -1 for a citizen that produces nothing. A clock in the
/// future shows the whole interval.
int64_t remaining(const eng::Dict& citizen, double now = -1);
/// One product of the profession: { type, stats, count 1 }, or empty (a guard, an empty pool).
eng::Dict roll(std::string_view profession, int64_t level);
/// The item types a blacksmith draws from: every type of the six gear slots, in catalogue order.
std::vector<std::string> gear_pool();

/// Settles every citizen's due cycles into the town store: { produced, full, names }.
/// A clock moves by whole cycles only, so time beyond the limit or while the store is
/// full is produced later, never lost. A full store stops the catch-up there and the
/// player (a NoticeTarget, when given) hears so.
/// @note A citizen without a level counts as level 1; a clock of 0 or less starts now.
eng::Dict catch_up_all(const eng::SceneTree* tree, double now = -1, eng::Node* player = nullptr);

/// "· name ×count" per stack the citizen produced, at most `limit` lines and a summary line
/// for the rest (no limit at 0 or less).
std::vector<std::string> unclaimed_lines(const eng::SceneTree* tree, const eng::Dict& citizen, int64_t limit = 8);
/// The lines joined by line breaks, or "· 暂无未领取产出".
std::string unclaimed_text(const eng::SceneTree* tree, const eng::Dict& citizen);

/// Moves one whole store stack into the player's backpack: { ok, count, name } or { ok false, reason }.
/// @note The backpack's refresh is left to the caller.
eng::Dict claim_one(eng::Node* player, int64_t index);
/// Claims stack after stack until the store is empty or the backpack refuses one:
/// { taken, names, bag_full }; the backpack is refreshed once.
eng::Dict claim_all(eng::Node* player);

}  // namespace game::citizen_produce
