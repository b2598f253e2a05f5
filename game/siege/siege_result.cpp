/*
 * Turns the outcome of a siege into changes to the town and a written report. `settle` works in a
 * fixed order: the fallen, the survivors, the emptied houses, then on a defeat the city hall; each
 * step adds to the lists and totals that become the report, and the text is rendered last from
 * those fields. `deliver` does the player's share afterwards (return point, quest, notices) and
 * ends with a save. `apply` runs the two in that order; a caller that has no player yet can settle
 * first and deliver the same report later.
 */
#include "game/siege/siege_result.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/base/scene_titles.h"
#include "game/citizens/citizen_system.h"
#include "game/base/notice_target.h"
#include "game/combat/level_system.h"
#include "game/siege/siege_roster.h"
#include "game/town/build_db.h"
#include "game/town/build_state.h"
#include "game/town/town_player.h"

namespace game::siege_result {

namespace {

std::string profession_label(std::string_view profession) {
    for (const auto& [id, label] : PROFESSION_LABELS)
        if (id == profession) return std::string(label);
    // An id without a label is shown as it is, so a new profession still appears in the report.
    return std::string(profession);
}

// Gives `fallback` for a missing, non-numeric, NaN or infinite value. Callers clamp or add the
// result, and a NaN would spread through that arithmetic into hit points and experience.
double finite(const eng::Dict& d, const eng::Var& key, double fallback) {
    const eng::Var v = d.get(key);
    return v.is_num() && std::isfinite(v.as_real()) ? v.as_real() : fallback;
}

/// Takes every direct child of the current scene that is a building body of the uid out of it.
void free_building_bodies(eng::SceneTree* tree, std::string_view uid) {
    eng::Node* scene = tree ? tree->current_scene() : nullptr;
    // An empty uid is refused because it would equal the text of a child whose `build_uid` is
    // empty.
    if (!scene || uid.empty()) return;
    // Matches are gathered first and released afterwards, so the walk over `children()` is
    // finished before any body is touched.
    std::vector<eng::Node*> doomed;
    for (eng::Node* child : scene->children())
        if (dynamic_cast<eng::Node3D*>(child) && child->get_meta("build_uid").as_text() == uid) doomed.push_back(child);
    for (eng::Node* node : doomed) node->queue_free();
}

std::string join(const eng::Array& items, std::string_view sep) {
    std::string out;
    for (int64_t i = 0; i < items.size(); ++i) out += (i ? std::string(sep) : std::string()) + items[i].as_text();
    return out;
}

std::string date_text(double at) {
    const auto d = eng::clock::local_date(at);
    return eng::format("%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
}

}  // namespace

std::string citizen_label(const eng::Dict& citizen) {
    const std::string name = eng::text(citizen, "name", "城民");
    const std::string profession = eng::text(citizen, "profession");
    return profession.empty() ? name : profession_label(profession) + "·" + name;
}

std::string _city_name(std::string_view scene_path) { return scene_titles::title_of(scene_path); }

// Changes the town directly and returns the report. `roster` supplies the defenders' uids, names
// and hit point limits, and its order is the order of the survivors; `wave` is only counted.
eng::Dict settle(eng::SceneTree* tree, const eng::Dict& result, const eng::Array& roster, const eng::Array& wave,
                 std::string_view target_scene, std::string_view mode) {
    BuildState& town = build_state_ref::get_state(tree);
    const eng::Array dead = eng::array_of(result, "dead_citizens");
    const eng::Dict citizens_hp = eng::dict_of(result, "citizens_hp");
    const eng::Dict exp_gain = eng::dict_of(result, "exp_gain");
    // A result without "victory" counts as a win, so the hall falls only on an explicit false
    // value. `report_text` uses the same default.
    const bool victory = result.has("victory") ? result.get("victory").truthy() : true;
    eng::Dict by_uid;
    for (const eng::Var& r : roster)
        if (r.is_dict() && !by_uid.has(eng::text(r.as_dict(), "uid"))) by_uid.set(eng::text(r.as_dict(), "uid"), r);

    // The fallen leave the town for good; a companion among them leaves the companion slot.
    eng::Array fallen;
    std::unordered_set<std::string> fallen_uids;
    for (const eng::Var& v : dead) {
        const std::string uid = v.as_text();
        // `insert(...).second` is false for a uid seen before, so a citizen listed dead twice is
        // removed and reported once.
        if (uid.empty() || !fallen_uids.insert(uid).second) continue;
        // The roster's label is the fallback for a citizen the town no longer holds; when
        // `remove_citizen` returns a record, its label replaces this one.
        std::string label = citizen_label(by_uid.get(uid).as_dict());
        const eng::Dict removed = town.remove_citizen(uid);
        if (!removed.empty()) {
            label = citizen_label(removed);
            town.clear_teamed_uid(uid);
        }
        fallen.push_back(label);
    }
    if (!fallen_uids.empty()) {
        eng::Array records;
        for (const std::string& uid : fallen_uids) records.push_back(eng::Dict{{"uid", uid}});
        citizen_system::_despawn_nodes(tree, records);
    }

    // Survivors: wounds kept, experience earned, levels gained.
    eng::Array survivors, leveled, exp_lines;
    const int64_t max_level = level_system::max_level();
    for (const eng::Var& r : roster) {
        if (!r.is_dict()) continue;
        const eng::Dict unit = r.as_dict();
        const std::string uid = eng::text(unit, "uid");
        if (fallen_uids.count(uid)) continue;
        eng::Dict record = town.citizen_by_uid(uid);
        // A unit without a town record earns nothing and is not listed as a survivor, though it
        // still counts among the defenders below.
        if (record.empty()) continue;
        const std::string label = citizen_label(record);
        // A negative gain counts as zero, so a siege cannot take experience away.
        const double gain = std::max(0.0, finite(exp_gain, uid, 0.0));

        const int64_t old_level = std::clamp<int64_t>(eng::whole(record, "level", 1), 1, max_level);
        int64_t level = old_level;
        double exp = std::max(0.0, finite(record, "exp", 0.0)) + gain;
        // Each level's cost is paid out of the total and the rest carries over. If levels 3 and 4
        // cost 80 and 120, a level 3 citizen with 50 who gains 100 pays 80 and ends at level 4
        // with 70. At the top level experience goes on adding up unspent, and a cost of zero or
        // less ends the loop instead of giving free levels.
        while (level < max_level) {
            const double need = double(level_system::exp_to_next(int(level)));
            if (need <= 0.0 || exp < need) break;
            exp -= need;
            ++level;
        }
        // Level and experience must be set before the hit points: `citizen_unit` below builds its
        // unit from this record, and `max_hp` has to be the one for the new level.
        record.set("level", level);
        record.set("exp", exp);

        std::string state;
        if (level > old_level) {
            const double max_hp = eng::num(siege_roster::citizen_unit(record), "max_hp", 1.0);
            record.set("hp", max_hp);
            state = "升级后满血";
            leveled.push_back(eng::format("%s → Lv.%d", label, level));
        } else {
            // Without a level-up the limit comes from the roster's unit, and a missing hit point
            // entry means full health. The 0.01 margin absorbs rounding: with a limit of 120,
            // 119.995 still reads as unhurt, while 45 reads as wounded.
            const double max_hp = std::max(1.0, finite(unit, "max_hp", 1.0));
            const double hp = std::clamp(finite(citizens_hp, uid, max_hp), 0.0, max_hp);
            record.set("hp", hp);
            state = hp >= max_hp - 0.01 ? "毫发无损" : "残血";
        }
        survivors.push_back(eng::Dict{{"name", label}, {"state", state}});
        // Only the printed figure is rounded: a gain of 12.6 shows as +13, while the record
        // received 12.6.
        if (gain > 0.0)
            exp_lines.push_back(eng::format("%s +%d", eng::text(unit, "name", "城民"), int64_t(std::llround(gain))));
    }

    // Houses once lived in and empty now are lost, with their bodies in the loaded scene.
    eng::Array houses_lost;
    int64_t pop_lost = 0;
    // Walks a copy, because `remove_placed` changes `town.placed` during the loop. This step comes
    // after the fallen have left, since their leaving is what can empty a house.
    for (const eng::Var& v : town.placed.duplicate()) {
        if (!v.is_dict()) continue;
        const eng::Dict entry = v.as_dict();
        const std::string uid = eng::text(entry, "uid"), type = eng::text(entry, "type");
        if (build_db::get_category(type) != "house" || !town.house_abandoned(uid)) continue;
        town.remove_placed(uid);
        free_building_bodies(tree, uid);
        const int64_t beds = build_db::get_pop_capacity(type);
        // Adds up the beds of the lost houses: two houses with 4 and 6 beds give two entries and a
        // capacity loss of 10.
        pop_lost += beds;
        houses_lost.push_back(eng::Dict{{"uid", uid}, {"type", type}, {"pop", beds}});
    }

    // A lost siege takes the lord manor, and with it the city.
    bool hall_razed = false;
    if (!victory) {
        for (const eng::Var& v : town.placed_in_scene(target_scene)) {
            const eng::Dict entry = v.as_dict();
            if (!build_db::is_city_hall(eng::text(entry, "type"))) continue;
            const std::string uid = eng::text(entry, "uid");
            free_building_bodies(tree, uid);
            town.destroy_placed(uid);
            // The player's part (its return point, which saves) waits for `deliver`.
            town.reconcile_city(nullptr);
            // Stays false when the lost scene had no city hall, and then both the report line and
            // the player's part in `deliver` are skipped. The loop stops at the first hall found.
            hall_razed = true;
            break;
        }
    }

    const double at = eng::clock::unix_time();
    int64_t guards = 0;
    // The flag adds 0 or 1, and an entry that is not a dictionary adds 0. Whoever is not a guard
    // counts as a civilian: 12 entries with 5 guards give 7.
    for (const eng::Var& r : roster) guards += r.is_dict() && eng::flag(r.as_dict(), "is_guard");
    // A missing phase counts as 1, which means the guards' line held; 2 or more marks it as
    // broken.
    const int64_t phase_reached = eng::whole(result, "phase_reached", 1);
    eng::Dict report{
        {"at", int64_t(std::floor(at))},
        {"date", date_text(at)},
        {"scene", std::string(target_scene)},
        {"city", _city_name(target_scene)},
        {"mode", std::string(mode)},
        {"defenders", roster.size()},
        {"guards", guards},
        {"civilians", std::max<int64_t>(0, roster.size() - guards)},
        {"attackers", wave.size()},
        {"killed", eng::array_of(result, "dead_monsters").size()},
        {"victory", victory},
        {"reason", eng::text(result, "reason")},
        {"phase_reached", phase_reached},
        {"line_broken", phase_reached >= 2},
        {"guard_hold_seconds", finite(result, "phase1_turns", 0.0) * SIM_DT},
        {"turns", eng::whole(result, "turns", 0)},
        {"dead_citizens", fallen},
        {"survivors", survivors},
        {"leveled", leveled},
        {"exp_lines", exp_lines},
        {"houses_lost", houses_lost},
        {"pop_capacity_lost", pop_lost},
        {"hall_razed", hall_razed},
    };
    // Comes last because `report_text` reads the finished fields of this same report.
    report.set("text", report_text(report));
    return report;
}

// Does nothing, not even the save, without a player or with one about to be deleted; what `settle`
// did to the town stands either way.
void deliver(eng::SceneTree* tree, const eng::Dict& report, eng::Node* player) {
    if (!player || player->is_queued_for_deletion()) return;
    auto* town_player = dynamic_cast<TownPlayer*>(player);
    if (eng::flag(report, "hall_razed")) {
        // The return point is cleared only if the town has no city scene left after `settle`
        // reconciled it.
        if (town_player && build_state_ref::get_state(tree).city_scene.empty()) town_player->clear_return_point();
        if (town_player) {
            town_player->reconcile_lord_manor_quest();
            town_player->_show_toast(HALL_RAZED_TOAST);
        }
        if (auto* unit = dynamic_cast<CombatUnit*>(player)) unit->_update_hud();
    }
    const std::string text = eng::text(report, "text");
    // The notice shows just the report's headline. For a text without a line break `find` returns
    // `npos`, and `substr` then takes the whole of it.
    if (auto* notice = dynamic_cast<NoticeTarget*>(player)) notice->show_notice(text.substr(0, text.find('\n')));
    // Runs after victories too, and last, so that the save follows the cleared return point and
    // the quest update.
    if (town_player) town_player->save_now();
}

eng::Dict apply(eng::SceneTree* tree, const eng::Dict& result, const eng::Array& roster, const eng::Array& wave,
                std::string_view target_scene, std::string_view mode, eng::Node* player) {
    const eng::Dict report = settle(tree, result, roster, wave, target_scene, mode);
    deliver(tree, report, player);
    return report;
}

std::string report_text(const eng::Dict& r) {
    std::vector<std::string> lines;
    lines.push_back(eng::format("【攻城战报】%s · %s", eng::text(r, "city", "城邦"), eng::text(r, "date")));
    lines.push_back(eng::format("守军 %d 人（守卫 %d / 平民 %d）· 来敌 %d 只（歼灭 %d）", eng::whole(r, "defenders"),
                                eng::whole(r, "guards"), eng::whole(r, "civilians"), eng::whole(r, "attackers"),
                                eng::whole(r, "killed")));
    // The guard count is tested first, so a town without guards gets its own line whatever
    // `line_broken` says.
    if (eng::whole(r, "guards") <= 0) lines.push_back("无守卫驻防，全员直接迎敌");
    else if (!eng::flag(r, "line_broken")) lines.push_back("卫兵防线未破，平民无一伤亡");
    else lines.push_back(eng::format("卫兵防线：坚守 %.0f 秒后失守 → 平民拿起武器", eng::num(r, "guard_hold_seconds")));

    const eng::Array dead = eng::array_of(r, "dead_citizens");
    lines.push_back(dead.empty() ? std::string("阵亡：无") : "阵亡：" + join(dead, "、"));
    const eng::Array survivors = eng::array_of(r, "survivors");
    if (!survivors.empty()) {
        eng::Array parts;
        for (const eng::Var& s : survivors)
            parts.push_back(eng::format("%s（%s）", eng::text(s.as_dict(), "name"), eng::text(s.as_dict(), "state")));
        lines.push_back("存活：" + join(parts, "、"));
    }
    if (!eng::array_of(r, "exp_lines").empty()) lines.push_back("经验：" + join(eng::array_of(r, "exp_lines"), "、"));
    if (!eng::array_of(r, "leveled").empty()) lines.push_back("升级：" + join(eng::array_of(r, "leveled"), "、"));
    // Depends on the beds lost, not on the number of houses, so houses without capacity add no
    // line by themselves.
    if (eng::whole(r, "pop_capacity_lost") > 0)
        lines.push_back(eng::format("损失：房屋 ×%d（人口上限 -%d）", eng::array_of(r, "houses_lost").size(),
                                    eng::whole(r, "pop_capacity_lost")));
    if (eng::flag(r, "hall_razed")) lines.push_back("主城：城主府被攻城方摧毁，城池湮灭");
    lines.push_back(std::string("结果：") + (!r.has("victory") || r.get("victory").truthy() ? "城邦守住" : "城邦沦陷"));

    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace game::siege_result
