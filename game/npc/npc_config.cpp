#include "game/npc/npc_config.h"

#include <algorithm>

#include "engine/io/resource_loader.h"
#include "game/base/data_loader.h"
#include "game/items/item_db.h"

namespace game::npc {

namespace {

/// A character type the game can use: an object whose level is a number of at least 1 and
/// whose reach, pace and experience are numbers of at least 0.
std::string type_row(std::string_view, std::string_view, eng::Var& row) {
    if (std::string why = row_is_object(row); !why.empty()) return why;
    const eng::Dict r = row.as_dict();
    if (std::string why = number_at_least(r, "level", 1.0); !why.empty()) return why;
    for (const char* key : {"kill_exp", "detection_radius", "attack_range", "attack_cooldown", "reaction_time"})
        if (std::string why = number_at_least(r, key, 0.0); !why.empty()) return why;
    if (const eng::Var* stats = r.find("base_stats"); stats && !stats->is_dict()) return "base_stats 应为对象";
    return {};
}

KeptTable g_table(NPC_TYPES_PATH, "types", type_row);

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

eng::Dict _normalize_item_entry(const eng::Var& item) {
    std::string type;
    int64_t count = 1;
    if (item.is_dict()) {
        const eng::Dict d = item.as_dict();
        const eng::Var t = d.get("type");
        if (t.is_text()) type = t.as_text();
        count = std::max<int64_t>(1, eng::whole(d, "count", 1));
    } else if (item.is_text()) {
        type = item.as_text();
    }
    return eng::Dict{{"type", type}, {"count", count}};
}

std::string body_scene_for(std::string_view type_id) {
    struct Body {
        std::string_view monster_class, scene;
    };
    static constexpr Body BODIES[] = {
        {"flying", MONSTER_FLYING_SCENE}, {"humanoid", MONSTER_HUMANOID_SCENE},
        {"boss", MONSTER_BOSS_SCENE},     {"chick", EXP_CHICK_SCENE},
    };
    const eng::Var entry = eng::dict_of(load_npc_config(), "types").get(eng::Var(type_id));
    const eng::Dict e = entry.as_dict();
    const eng::Var cls = e.get("monster_class");
    for (const Body& b : BODIES)
        if (cls.is_text() && cls.as_text() == b.monster_class) return std::string(b.scene);
    const eng::Var model = e.get("model");
    if (model.is_text() && model.as_text().starts_with(MONSTER_MODEL_FOLDER)) return std::string(MONSTER_SCENE);
    return std::string(NPC_SCENE);
}

void reset() {
    g_table.reset();
}

}  // namespace game::npc
