/*
 * Serves shop entries, goods, prices and buy-back values from a table whose rows pass through
 * shop_row. That check filters each shop's goods first, so later lookups by giver id and index
 * count the kept goods. The getters for a single good's price, count, type and limits go through
 * good_at and fall back to a default when the index is outside the list. Buying back joins an
 * item's catalogue price with the shop's rate. Unlocking asks a quest ledger that has to be handed
 * over beforehand through answer_unlocks_from.
 */
#include "game/items/shop_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "game/base/data_loader.h"
#include "game/base/quest_ledger.h"
#include "game/items/item_db.h"

namespace game::shop_system {

namespace {

// Borrowed, not owned: give null to answer_unlocks_from before the ledger goes away.
const QuestLedger* g_quests = nullptr;  // whom the unlock quests are asked of

/// A shop the game can use: an object; each of its goods must name an item of the catalogue
/// and a whole price of at least 0 (a price below 0 would sell for nothing), else it is left out.
std::string shop_row(std::string_view path, std::string_view id, eng::Var& row) {
    if (std::string why = row_is_object(row); !why.empty()) return why;
    // The filtered list goes into a copy, and row is replaced only at the end, so an early return
    // leaves it as it was read.
    eng::Dict shop = row.as_dict().duplicate();
    const eng::Var* listed = shop.find("goods");
    if (!listed) return {};
    if (!listed->is_array()) return "goods 应为数组";  // the shop opens with nothing to sell
    eng::Array kept;
    int64_t n = 0;
    for (const eng::Var& good : listed->as_array()) {
        // Counted from 1 and before the checks, so the warning gives the good's place in the file,
        // left-out goods included.
        ++n;
        std::string why = row_is_object(good);
        if (why.empty()) {
            const eng::Dict g = good.as_dict();
            const std::string type = eng::text(g, "type");
            if (item_db::get_equip_entry(type).empty()) why = "未知物品「" + type + "」";
            else if (!g.find("price")) why = "缺少 price";
            else why = number_at_least(g, "price", 0.0);
        }
        if (!why.empty()) {
            eng::log::warning(eng::format("数据表 %s 的「%s」第 %d 件商品有误：%s，已略过", path, eng::log::printable(id), n, why));
            continue;
        }
        kept.push_back(good);
    }
    // good_at counts within this list: when the second of three goods is left out, the third
    // answers to index 1.
    shop.set("goods", kept);
    row = shop;
    return {};
}

KeptTable g_table(SHOP_PATH, "shops", shop_row);

double rate_of(const eng::Dict& entry, std::string_view key, double fallback) {
    return std::clamp(eng::num(entry, key, fallback), 0.0, 1.0);
}

}  // namespace

eng::Dict load_config() { return g_table.get(LOAD_ERROR); }

eng::Dict shop_entry(std::string_view giver_id) {
    const eng::Var shops = load_config().get("shops");
    if (!shops.is_dict()) return eng::Dict();
    const eng::Var entry = shops.as_dict().get(eng::Var(giver_id));
    return entry.is_dict() ? entry.as_dict() : eng::Dict();
}

// An entry that is an empty object counts as no shop, here and in unlocked.
bool has_shop(std::string_view giver_id) { return !shop_entry(giver_id).empty(); }

std::string title(std::string_view giver_id) { return eng::text(shop_entry(giver_id), "title", DEFAULT_TITLE); }

eng::Array goods(std::string_view giver_id) {
    eng::Array out;
    for (const eng::Var& good : eng::array_of(shop_entry(giver_id), "goods"))
        if (good.is_dict()) out.push_back(good.as_dict().duplicate());
    return out;
}

eng::Dict good_at(std::string_view giver_id, int64_t index) {
    const eng::Array all = goods(giver_id);
    return index >= 0 && index < all.size() ? all[index].as_dict() : eng::Dict();
}

int64_t good_price(std::string_view giver_id, int64_t index) {
    // An index outside the list also gives price 0, so ask good_at whether the good exists before
    // taking 0 as free.
    return std::max<int64_t>(0, eng::whole(good_at(giver_id, index), "price", 0));
}
int64_t good_count(std::string_view giver_id, int64_t index) {
    return std::max<int64_t>(1, eng::whole(good_at(giver_id, index), "count", 1));
}
std::string good_type(std::string_view giver_id, int64_t index) { return eng::text(good_at(giver_id, index), "type"); }
int64_t good_level(std::string_view, int64_t) { return SHOP_GOOD_LEVEL; }
int64_t buy_limit(std::string_view giver_id, int64_t index) {
    return std::max<int64_t>(0, eng::whole(good_at(giver_id, index), "buy_limit", 0));
}
int64_t buy_limit_weekly(std::string_view giver_id, int64_t index) {
    return std::max<int64_t>(0, eng::whole(good_at(giver_id, index), "buy_limit_weekly", 0));
}

double recycle_rate(std::string_view giver_id, std::string_view type_id) {
    // A giver without a shop has an empty entry and so gets the default rates, 0.5 or, for
    // consumables, 0.25.
    const eng::Dict entry = shop_entry(giver_id);
    if (!type_id.empty() && item_db::is_consume(type_id))
        return rate_of(entry, "consume_recycle_rate", DEFAULT_CONSUME_RECYCLE_RATE);
    return rate_of(entry, "recycle_rate", DEFAULT_RECYCLE_RATE);
}

bool unlocked(std::string_view giver_id) {
    const eng::Dict entry = shop_entry(giver_id);
    if (entry.empty()) return false;
    const std::string quest = eng::text(entry, "unlock_quest");
    if (quest.empty()) return true;
    return g_quests && g_quests->is_done(quest);
}

void answer_unlocks_from(const QuestLedger* quests) { g_quests = quests; }

bool is_recyclable(const eng::Var& item) {
    const std::string type = item.is_dict() ? eng::text(item.as_dict(), "type") : item.as_text();
    return !type.empty() && !item_db::get_equip_entry(type).empty();
}

int64_t recycle_price(const eng::Dict& stats, std::string_view giver_id) {
    if (!is_recyclable(stats)) return 0;
    const double full = double(item_db::equip_price(stats));
    const double rate = recycle_rate(giver_id, eng::text(stats, "type"));
    // Rounded down: a full value of 75 pays 37 at the rate 0.5 and 18 at 0.25.
    return std::max<int64_t>(0, eng::Var(std::floor(full * rate)).as_int());
}

void reset() { g_table.reset(); }

}  // namespace game::shop_system
