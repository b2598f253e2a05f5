/*
 * Keeps one process-wide record of the current day and rolls it when the local date differs from
 * the recorded one. ensure_daily_target drives both kill quests: it rolls the day, keeps a monster
 * that is still in the pool, or picks a new one, writes it into the quest definition and restarts
 * the quest. The dungeon counters read and write the same record without looking at the date, so
 * auto_reset_on_new_day has to run before they describe today. The hunt should be ensured before
 * the forge, which reads the hunt's pick.
 */
#include "game/quests/daily_system.h"

#include <algorithm>
#include <iterator>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/random.h"
#include "game/base/data_loader.h"
#include "game/quests/quest_system.h"

namespace game::daily_system {

namespace {

// The default values are the state of a fresh day, and a roll assigns a whole new record, so a
// field added here is reset with the day without further code. to_save and from_save list their
// fields by hand and need the new one too.
struct DailyRecord {
    std::string last_date;
    int64_t entered = 0;
    bool refreshed = false;
    bool cleared = false;
    std::string hunt_monster_id;
    std::string hunt_monster_name;
    std::string forge_monster_id;
    std::string forge_monster_name;
};

DailyRecord g_daily;

// A monster's tier by the end of its type id; any other id is tier 1.
struct TierSuffix {
    std::string_view suffix;
    int tier;
};
constexpr std::array<TierSuffix, 2> TIER_SUFFIXES = {{{"_elite", 3}, {"_big", 2}}};

// One of the two daily kill quests and the record fields that hold its monster.
struct DailyTarget {
    // The member pointers and the function pointer let ensure_daily_target serve both quests with
    // one body; the two constants below differ in these fields alone.
    std::string_view quest_id;
    std::string DailyRecord::*monster_id;
    std::string DailyRecord::*monster_name;
    void (*write_target)(std::string_view monster_id, std::string_view label);
    bool avoids_hunt;
};

constexpr DailyTarget HUNT = {quest_system::DAILY_HUNT_ID, &DailyRecord::hunt_monster_id,
                              &DailyRecord::hunt_monster_name, quest_system::set_daily_hunt_target, false};
constexpr DailyTarget FORGE = {quest_system::DAILY_FORGE_ID, &DailyRecord::forge_monster_id,
                               &DailyRecord::forge_monster_name, quest_system::set_daily_forge_target, true};

// "wolf_elite" gives 3, "wolf_big" 2 and "wolf" 1.
int tier_of(std::string_view type_id) {
    for (const TierSuffix& t : TIER_SUFFIXES)
        if (type_id.ends_with(t.suffix)) return t.tier;
    return 1;
}

// The quest check comes first, so without the quest neither the date nor the record is touched. A
// kept monster leaves the quest's progress alone; a new pick restarts it.
void ensure_daily_target(const DailyTarget& target, int level) {
    if (!quest_system::has_quest(target.quest_id)) return;
    auto_reset_on_new_day();

    // Today's monster stays, whatever the level, while it still spawns somewhere.
    const std::vector<PoolMonster> pool = monster_pool();
    std::string& kept_id = g_daily.*target.monster_id;
    std::string& kept_name = g_daily.*target.monster_name;
    if (!kept_id.empty()) {
        const bool in_pool = std::any_of(pool.begin(), pool.end(), [&](const PoolMonster& m) { return m.id == kept_id; });
        if (in_pool) {
            // The definition may have been read afresh since the pick (a load): write it again.
            target.write_target(kept_id, kept_name);
            // Returning before reset_one matters: this runs again during the same day, and
            // restarting here would wipe the kills counted so far.
            return;
        }
        // A monster that has left the pool is forgotten, and the code below picks again as if
        // nothing had been chosen today.
        kept_id.clear();
        kept_name.clear();
    }

    std::vector<PoolMonster> candidates = candidates_for_level(pool, level);
    const std::string& hunt_id = g_daily.hunt_monster_id;
    if (target.avoids_hunt && !hunt_id.empty()) {
        std::vector<PoolMonster> others;
        std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(others),
                     [&](const PoolMonster& m) { return m.id != hunt_id; });
        // The hunt's monster is given up only while another remains. With the hunt's monster as
        // sole candidate, the commission shares it.
        if (!others.empty()) candidates = std::move(others);
    }
    // The level can rule out the whole pool: at level 3 only tier 1 is allowed, so a pool of
    // "_big" monsters leaves no candidate and the level limit is dropped.
    if (candidates.empty()) candidates = pool;
    if (candidates.empty()) return;

    const PoolMonster& pick = candidates[size_t(eng::random::pick_index(int64_t(candidates.size())))];
    kept_id = pick.id;
    kept_name = pick.name;
    target.write_target(kept_id, kept_name);
    // Restarted after the target is written, so the quest begins at zero with the new monster.
    quest_system::reset_one(target.quest_id);
}

}  // namespace

int64_t max_entries() { return BASE_ENTRIES + (g_daily.refreshed ? MAX_REFRESH : 0); }

