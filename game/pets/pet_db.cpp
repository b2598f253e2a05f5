#include "game/pets/pet_db.h"

#include <string>

#include "engine/core/log.h"
#include "game/startup/data_loader.h"

namespace game::pet_db {

namespace {

eng::Dict g_table;
bool g_loaded = false;

}  // namespace

eng::Dict load_pet_config() {
    if (g_loaded) return g_table;
    const eng::Var parsed = DataLoader::load_json(std::string(PET_TYPES_PATH));
    if (!parsed.is_dict()) {
        eng::log::error("宠物配置文件 JSON 解析失败: " + std::string(PET_TYPES_PATH));
        return eng::Dict();
    }
    g_table = parsed.as_dict();
    g_loaded = true;
    return g_table;
}

void reset() {
    g_table = eng::Dict();
    g_loaded = false;
}

}  // namespace game::pet_db
