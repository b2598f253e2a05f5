#pragma once
// What a citizen wears, and the gifts it takes. A citizen's gear is the pieces of its
// birth set plus its gear pool, both in its town record; what it wears is never stored
// but chosen afresh by `select`: greedily, at most one piece per wear slot, by the item
// catalogue's score plus the set bonus a piece completes. Every write ends by pruning
// both lists to the worn pieces, so a replaced piece is gone for good.
//
// It keeps no state and saves nothing; the town record reaches the file with the next save.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game {
class BuildState;
}

namespace game::citizen_gear {

constexpr std::array<std::string_view, 6> WEAR_SLOTS = {"main", "sub", "boots", "hat", "armor", "accessory"};
constexpr int64_t SLOT_CAP = 6;
/// A gift is taken only when the total score rises by more than this.
constexpr double SCORE_EPSILON = 0.0001;

constexpr const char* GIVE_GONE = "这位城民已经离开了";
constexpr const char* GIVE_NO_BACKPACK = "背包不可用";
constexpr const char* GIVE_BAD_SLOT = "背包格无效";
constexpr const char* GIVE_EMPTY_SLOT = "这一格是空的";
constexpr const char* GIVE_NOT_WEARABLE = "只能赠送可穿戴的装备";
constexpr const char* GIVE_BAD_STATS = "装备数据异常";
constexpr const char* GIVE_LOCKED = "该物品已锁定，无法赠送";

/// Whether a backpack record is locked (on the record or in its stats).
bool item_locked(const eng::Dict& record);
/// Birth-set pieces first, then the gear pool, each as a flat stats copy with its `type`;
/// malformed elements are left out.
eng::Array all_gear(const eng::Dict& citizen);
/// Appends the gear entries of a raw list ({type, stats} or flat stats) to `out`.
void _push_all(eng::Array& out, const eng::Var& raw);
/// The worn entries in pick order (at most six, one per slot, wearable at the level).
/// @note Changes nothing; a later candidate must score strictly higher to win a tie.
eng::Array select(const eng::Dict& citizen);
/// The weighted set bonus the candidate adds to the picked entries: only a completed tier counts.
double set_gain(const eng::Array& picked, const eng::Dict& candidate);
double key_weight(std::string_view key);
/// The worn entries' scores plus their active set bonuses.
double total_score(const eng::Dict& citizen);

/// Deletes every piece the citizen does not wear; how many entries went.
int64_t prune_to_worn(eng::Dict& citizen);
/// `prune_to_worn` over every citizen of the town; the sum.
int64_t prune_all(BuildState* town);
/// Adds experience to the record and levels it up (nothing at the cap is kept).
/// @note A huge amount levels in bounded time: at most one step per level.
void grant_exp(eng::Dict& citizen, int64_t amount);
/// Whether the list holds an entry equal by content to the stats.
bool _in_worn(const eng::Array& worn, const eng::Dict& stats);

/// A batch of gifts ({type, stats, count}): { equipped, replaced, discarded, pruned, exp,
/// score_before, score_after }. Experience potions are drunk, wearables kept only when worn
/// and raising the score, everything else discarded.
/// @note An experience potion entry is drunk as amount × units at once (saturating), which
///       levels exactly as unit by unit; identical wearable units after one that was
///       discarded are discarded together.
eng::Dict accept_gift_items(const eng::SceneTree* tree, std::string_view uid, const eng::Array& items);
/// Takes or discards one wearable unit, counting into the result.
void _gift_try_equip(eng::Dict& citizen, const eng::Dict& stats, eng::Dict& result);
/// Gives one unit of a backpack slot: { ok, reason, score_before, score_after, worn }.
/// @note A refusal changes neither the backpack nor the record; the answer is ok when the
///       piece is deleted because it is not worn (`worn` says so).
eng::Dict give(eng::Node* player, std::string_view uid, int64_t inv_index);

/// Puts level, experience and the worn gear on the body; full hit points unless kept.
void apply_to_node(eng::Node* body, const eng::Dict& citizen, bool keep_current_hp = false);
/// `apply_to_node` with the hit points kept, on the citizen's live body in the tree.
void apply_to_live(const eng::SceneTree* tree, std::string_view uid, const eng::Dict& citizen);

/// { worn, score, pool_count, unworn_count, set_lines } for the screens.
eng::Dict summary(const eng::Dict& citizen);
/// The first tier count above the active one, else 0.
int64_t _next_tier(const std::vector<int64_t>& tiers, int64_t active);

}  // namespace game::citizen_gear
