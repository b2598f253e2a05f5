#include "game/codex/codex_state.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "game/base/data_loader.h"
#include "game/items/item_db.h"

namespace game::codex_state {

namespace {

eng::Dict g_monsters;   // type id -> { discovered, scenes, drops, fully_cleared, claimed }
eng::Dict g_equipment;  // item id -> true
eng::Dict g_skills;     // skill id -> true
eng::Dict g_pets;       // pet type id -> true
bool g_world_boss_reward_claimed = false;
eng::Dict g_scene_monster_index;  // type id -> the scenes it was met in, in registration order

constexpr std::string_view NPC_TYPES_PATH = "data/npc_types.json";
constexpr std::string_view PET_TYPES_PATH = "data/pet_types.json";

/// A saved monster's scenes or drops: each at most once, no more than the game has.
constexpr int64_t SAVED_LIST_KEPT = 1024;

/// The list's elements as texts, each once, the newest SAVED_LIST_KEPT of them.
eng::Array texts_of(const eng::Var& list) {
    const eng::Array all = list.as_array();
    std::vector<std::string> texts;
    texts.reserve(size_t(all.size()));
    for (const eng::Var& v : all) texts.push_back(v.as_text());
    // Sized once, over views of the texts above: growing would rehash again and again.
    std::unordered_set<std::string_view> seen(texts.size());
    std::vector<size_t> firsts;
    for (size_t i = 0; i < texts.size(); ++i)
        if (seen.insert(texts[i]).second) firsts.push_back(i);
    eng::Array out;
    const size_t from = firsts.size() > size_t(SAVED_LIST_KEPT) ? firsts.size() - size_t(SAVED_LIST_KEPT) : 0;
    for (size_t i = from; i < firsts.size(); ++i) out.push_back(texts[firsts[i]]);
    return out;
}

/// The keys whose value is exactly true; a save edited by hand may hold anything else.
eng::Dict true_keys_of(const eng::Var& saved) {
    eng::Dict out;
    for (const auto& [key, value] : saved.as_dict())
        if (value == eng::Var(true)) out.set(key.as_text(), true);
    return out;
}

}  // namespace

bool is_excluded(std::string_view type_id) {
    if (std::find(EXCLUDED_IDS.begin(), EXCLUDED_IDS.end(), type_id) != EXCLUDED_IDS.end()) return true;
    return type_id.starts_with("citizen_") || type_id.ends_with(DEMON_LORD_SUFFIX);
}

bool is_equipment(std::string_view item_id) {
    return item_db::load_equip_config().has(std::string(item_id));
}

bool is_world_boss(std::string_view type_id) { return type_id.ends_with(WORLD_BOSS_SUFFIX) && !is_excluded(type_id); }

bool is_demon_lord(std::string_view type_id) { return type_id.ends_with(DEMON_LORD_SUFFIX); }

eng::Array drop_union(std::string_view type_id) {
    const eng::Var entry = eng::dict_of(DataLoader::load_json(std::string(NPC_TYPES_PATH)).as_dict(), "types")
                               .get(std::string(type_id));
    eng::Array out;
    if (!entry.is_dict()) return out;
    std::unordered_set<std::string> seen;
    for (const char* key : {"birth_items", "random_items"}) {
        for (const eng::Var& item : eng::array_of(entry.as_dict(), key)) {
            const eng::Var id = item.is_dict() ? item.as_dict().get("type") : item;
            if (!id.is_text() || id.text_ref().empty() || !seen.insert(id.text_ref()).second) continue;
            out.push_back(id);
        }
    }
    return out;
}

void unlock_equipment(std::string_view item_id) {
    if (!item_id.empty()) g_equipment.set(std::string(item_id), true);
}

void unlock_skill(std::string_view skill_id) {
    if (!skill_id.empty()) g_skills.set(std::string(skill_id), true);
}

bool equipment_discovered(std::string_view item_id) { return g_equipment.has(std::string(item_id)); }
bool skill_discovered(std::string_view skill_id) { return g_skills.has(std::string(skill_id)); }

void unlock_pet(std::string_view pet_type) {
    if (!pet_type.empty()) g_pets.set(std::string(pet_type), true);
}

bool pet_discovered(std::string_view pet_type) { return g_pets.has(std::string(pet_type)); }

std::string pet_icon(std::string_view pet_type) {
    if (pet_type.empty()) return {};
    const eng::Var entry = eng::dict_of(DataLoader::load_json(std::string(PET_TYPES_PATH)).as_dict(), "types")
                               .get(std::string(pet_type));
    if (!entry.is_dict()) return {};
    const eng::Var icon = entry.as_dict().get("icon");
    return icon.is_text() ? icon.text_ref() : std::string();
}

void register_scene_monster(std::string_view scene_id, std::string_view type_id) {
    if (scene_id.empty() || type_id.empty() || is_excluded(type_id)) return;
    if (std::find(EXCLUDED_SCENES.begin(), EXCLUDED_SCENES.end(), scene_id) != EXCLUDED_SCENES.end()) return;
    const eng::Var table = DataLoader::load_json(std::string(NPC_TYPES_PATH));
    if (!eng::dict_of(table.as_dict(), "types").has(std::string(type_id))) return;
    const eng::Var key{std::string(type_id)};
    if (!g_scene_monster_index.has(key)) g_scene_monster_index.set(key, eng::Array());
    eng::Array scenes = g_scene_monster_index.get(key).as_array();
    if (!scenes.has(eng::Var(scene_id))) scenes.push_back(std::string(scene_id));
}

eng::Array registered_scenes(std::string_view type_id) {
    return g_scene_monster_index.get(std::string(type_id)).as_array().duplicate();
}

void unlock_monster(std::string_view type_id, std::string_view scene_id, const eng::Array& dropped) {
    if (type_id.empty() || is_excluded(type_id)) return;
    if (std::find(EXCLUDED_SCENES.begin(), EXCLUDED_SCENES.end(), scene_id) != EXCLUDED_SCENES.end()) return;
    const eng::Var key{std::string(type_id)};
    if (!g_monsters.get(key).is_dict())
        g_monsters.set(key, eng::Dict{{"discovered", false},
                                      {"scenes", eng::Array()},
                                      {"drops", eng::Array()},
                                      {"fully_cleared", false},
                                      {"claimed", false}});
    eng::Dict record = g_monsters.get(key).as_dict();
    record.set("discovered", true);
    eng::Array scenes = record.get("scenes").as_array();
    if (!scene_id.empty() && !scenes.has(eng::Var(scene_id))) scenes.push_back(std::string(scene_id));
    eng::Array drops = record.get("drops").as_array();
    for (const eng::Var& item : dropped)
        if (item.is_text() && !item.text_ref().empty() && !drops.has(item)) drops.push_back(item);
}

bool monster_discovered(std::string_view type_id) {
    return !is_excluded(type_id) && eng::flag(g_monsters.get(std::string(type_id)).as_dict(), "discovered");
}

eng::Array monster_discovered_scenes(std::string_view type_id) {
    return eng::array_of(g_monsters.get(std::string(type_id)).as_dict(), "scenes");
}

eng::Array monster_discovered_drops(std::string_view type_id) {
    return eng::array_of(g_monsters.get(std::string(type_id)).as_dict(), "drops");
}

eng::Dict to_save() {
    return eng::Dict{
        {"monsters", g_monsters.duplicate(true)},
        {"equipment", g_equipment.duplicate()},
        {"skills", g_skills.duplicate()},
        {"pets", g_pets.duplicate()},
        {"world_boss_reward_claimed", g_world_boss_reward_claimed},
    };
}

void restore(const eng::Var& saved) {
    reset();
    const eng::Dict d = saved.as_dict();
    if (d.empty()) return;

    for (const auto& [id, value] : eng::dict_of(d, "monsters")) {
        const std::string type_id = id.as_text();
        // Types excluded since the save was written (citizens, refugees) fall away.
        if (!value.is_dict() || is_excluded(type_id)) continue;
        const eng::Dict entry = value.as_dict();
        g_monsters.set(type_id, eng::Dict{
                                    {"discovered", eng::flag(entry, "discovered")},
                                    {"scenes", texts_of(entry.get("scenes"))},
                                    {"drops", texts_of(entry.get("drops"))},
                                    {"fully_cleared", eng::flag(entry, "fully_cleared")},
                                    {"claimed", eng::flag(entry, "claimed")},
                                });
    }
    g_equipment = true_keys_of(d.get("equipment"));
    g_skills = true_keys_of(d.get("skills"));
    g_pets = true_keys_of(d.get("pets"));
    g_world_boss_reward_claimed = eng::flag(d, "world_boss_reward_claimed");
}

void reset() {
    g_monsters.clear();
    g_equipment.clear();
    g_skills.clear();
    g_pets.clear();
    g_scene_monster_index.clear();
    g_world_boss_reward_claimed = false;
}

}  // namespace game::codex_state
