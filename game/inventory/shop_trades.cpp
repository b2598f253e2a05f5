// The player's purse and its trades with shops: gold and its line on the HUD, buying a
// shop's goods into the backpack under the lifetime and weekly limits, selling backpack
// items back, buying back what this visit sold, and the purchase counters. Weeks begin
// every Thursday at 00:00 UTC (Unix time 0 was a Thursday), whatever the time zone.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/ui/label.h"
#include "game/items/item_db.h"
#include "game/items/shop_system.h"
#include "game/player/player.h"

namespace game {

namespace {

// A double, so _week_now divides without truncation and floor makes the week number: second 604799
// is still week 0, second 604800 is week 1.
constexpr double SECONDS_PER_WEEK = 604800.0;
constexpr int64_t MAX_WHOLE = std::numeric_limits<int64_t>::max();

// The limit is tested by subtraction, so the test itself cannot overflow. b > 0 has to come first,
// because MAX_WHOLE - b would overflow for a negative b.
int64_t saturating_add(int64_t a, int64_t b) { return b > 0 && a > MAX_WHOLE - b ? MAX_WHOLE : a + b; }

// A zero or negative factor gives 0, which also keeps the division below from dividing by zero.
// Past that, a * b fits exactly when a <= MAX_WHOLE / b.
int64_t saturating_mul(int64_t a, int64_t b) {
    if (a <= 0 || b <= 0) return 0;
    return a > MAX_WHOLE / b ? MAX_WHOLE : a * b;
}

// Good 2 of giver "smith" is counted under "smith#2". The lifetime and the weekly tables share
// this key, so a new format would lose sight of counts stored under the old one.
std::string counter_key(const std::string& giver_id, int64_t index) { return eng::format("%s#%d", giver_id, index); }

}  // namespace

// ---- gold ---------------------------------------------------------------------------------------

void Player::add_gold(int64_t amount) {
    // Gold is never taken through a negative amount; spend_gold is the way down.
    if (amount <= 0) return;
    gold = saturating_add(gold, amount);
    _update_gold_label();
}

bool Player::spend_gold(int64_t amount) {
    // Nothing to pay counts as paid. A negative amount must stop here, since subtracting it would
    // add gold.
    if (amount <= 0) return true;
    if (gold < amount) return false;
    gold -= amount;
    _update_gold_label();
    return true;
}

void Player::_update_gold_label() {
    // The purse works without a HUD line: with no label attached, only the text update is skipped.
    if (eng::ui::Label* line = _gold_label.get()) line->set_text(eng::format("金币 %d", gold));
}

// ---- counters -----------------------------------------------------------------------------------

int64_t Player::_week_now() { return int64_t(std::floor(eng::clock::unix_time() / SECONDS_PER_WEEK)); }

// No timer resets the week. Every weekly read or write calls this first, and a stored week other
// than the current one replaces the whole table. A missing week reads as -1, so an empty
// dictionary is filled on first use.
void Player::_rollover_weekly() {
    const int64_t now = _week_now();
    if (eng::whole(shop_bought_weekly, "week", -1) != now) shop_bought_weekly = eng::Dict{{"week", now}, {"counts", eng::Dict()}};
}

int64_t Player::shop_bought_count(const std::string& giver_id, int64_t index) const {
    return eng::whole(shop_bought, counter_key(giver_id, index), 0);
}

void Player::add_shop_bought(const std::string& giver_id, int64_t index, int64_t n) {
    shop_bought.set(counter_key(giver_id, index), saturating_add(shop_bought_count(giver_id, index), n));
}

// Not const, unlike the lifetime count, because reading may first start a new week.
int64_t Player::shop_bought_weekly_count(const std::string& giver_id, int64_t index) {
    _rollover_weekly();
    return eng::whole(eng::dict_of(shop_bought_weekly, "counts"), counter_key(giver_id, index), 0);
}

void Player::add_shop_bought_weekly(const std::string& giver_id, int64_t index, int64_t n) {
    _rollover_weekly();
    eng::Var counts = shop_bought_weekly.get("counts");
    // Missing or malformed counts start again as an empty table instead of failing in as_dict.
    if (!counts.is_dict()) counts = eng::Dict();
    eng::Dict table = counts.as_dict();
    const std::string key = counter_key(giver_id, index);
    table.set(key, saturating_add(eng::whole(table, key, 0), n));
    // Written back explicitly, which also stores the table when it was newly made above.
    shop_bought_weekly.set("counts", table);
}

// ---- buying -------------------------------------------------------------------------------------

bool Player::buy_shop_item(const std::string& giver_id, int64_t index, bool silent, bool batch) {
    // 1.
    if (!shop_system::unlocked(giver_id)) return false;

    // 2. An index outside the list has no type; no good is ever free.
    const std::string type = shop_system::good_type(giver_id, index);
    const int64_t count = shop_system::good_count(giver_id, index);
    const int64_t price = shop_system::good_price(giver_id, index);
    // Refused without a toast, unlike the refusals below, which tell the player why.
    if (type.empty() || price <= 0) return false;
    const std::string name = item_db::get_equip_name(type);

    // 3.
    const int64_t limit = shop_system::buy_limit(giver_id, index);
    // A limit of 0 or less means no limit. With a limit of 3, counts 0 to 2 may buy and count 3 is
    // refused.
    if (limit > 0 && shop_bought_count(giver_id, index) >= limit) {
        _show_toast(eng::format("%s 已售罄（限购 %d 份）", name, limit));
        return false;
    }

    // 4.
    const int64_t weekly = shop_system::buy_limit_weekly(giver_id, index);
    if (weekly > 0 && shop_bought_weekly_count(giver_id, index) >= weekly) {
        _show_toast(eng::format("%s 本周已售罄（每周限购 %d 份）", name, weekly));
        return false;
    }

    // 5.
    if (gold < price) {
        // The same price is charged in step 9, whose result is not checked, so this test has to
        // stay ahead of it.
        _show_toast(eng::format("金币不够，还差 %d", price - gold));
        return false;
    }

    // 6. A bought item is level 1 whatever the buyer's level.
    const int64_t good_level = shop_system::good_level(giver_id, index);
    const eng::Dict stats = item_db::gen_item_stats(type, good_level, good_level);

    // 7.
    if (_inventory_add(type, stats, count, batch) < 0) {
        // The goods go in before anything is counted or paid, so a full backpack costs neither
        // gold nor a share of the limits.
        _show_toast("背包满了，放不下");
        return false;
    }

    // 8.
    add_shop_bought(giver_id, index);
    // Both tables are updated even for a good without limits. Neither call is given count, the
    // number of items in the good.
    add_shop_bought_weekly(giver_id, index);

    // 9.
    spend_gold(price);

    // 10.
    if (!silent) {
        _show_toast(eng::format("买下 %s ×%d（-%d 金币）", name, count, price));
        _log_message("item", eng::format("商店购买：%s ×%d（-%d 金币）", name, count, price));
    }

    // 11. A batch's caller sends the backpack notice and refreshes once, at its end.
    if (!batch) _refresh_panels();
    return true;
}

// ---- selling ------------------------------------------------------------------------------------

bool Player::sell_shop_item(int64_t slot, const std::string& giver_id, int64_t count) {
    // 1.
    if (!shop_system::unlocked(giver_id)) return false;

    // 2., 3.
    if (slot < 0 || slot >= inventory_capacity || slot >= inventory.size() || !inventory[slot].is_dict()) return false;
    eng::Dict record = inventory[slot].as_dict();

    // 4.
    if (_item_locked(record)) {
        _show_toast("这件东西锁着，解锁后才能卖");
        return false;
    }

    // 5.
    eng::Dict basis = eng::dict_of(record, "stats");
    const std::string type = eng::text(record, "type");
    // An item without stats of its own is priced by its type alone.
    if (basis.empty()) basis = eng::Dict{{"type", type}};
    const int64_t unit = shop_system::recycle_price(basis, giver_id);
    if (unit <= 0) {
        _show_toast("这个东西俺不收");
        return false;
    }

    // 6.
    const int64_t held = std::max<int64_t>(1, eng::whole(record, "count", 1));
    // A missing or non-positive stored count is taken as 1, so the clamp's bounds are never
    // reversed. With 5 held, asking for 9 sells 5 and asking for 0 sells 1.
    const int64_t sold = std::clamp<int64_t>(count, 1, held);

    // 7.
    const int64_t earned = saturating_mul(unit, sold);
    add_gold(earned);

    // 8.
    if (sold >= held) inventory[slot] = eng::Var();
    else record.set("count", held - sold);

    // 9.
    _on_inventory_changed();

    // 10.
    const std::string name = item_db::get_equip_name(type);
    _show_toast(eng::format("卖出 %s ×%d（+%d 金币）", name, sold, earned));
    _log_message("item", eng::format("商店回收：%s ×%d（+%d 金币）", name, sold, earned));

    // 11.
    _refresh_panels();
    return true;
}

// The caller supplies the item's stats and unit price, and the purchase counters are not touched.
// Gold is checked, the item added and only then the price paid, so a refusal leaves the purse as
// it was.
bool Player::buyback_sold_item(const std::string& type, const eng::Dict& stats, int64_t count, int64_t unit_price) {
    if (type.empty() || count <= 0 || unit_price <= 0) return false;
    // Three items at 40 cost 120; with 100 gold the toast reports 20 missing.
    const int64_t cost = saturating_mul(unit_price, count);
    if (gold < cost) {
        _show_toast(eng::format("金币不够买回，还差 %d", cost - gold));
        return false;
    }
    // A deep copy, so that writing the type does not alter the caller's dictionary and the
    // backpack item shares no nested values with it.
    eng::Dict copy = stats.duplicate(true);
    copy.set("type", type);
    if (_inventory_add(type, copy, count) < 0) {
        _show_toast("背包放不下，先把东西清一清");
        return false;
    }
    spend_gold(cost);
    const std::string name = item_db::get_equip_name(type);
    _show_toast(eng::format("买回 %s ×%d（-%d 金币）", name, count, cost));
    _log_message("item", eng::format("商店买回：%s ×%d（-%d 金币）", name, count, cost));
    _refresh_panels();
    return true;
}

}  // namespace game