// The count of entries has no upper bound, so it can pass the maximum: 2 entered against 1 allowed
// gives 0, not -1.
int64_t remaining_entries() { return std::max<int64_t>(0, max_entries() - g_daily.entered); }

bool can_enter() { return g_daily.entered < max_entries(); }

bool can_refresh_ad() { return !g_daily.refreshed; }

void on_dungeon_entered() { ++g_daily.entered; }

void refresh_dungeon() {
    // The refresh counts for today: a record from another day (the ad ran past midnight, or
    // nothing opened the screen today) is rolled first, or the next opening would drop it.
    auto_reset_on_new_day();
    g_daily.refreshed = true;
}

void on_dungeon_cleared() { g_daily.cleared = true; }

bool dungeon_cleared() { return g_daily.cleared; }

eng::Dict to_save() {
    return eng::Dict{
        {"last_date", g_daily.last_date},
        {"entered", g_daily.entered},
        {"refreshed", g_daily.refreshed},
        {"cleared", g_daily.cleared},
        {"hunt_id", g_daily.hunt_monster_id},
        {"hunt_name", g_daily.hunt_monster_name},
        {"forge_id", g_daily.forge_monster_id},
        {"forge_name", g_daily.forge_monster_name},
    };
}

void from_save(const eng::Var& saved) {
    reset();
    if (!saved.is_dict()) return;
    const eng::Dict d = saved.as_dict();
    // The saved date is taken over as it stands. If it is not today's, the next
    // auto_reset_on_new_day discards everything loaded here.
    g_daily.last_date = eng::text(d, "last_date");
    g_daily.entered = eng::whole(d, "entered", 0);
    g_daily.refreshed = eng::flag(d, "refreshed");
    g_daily.cleared = eng::flag(d, "cleared");
    g_daily.hunt_monster_id = eng::text(d, "hunt_id");
    g_daily.hunt_monster_name = eng::text(d, "hunt_name");
    g_daily.forge_monster_id = eng::text(d, "forge_id");
    g_daily.forge_monster_name = eng::text(d, "forge_name");
}

void reset() { g_daily = DailyRecord{}; }

std::string today_text() {
    const eng::clock::LocalDate today = eng::clock::local_date();
    return eng::format("%04d-%02d-%02d", today.year, today.month, today.day);
}

std::vector<PoolMonster> monster_pool() {
    std::vector<PoolMonster> pool;
    const eng::Var table = DataLoader::load_json(std::string(NPC_TYPES_PATH));
    const eng::Var types = table.is_dict() ? table.as_dict().get("types") : eng::Var();
    const eng::Var scenes = DataLoader::load_json(std::string(MONSTER_SCENES_PATH));
    if (!types.is_dict() || !scenes.is_dict()) return pool;

    for (const auto& [key, value] : types.as_dict()) {
        const std::string id = key.as_text();
        if (!value.is_dict() || id.ends_with("_boss")) continue;
        const eng::Dict entry = value.as_dict();
        if (eng::text(entry, "race") != "monster") continue;
        // The same key joins both tables: the type must have a non-empty scene list under its own
        // id.
        const eng::Var spawns_in = scenes.as_dict().get(key);
        if (!spawns_in.is_array() || spawns_in.as_array().empty()) continue;
        std::string name = eng::text(entry, "name");
        pool.push_back(PoolMonster{id, name.empty() ? id : std::move(name), tier_of(id)});
    }
    return pool;
}

// The last row whose from_level is reached wins, so the rows must stay in ascending order. Level
// 10 passes the rows for 1 and 6 but not 16 and gives 2; level 0 passes none and keeps the first
// row's 1.
int highest_tier_for_level(int level) {
    int highest = TIER_BY_LEVEL.front().highest_tier;
    for (const TierStep& step : TIER_BY_LEVEL)
        if (level >= step.from_level) highest = step.highest_tier;
    return highest;
}

std::vector<PoolMonster> candidates_for_level(const std::vector<PoolMonster>& pool, int level) {
    const int highest = highest_tier_for_level(level);
    std::vector<PoolMonster> out;
    std::copy_if(pool.begin(), pool.end(), std::back_inserter(out), [&](const PoolMonster& m) { return m.tier <= highest; });
    return out;
}

void ensure_daily_hunt(int level) { ensure_daily_target(HUNT, level); }

// Called after the hunt, so the commission can stay clear of the hunt's monster.
void ensure_daily_forge(int level) { ensure_daily_target(FORGE, level); }

void auto_reset_on_new_day() {
    // Any other date counts as a new day, an earlier one too (a clock set back).
    const std::string today = today_text();
    if (today == g_daily.last_date) return;

    g_daily = DailyRecord{};
    // Stamped at once, so further calls on the same day return early and leave the new counters
    // and the accepted quest alone.
    g_daily.last_date = today;
    quest_system::reset_one(DAILY_QUEST_ID);
}

}  // namespace game::daily_system
