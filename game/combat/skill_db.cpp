#include "game/combat/skill_db.h"

#include "game/base/data_loader.h"

namespace game::skill_db {

namespace {

KeptTable g_table(SKILLS_PATH);

}  // namespace

eng::Dict load_skills_config() { return g_table.get("技能配置文件 JSON 解析失败: "); }

eng::Dict get_skill_entry(std::string_view skill_id) {
    eng::Var entry = load_skills_config().get(eng::Var(skill_id));
    return entry.is_dict() ? entry.as_dict() : eng::Dict();
}

std::string get_skill_name(std::string_view skill_id) {
    return eng::text(get_skill_entry(skill_id), "name", skill_id);
}

void reset() {
    g_table.reset();
}

}  // namespace game::skill_db
