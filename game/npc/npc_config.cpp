#include "game/npc/npc_config.h"

#include "engine/io/resource_loader.h"
#include "game/base/data_loader.h"
#include "game/items/item_db.h"

namespace game::npc {

namespace {

KeptTable g_table(NPC_TYPES_PATH);

// Only files behind the resource loader count: a stand-in model has nothing to load
// ahead, and the warm-up queue would drop the path anyway.
void add_if_exists(const std::string& path, std::vector<std::string>& out) {
    if (!path.empty() && eng::resources().exists(path)) out.push_back(path);
}

}  // namespace

eng::Dict load_npc_config() { return g_table.get(); }

std::vector<std::string> warm_model_paths(std::span<const std::string_view> type_ids) {
    std::vector<std::string> out;
    const eng::Dict types = eng::dict_of(load_npc_config(), "types");
    for (std::string_view id : type_ids) {
        const eng::Var entry = types.get(eng::Var(id));
        if (!entry.is_dict()) continue;
        add_if_exists(eng::text(entry.as_dict(), "model"), out);

        // A random item is written as {"type": id, ...} or as the bare item type id.
        for (const eng::Var& item : eng::array_of(entry.as_dict(), "random_items")) {
            std::string item_type;
            if (item.is_dict()) item_type = eng::text(item.as_dict(), "type");
            else if (item.is_text()) item_type = item.as_text();
            if (!item_type.empty()) add_if_exists(item_db::get_equip_model(item_type), out);
        }
    }
    return out;
}

void reset() {
    g_table.reset();
}

}  // namespace game::npc
