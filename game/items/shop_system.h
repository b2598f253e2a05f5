#pragma once
// The shops (data/shop.json): each character who keeps a shop, looked up by its giver
// id, has a title, goods sold for gold (a count per purchase and optional lifetime and
// weekly limits), the share of an item's value it pays to buy items back, and perhaps
// a quest to hand in before it opens. Also whether an item can be sold back and for what.
//
// Read-only: purchase counters, gold and the backpack are the player's. A good is
// addressed by its shop's giver id and its index among the shop's goods, which is why
// new goods only ever go at the end of a list.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game {
class QuestLedger;
}

namespace game::shop_system {

constexpr std::string_view SHOP_PATH = "data/shop.json";
/// Logged, followed by the path, whenever a lookup finds no shop file to read.
constexpr std::string_view LOAD_ERROR = "商店配置解析失败：";
constexpr std::string_view DEFAULT_TITLE = "商店";
constexpr double DEFAULT_RECYCLE_RATE = 0.5;
constexpr double DEFAULT_CONSUME_RECYCLE_RATE = 0.25;
/// Every good is delivered at this item level, whatever the buyer's level.
constexpr int64_t SHOP_GOOD_LEVEL = 1;

/// The whole file as an object; empty (and read again next time) when it gives no object.
eng::Dict load_config();
/// The giver's shop entry; empty when the giver runs no shop.
eng::Dict shop_entry(std::string_view giver_id);
bool has_shop(std::string_view giver_id);
/// `title`, else "商店".
std::string title(std::string_view giver_id);
/// Copies (one level deep) of the shop's goods that are objects, in file order; the caller may change them.
eng::Array goods(std::string_view giver_id);
/// A copy of the good at the index; empty outside the list.
eng::Dict good_at(std::string_view giver_id, int64_t index);
int64_t good_price(std::string_view giver_id, int64_t index);  ///< gold per purchase, at least 0
int64_t good_count(std::string_view giver_id, int64_t index);  ///< items per purchase, at least 1
std::string good_type(std::string_view giver_id, int64_t index);
/// Always SHOP_GOOD_LEVEL.
int64_t good_level(std::string_view giver_id = {}, int64_t index = -1);
int64_t buy_limit(std::string_view giver_id, int64_t index);         ///< lifetime purchases; 0 is no limit
int64_t buy_limit_weekly(std::string_view giver_id, int64_t index);  ///< purchases per week; 0 is no limit
/// The share the shop pays: its consumable rate for a consumable type, else its rate; within 0..1.
double recycle_rate(std::string_view giver_id, std::string_view type_id = {});
/// Whether the giver runs a shop that is open: no unlock quest, or that quest handed in.
/// @note Asked afresh on every call: resetting the quests locks the shop again. Until the
///       quests are given (`answer_unlocks_from`), a shop with an unlock quest stays shut.
bool unlocked(std::string_view giver_id);
/// The quests the unlock quests are looked up in (game_setup gives the quest system's); null
/// forgets them.
void answer_unlocks_from(const QuestLedger* quests);
/// Whether shops take the item (stats or record with a `type`, or a type id) back at all:
/// its type is in the item catalogue. Locks play no part.
bool is_recyclable(const eng::Var& item);
/// Gold paid for one such item: the floor of its full value (`equip_price`) × the shop's rate, at least 0.
/// @note Only the type and level count: rolls, affixes, gems, enhancement and the lock change nothing.
int64_t recycle_price(const eng::Dict& stats, std::string_view giver_id);

/// Empties the cache, so the next call reads the file again.
void reset();

}  // namespace game::shop_system
