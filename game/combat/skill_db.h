#pragma once
// The skill table (data/skills.json): skill id -> skill entry, in file order. Read once
// through the data loader and kept for the run; every caster, rule and screen looks an
// entry up at the moment it needs it. The table is shared, read-only data: nobody
// changes an entry, and a reader that keeps a nested dictionary beyond the call copies it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace game::skill_db {

/// The game data path of the table.
constexpr std::string_view SKILLS_CONFIG_PATH = "data/skills.json";

/// The whole table, id -> entry, kept after the first success.
/// @note A file that is missing or is not a JSON object logs
///       "技能配置文件 JSON 解析失败: data/skills.json" and gives an empty table; nothing is
///       kept, so the next call asks (and logs) again.
eng::Dict load_skills_config();
/// The entry of that id (the shared one, not a copy), or an empty dictionary.
/// @note Readers treat an empty entry as a skill that does not exist.
eng::Dict get_skill_entry(std::string_view skill_id);
/// The entry's `name` as text, or the id itself when the entry or its name is missing.
std::string get_skill_name(std::string_view skill_id);
/// The entry's `icon` as text, "" when missing.
std::string get_skill_icon(std::string_view skill_id);
/// Every id of the table, in file order, passives included.
std::vector<std::string> get_all_skill_ids();
/// The ids whose entry's `passive` does not count as true, in file order.
std::vector<std::string> get_all_active_skill_ids();
/// Forgets the table (tests).
void reset();

}  // namespace game::skill_db
