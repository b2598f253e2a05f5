/*
 * Serves skill entries and id lists from one table that is checked by skill_row and shared by
 * every lookup. All readers go through load_skills_config, so whichever is called first brings the
 * table in. A failed load shows up as an empty table, and then lookups give empty entries and the
 * lists are empty.
 */
#include "game/combat/skill_db.h"

#include "game/base/data_loader.h"

namespace game::skill_db {

namespace {

/// A skill the game can use: an object whose costs and reach are numbers of at least 0.
std::string skill_row(std::string_view, std::string_view, eng::Var& row) {
    // An empty text means the row passed. The object test comes first because the loop below reads
    // the row as a dictionary.
    if (std::string why = row_is_object(row); !why.empty()) return why;
    for (const char* key : {"mana_cost", "cooldown", "range"})
        if (std::string why = number_at_least(row.as_dict(), key, 0.0); !why.empty()) return why;
    return {};
}

KeptTable g_table(SKILLS_CONFIG_PATH, {}, skill_row);

}  // namespace

eng::Dict load_skills_config() { return g_table.get("技能配置文件 JSON 解析失败: "); }

eng::Dict get_skill_entry(std::string_view skill_id) {
    if (skill_id.empty()) return eng::Dict();
    // The pointer is used after the returned dictionary handle is gone, so it relies on the table
    // keeping its data.
    const eng::Var* entry = load_skills_config().find_text(skill_id);
    return entry && entry->is_dict() ? entry->as_dict() : eng::Dict();
}

std::string get_skill_name(std::string_view skill_id) {
    return eng::text(get_skill_entry(skill_id), "name", skill_id);
}

std::string get_skill_icon(std::string_view skill_id) { return eng::text(get_skill_entry(skill_id), "icon"); }

std::vector<std::string> get_all_skill_ids() {
    std::vector<std::string> ids;
    for (const auto& [id, entry] : load_skills_config()) ids.push_back(id.as_text());
    return ids;
}

std::vector<std::string> get_all_active_skill_ids() {
    std::vector<std::string> ids;
    for (const auto& [id, entry] : load_skills_config())
        if (!eng::flag(entry.as_dict(), "passive")) ids.push_back(id.as_text());
    return ids;
}

void reset() { g_table.reset(); }

}  // namespace game::skill_db
