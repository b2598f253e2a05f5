/*
 * Turns elapsed wall-clock time into items in the town store, and store stacks into backpack
 * items. A catch-up derives a citizen's interval from profession and level, divides the time since
 * `last_produce` by it, rolls an item per due cycle and advances the clock by the cycles settled.
 * Claiming works on the same store list, with the claim of everything built on the claim of a
 * single stack. The two halves share only the town state, so a claim that frees room lets the next
 * catch-up go on where a full store stopped it.
 */
#include "game/citizens/citizen_produce.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "game/base/notice_target.h"
#include "game/items/item_db.h"
#include "game/store_platform/time_capsule.h"
#include "game/town/build_state.h"
#include "game/town/town_player.h"

namespace game::citizen_produce {

namespace {

const Profession* profession_of(std::string_view id) {
    for (const Profession& p : PROFESSIONS)
        if (p.id == id) return &p;
    return nullptr;
}

bool is_live(const eng::Node* player) { return player && !player->is_queued_for_deletion(); }

// The node must not be null: both callers pass a player they have already checked.
const eng::SceneTree* tree_of(const eng::Node* node) { return node->is_inside_tree() ? node->tree() : nullptr; }

// Only exactly -1 asks for the clock; another negative value is taken as a time.
double now_or_clock(double now) { return now == -1 ? eng::clock::unix_time() : now; }

}  // namespace

// A straight line through 3.5 at level 1 and 1.0 at level 35, continued downwards until the floor
// holds: level 41 gives about 0.56, and from level 42 on the result stays 0.5.
double level_time_mult(int64_t level) {
    // A tampered level far below 1 would otherwise stretch the interval past any clock.
    const double lv = double(std::max<int64_t>(1, level));
    return std::max(MIN_TIME_MULT, 1.0 + (double(REF_LEVEL) - lv) / double(REF_LEVEL - 1) * (LOW_TIME_MULT - 1.0));
}

// An unknown profession and a guard both give 0, which callers must test before dividing by it. A
// breeder at level 1 gives 3600 × 3.5 = 12600 seconds.
int64_t interval_of(std::string_view profession, int64_t level) {
    const Profession* p = profession_of(profession);
    if (!p || p->interval <= 0) return 0;
    return int64_t(std::llround(double(p->interval) * level_time_mult(level)));
}

std::string label_of(std::string_view profession) {
    const Profession* p = profession_of(profession);
    return std::string(p ? p->label : profession);
}

// Walks the pool, subtracting weights from a draw between 0 and the total. With the alchemist's
// potions a draw of 99 leaves 66.2, 33.4 and 0.6 after the three entries of 32.8, then -0.4, so
// "potion_exp" is picked.
std::string _weighted_pick(std::span<const Weighted> pool) {
    double total = 0.0;
    for (const Weighted& w : pool) total += w.weight;
    if (total <= 0.0 || pool.empty()) return {};
    double r = eng::random::randf() * total;
    for (const Weighted& w : pool) {
        r -= w.weight;
        if (r <= 0.0) return std::string(w.type);
    }
    // Reached only when rounding leaves a tiny remainder after the last subtraction.
    return std::string(pool.back().type);
}

std::string rate_text(const eng::Dict& citizen) {
    const int64_t interval = interval_of(eng::text(citizen, "profession"), eng::whole(citizen, "level", REF_LEVEL));
    if (interval <= 0) return "不产出";
    if (interval < 3600) return eng::format("1个 / %d 分钟", std::max<int64_t>(1, std::llround(double(interval) / 60.0)));
    const double hours = double(interval) / 3600.0;
    const double whole_hours = std::round(hours);
    // Hours within 0.05 of a whole number print without a decimal, so 3.96 reads as 4 and not as
    // "4.0".
    if (std::abs(hours - whole_hours) <= 0.05) return eng::format("1个 / %d 小时", int64_t(whole_hours));
    return eng::format("1个 / %.1f 小时", hours);
}

int64_t max_catchup_seconds(eng::Node* player) {
    int64_t limit = MAX_CATCHUP_TIME_BASE;
    if (!is_live(player)) return limit;
    // SVIP is tested first and brings the VIP bonus along, whatever the player's own VIP flag:
    // 28800 + 14400 + 14400 = 57600 seconds.
    if (time_capsule::has_svip()) return limit + CATCHUP_BONUS_VIP + CATCHUP_BONUS_SVIP;
    if (auto* town_player = dynamic_cast<TownPlayer*>(player); town_player && town_player->is_vip_active())
        limit += CATCHUP_BONUS_VIP;
    return limit;
}

int64_t remaining(const eng::Dict& citizen, double now) {
    const int64_t interval = interval_of(eng::text(citizen, "profession"), eng::whole(citizen, "level", REF_LEVEL));
    if (interval <= 0) return -1;
    now = now_or_clock(now);
    // A record without the field counts as started now, which shows the whole interval.
    const double last = eng::num(citizen, "last_produce", now);
    const double elapsed = std::max(0.0, now - last);
    return int64_t(std::max(0.0, double(interval) - elapsed));
}

// An unknown profession or a guard matches no branch, leaves the type empty and so yields an empty
// dictionary.
eng::Dict roll(std::string_view profession, int64_t level) {
    std::string type;
    if (profession == "breeder") {
        type = eng::random::randf() < SLIME_EGG_CHANCE ? "slime_egg" : "pet_egg";
    } else if (profession == "blacksmith") {
        const std::vector<std::string> pool = gear_pool();
        if (pool.empty()) return eng::Dict();
        type = pool[size_t(eng::random::pick_index(int64_t(pool.size())))];
        // Returns early because gear stats are generated at the citizen's level, while the other
        // products share the level 1 stats below.
        return eng::Dict{{"type", type}, {"stats", item_db::gen_equip_stats(type, std::max<int64_t>(1, level))}, {"count", 1}};
    } else if (profession == "alchemist") {
        type = _weighted_pick(ALCHEMIST_POTIONS);
    } else if (profession == "grocer") {
        type = _weighted_pick(GROCER_POOL);
    }
    if (type.empty()) return eng::Dict();
    return eng::Dict{{"type", type}, {"stats", item_db::gen_item_stats(type, 1)}, {"count", 1}};
}

std::vector<std::string> gear_pool() {
    std::vector<std::string> pool;
    for (const auto& [type, entry] : item_db::load_equip_config())
        if (entry.is_dict() && item_db::is_gear_slot(eng::text(entry.as_dict(), "slot"))) pool.push_back(type.as_text());
    return pool;
}

eng::Dict catch_up_all(const eng::SceneTree* tree, double now, eng::Node* player) {
    now = now_or_clock(now);
    const int64_t now_whole = int64_t(std::floor(now));
    BuildState& town = build_state_ref::get_state(tree);
    const int64_t limit = max_catchup_seconds(player);
    int64_t produced = 0;
    bool full = false;
    eng::Array names;

    for (const eng::Var& entry : town.citizens) {
        if (!entry.is_dict()) continue;
        eng::Dict citizen = entry.as_dict();
        const std::string profession = eng::text(citizen, "profession");
        const int64_t level = eng::whole(citizen, "level", 1);
        const int64_t interval = interval_of(profession, level);
        if (interval <= 0) continue;

        const int64_t last = citizen.has("last_produce") ? eng::whole(citizen, "last_produce", 0) : now_whole;
        // A clock of 0 would count as running since 1970 and pay out a large backlog at once, so
        // it is started now and yields nothing this time.
        if (last <= 0) {
            citizen.set("last_produce", now_whole);
            continue;
        }

        // Whole cycles only, and never more than one limit's worth: the rest stays due.
        const double due = std::floor((now - double(last)) / double(interval));
        // For a breeder at level 35 with ten hours elapsed and no privileges, due is 10 and 28800
        // / 3600 is 8, so 8 cycles run and two hours stay due. The minimum is taken in doubles, so
        // a huge due count is cut down before the cast. A `last_produce` in the future gives a
        // negative count and is skipped with its clock unchanged.
        const int64_t cycles = int64_t(std::min({due, double(MAX_CATCHUP_CYCLES), double(limit / interval)}));
        if (cycles <= 0) continue;

        int64_t used = 0;
        const std::string uid = eng::text(citizen, "uid");
        // `used` counts settled cycles, not items: an empty roll still uses up its cycle, whereas
        // a refused item breaks out before the increment and stays due.
        for (; used < cycles; ++used) {
            const eng::Dict item = roll(profession, level);
            if (item.empty()) continue;
            const std::string type = eng::text(item, "type");
            if (town.store_add(type, eng::dict_of(item, "stats"), 1, uid) == 0) {
                full = true;
                break;
            }
            ++produced;
            names.push_back(item_db::get_equip_name(type));
        }

        // The clock moves by the cycles settled, not to now: an elapsed part of a cycle
        // carries over, and a refused item is produced again once there is room.
        if (used > 0) citizen.set("last_produce", last + used * interval);
        // Citizens further down the list are not visited, so their clocks stand still and their
        // backlog waits for a later catch-up.
        if (full) break;
    }

    if (full && is_live(player))
        if (auto* target = dynamic_cast<NoticeTarget*>(player)) target->show_notice(STORE_FULL_NOTICE);
    return eng::Dict{{"produced", produced}, {"full", full}, {"names", names}};
}

std::vector<std::string> unclaimed_lines(const eng::SceneTree* tree, const eng::Dict& citizen, int64_t limit) {
    const eng::Array stacks = build_state_ref::get_state(tree).store_items_of(eng::text(citizen, "uid"));
    std::vector<std::string> lines;
    for (const eng::Var& v : stacks) {
        const eng::Dict stack = v.as_dict();
        // Checked before a stack is added, so the summary appears only if something is left over:
        // with ten stacks and a limit of 8, the ninth pass writes "2" and stops.
        if (limit > 0 && int64_t(lines.size()) == limit) {
            lines.push_back(eng::format("· ……另有 %d 类未领取产出", stacks.size() - limit));
            break;
        }
        lines.push_back(eng::format("· %s ×%d", item_db::get_equip_name(eng::text(stack, "type")),
                                    std::max<int64_t>(1, eng::whole(stack, "count", 1))));
    }
    return lines;
}

std::string unclaimed_text(const eng::SceneTree* tree, const eng::Dict& citizen) {
    const std::vector<std::string> lines = unclaimed_lines(tree, citizen);
    if (lines.empty()) return "· 暂无未领取产出";
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

eng::Dict claim_one(eng::Node* player, int64_t index) {
    auto* town_player = is_live(player) ? dynamic_cast<TownPlayer*>(player) : nullptr;
    if (!town_player) return eng::Dict{{"ok", false}, {"reason", "背包不可用"}};
    BuildState& town = build_state_ref::get_state(tree_of(player));
    if (index < 0 || index >= town.town_store.size() || !town.town_store[index].is_dict())
        return eng::Dict{{"ok", false}, {"reason", "这一格是空的"}};

    const eng::Dict stack = town.town_store[index].as_dict();
    const std::string type = eng::text(stack, "type");
    const int64_t count = std::max<int64_t>(1, eng::whole(stack, "count", 1));
    // The backpack comes first and the store is reduced only after it accepts, so a refusal leaves
    // the stack where it was.
    if (town_player->_inventory_add(type, eng::dict_of(stack, "stats").duplicate(true), count, true) < 0)
        return eng::Dict{{"ok", false}, {"reason", "背包空间不足"}};
    town.store_take(index, count);
    return eng::Dict{{"ok", true}, {"count", count}, {"name", item_db::get_equip_name(type)}};
}

eng::Dict claim_all(eng::Node* player) {
    auto* town_player = is_live(player) ? dynamic_cast<TownPlayer*>(player) : nullptr;
    if (!town_player) return eng::Dict{{"taken", 0}, {"names", eng::Array()}, {"bag_full", false}};
    BuildState& town = build_state_ref::get_state(tree_of(player));

    int64_t taken = 0;
    bool bag_full = false;
    eng::Array names;
    // Entries that are no stack are passed over, not claimed and not removed.
    for (int64_t i = 0; i < town.town_store.size();) {
        if (!town.town_store[i].is_dict()) {
            ++i;
            continue;
        }
        const eng::Dict result = claim_one(player, i);
        // Player and entry were checked above, so the only refusal left here is the backpack's.
        if (!eng::flag(result, "ok")) {
            bag_full = true;
            break;
        }
        // The sum stops at INT64_MAX instead of overflowing when stack counts are huge.
        if (__builtin_add_overflow(taken, eng::whole(result, "count"), &taken)) taken = INT64_MAX;
        names.push_back(eng::text(result, "name"));
    }

    // Runs once after the loop, even when nothing was claimed, since the single claim does no
    // refresh.
    town_player->_on_inventory_changed();
    if (bag_full) town_player->_show_toast(BAG_FULL_TOAST);
    return eng::Dict{{"taken", taken}, {"names", names}, {"bag_full", bag_full}};
}

}  // namespace game::citizen_produce
