#pragma once
// The skill table (data/skills.json): skill id -> skill entry. Read once through
// the data loader and kept; the casters, the passive loadout and the screens read
// entries from here.

#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::skill_db {

constexpr std::string_view SKILLS_PATH = "data/skills.json";

/// The table, kept after the first success; empty (and asked again next time) when the file gives no object.
eng::Dict load_skills_config();
/// The skill's entry, or an empty one for an id not in the table.
eng::Dict get_skill_entry(std::string_view skill_id);
/// The entry's `name`, or the id itself.
std::string get_skill_name(std::string_view skill_id);
/// Forgets the table (tests).
void reset();

}  // namespace game::skill_db
