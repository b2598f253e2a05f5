/*
 * Checks the ids in the hero, character type and monster scene tables against the catalogues they
 * refer to, and logs a warning for each miss. report_unknown_ids loads the tables and passes their
 * lists to check_list, which looks up each id; unknown writes the line and raises the shared
 * count. A miss does not stop the run, so one pass reports them all.
 */
#include "game/world/table_check.h"

#include <string>
#include <string_view>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "game/base/character_catalog.h"
#include "game/base/data_loader.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/npc/npc_config.h"
#include "game/quests/daily_system.h"

namespace game::table_check {

namespace {

void unknown(int& count, std::string_view path, std::string_view row, std::string_view kind, std::string_view id) {
    eng::log::warning(eng::format("数据表 %s 的「%s」引用了未知%s「%s」", path, eng::log::printable(row), kind,
                                  eng::log::printable(id)));
    ++count;
}

/// The ids of a list member: texts, or objects naming their id under `type`.
void check_list(int& count, std::string_view path, std::string_view row, const eng::Dict& entry,
                std::initializer_list<const char*> keys, bool items) {
    for (const char* key : keys) {
        for (const eng::Var& element : eng::array_of(entry, key)) {
            // Both forms lead to the same lookup: "x" and {"type": "x"} each ask for "x". An empty
            // catalogue entry means unknown, and an id repeated in a list is reported each time.
            const eng::Var id = element.is_dict() ? element.as_dict().get("type") : element;
            const std::string text = id.is_text() ? id.text_ref() : id.to_string();
            const bool known = items ? !item_db::get_equip_entry(text).empty() : !skill_db::get_skill_entry(text).empty();
            if (!known) unknown(count, path, row, items ? "物品" : "技能", text);
        }
    }
}

}  // namespace

int report_unknown_ids() {
    int count = 0;
    for (const auto& [id, hero] : character_catalog::load_config()) {
        const eng::Dict entry = hero.as_dict();
        check_list(count, character_catalog::CHARACTERS_PATH, id.as_text(), entry, {"skills", "random_skills"}, false);
        check_list(count, character_catalog::CHARACTERS_PATH, id.as_text(), entry, {"items"}, true);
    }
    const eng::Dict types = eng::dict_of(npc::load_npc_config(), "types");
    for (const auto& [id, type] : types) {
        const eng::Dict entry = type.as_dict();
        check_list(count, npc::NPC_TYPES_PATH, id.as_text(), entry, {"birth_skills", "random_skills"}, false);
        check_list(count, npc::NPC_TYPES_PATH, id.as_text(), entry, {"birth_items", "random_items"}, true);
    }
    const std::string scenes_path(daily_system::MONSTER_SCENES_PATH);
    // Only the keys are checked, against the types loaded above; the scenes listed under them are
    // not looked at.
    for (const auto& [id, scenes] : DataLoader::load_json(scenes_path).as_dict())
        if (!types.has(id)) unknown(count, scenes_path, id.as_text(), "角色类型", id.as_text());
    return count;
}

void report_unknown_ids_once() {
    static bool done = false;
    if (done) return;
    // Set before the check, so later calls return at once. A direct call to report_unknown_ids
    // still runs in full.
    done = true;
    report_unknown_ids();
}

}  // namespace game::table_check
