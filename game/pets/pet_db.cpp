#include "game/pets/pet_db.h"

#include <string>

#include "game/base/data_loader.h"

namespace game::pet_db {

namespace {

KeptTable g_table(PET_TYPES_PATH);

}  // namespace

eng::Dict load_pet_config() { return g_table.get("宠物配置文件 JSON 解析失败: "); }

void reset() {
    g_table.reset();
}

}  // namespace game::pet_db
