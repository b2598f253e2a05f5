#include "game/items/item_db.h"

#include "game/base/data_loader.h"

namespace game::item_db {

namespace {

KeptTable g_table(EQUIPMENT_PATH);

}  // namespace

eng::Dict load_equip_config() { return g_table.get(); }

std::string get_equip_name(std::string_view type_id) {
    eng::Var entry = load_equip_config().get(eng::Var(type_id));
    return entry.is_dict() ? eng::text(entry.as_dict(), "name", type_id) : std::string(type_id);
}

std::string get_equip_model(std::string_view type_id) {
    eng::Var entry = load_equip_config().get(eng::Var(type_id));
    return entry.is_dict() ? eng::text(entry.as_dict(), "model") : std::string();
}

void reset() {
    g_table.reset();
}

}  // namespace game::item_db
