#include "game/items/item_db.h"

#include "game/startup/data_loader.h"

namespace game::item_db {

namespace {

eng::Dict g_table;
bool g_loaded = false;

}  // namespace

eng::Dict load_equip_config() {
    if (g_loaded) return g_table;
    eng::Var parsed = DataLoader::load_json(std::string(EQUIPMENT_PATH));
    if (!parsed.is_dict()) return eng::Dict();
    g_table = parsed.as_dict();
    g_loaded = true;
    return g_table;
}

std::string get_equip_name(std::string_view type_id) {
    eng::Var entry = load_equip_config().get(eng::Var(type_id));
    return entry.is_dict() ? eng::text(entry.as_dict(), "name", type_id) : std::string(type_id);
}

std::string get_equip_model(std::string_view type_id) {
    eng::Var entry = load_equip_config().get(eng::Var(type_id));
    return entry.is_dict() ? eng::text(entry.as_dict(), "model") : std::string();
}

void reset() {
    g_table = eng::Dict();
    g_loaded = false;
}

}  // namespace game::item_db
