/*
 * Builds the table from monster type to scene ids and prints it as JSON text. from_tables first
 * gives every eligible type an empty list, then appends scenes in three passes: outdoor
 * placements, deep forest, caves. Those first keys double as the check on the later passes, since
 * a placed type without one ends the run with a reason and no table. file_text turns a finished
 * table into the file's contents.
 */
#include "game/world/monster_scenes.h"

#include <algorithm>

#include "engine/core/json.h"
#include "game/codex/codex_state.h"
#include "game/npc/npc_config.h"
#include "game/world/cave_layout.h"
#include "game/world/cave_scene.h"
#include "game/world/deep_cell.h"
#include "game/world/spawn_tables.h"

namespace game::monster_scenes {

std::optional<eng::Dict> from_tables(std::string* why) {
    const eng::Dict types = eng::dict_of(npc::load_npc_config(), "types");
    if (types.empty()) {
        if (why) *why = "the character data holds no types";
        return std::nullopt;
    }
    eng::Dict out;
    // World bosses and demon lords stand wherever their schedulers send them, so the
    // codex learns their scenes only from the bodies it meets.
    for (const auto& [id, entry] : types) {
        const std::string_view type = id.text_ref();
        // A type skipped here has no key, so a spawn table that places it below makes the whole
        // build fail.
        if (type.ends_with(codex_state::WORLD_BOSS_SUFFIX) || type.ends_with(codex_state::DEMON_LORD_SUFFIX)) continue;
        // The empty list stays in the result for a monster that no table places.
        if (entry.is_dict() && eng::text(entry.as_dict(), "race") == "monster") out.set(id, eng::Array());
    }
    for (const spawn_tables::ScenePlacement& p : spawn_tables::outdoor_placements()) {
        // Returning nothing discards the scenes gathered so far, so a caller never gets a
        // half-filled table.
        if (!out.has(p.type)) {
            if (why) *why = "the tables place \"" + std::string(p.type) + "\", which is no monster of the character data";
            return std::nullopt;
        }
        out.get(p.type).as_array().push_back(p.scene);
    }
    // The deep forest once for each of its types, the centre's boss included.
    std::vector<std::string_view> deep;
    for (const deep_cell::Quota& q : deep_cell::CELL_MONSTERS) deep.push_back(q.type);
    deep.push_back(deep_cell::DEEP_BOSS);
    for (size_t i = 0; i < deep.size(); ++i) {
        // Looks for the same type earlier in the list and skips repeats. With a, b, a the third
        // entry is found at index 0, so the scene is added once for a.
        if (std::find(deep.begin(), deep.begin() + i, deep[i]) != deep.begin() + i) continue;
        if (!out.has(deep[i])) {
            if (why) *why = "the deep forest places \"" + std::string(deep[i]) + "\", which is no monster of the character data";
            return std::nullopt;
        }
        out.get(deep[i]).as_array().push_back(deep_cell::SCENE_ID);
    }
    // The caves, in cave order: each type under every cave whose rows or boss name it.
    for (const auto& [index, monsters] : CaveScene::CAVE_MONSTERS) {
        std::vector<std::string_view> named;
        for (const CaveScene::Row& row : monsters.m()) named.push_back(row.type);
        // The boss is read only when has_boss says that the cave has one.
        if (monsters.has_boss) named.push_back(monsters.boss.type);
        for (std::string_view type : named) {
            if (!out.has(type)) {
                if (why) *why = "a cave places \"" + std::string(type) + "\", which is no monster of the character data";
                return std::nullopt;
            }
            out.get(type).as_array().push_back(cave_layout::cave_id(index));
        }
    }
    return out;
}

// The separator goes before every entry but the first, so no comma trails the last one. An empty
// table gives a pair of braces with a blank line between them, which is still valid JSON.
std::string file_text(const eng::Dict& table) {
    std::string text = "{\n";
    bool first = true;
    for (const auto& [id, scenes] : table) {
        text += (first ? "" : ",\n") + std::string("  ") + eng::json::print(id) + ": " + eng::json::print(scenes);
        first = false;
    }
    return text + "\n}\n";
}

}  // namespace game::monster_scenes
