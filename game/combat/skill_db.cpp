#include "game/combat/skill_db.h"

#include "engine/core/log.h"
#include "game/startup/data_loader.h"

namespace game::skill_db {

namespace {

eng::Dict g_table;
bool g_loaded = false;

}  // namespace

eng::Dict load_skills_config() {
    if (g_loaded) return g_table;
    eng::Var parsed = DataLoader::load_json(std::string(SKILLS_PATH));
    if (!parsed.is_dict()) {
        eng::log::error("技能配置文件 JSON 解析失败: " + std::string(SKILLS_PATH));
        return eng::Dict();
    }
    g_table = parsed.as_dict();
    g_loaded = true;
    return g_table;
}

eng::Dict get_skill_entry(std::string_view skill_id) {
    eng::Var entry = load_skills_config().get(eng::Var(skill_id));
    return entry.is_dict() ? entry.as_dict() : eng::Dict();
}

std::string get_skill_name(std::string_view skill_id) {
    return eng::text(get_skill_entry(skill_id), "name", skill_id);
}

void reset() {
    g_table = eng::Dict();
    g_loaded = false;
}

}  // namespace game::skill_db
