#include "game/quests/daily_system.h"

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "game/quests/quest_system.h"

namespace game::daily_system {

namespace {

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

}  // namespace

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

void auto_reset_on_new_day() {
    // Any other date counts as a new day, an earlier one too (a clock set back).
    const std::string today = today_text();
    if (today == g_daily.last_date) return;

    g_daily = DailyRecord{};
    g_daily.last_date = today;
    quest_system::reset_one(DAILY_QUEST_ID);
}

}  // namespace game::daily_system
