#pragma once
// The player body in a small scene, as PlayerTest gives it, with what the backpack,
// equipment, item-use and trade tests keep asking: the last toast, the message log's
// lines, items put straight into slots, and the shipped data with extra tables of the
// test's own (pet types, quests, scenes) in a data root of its own.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/hud/message_log.h"
#include "game/items/pickup.h"
#include "game/items/item_db.h"
#include "game/pets/pet_db.h"
#include "game/quests/quest_system.h"
#include "support/player_fixture.h"

namespace testing_support {

/// Two pet types for random eggs and the two dedicated egg types.
inline constexpr const char* PET_TYPES = R"({"types": {
  "cat": {"name": "猫咪", "base_stats": {"hp": 80, "attack": 10, "defense": 4, "magic_attack": 2, "magic_resist": 3},
          "growth": {"hp": 8, "attack": 1.5, "defense": 0.5, "magic_attack": 0.2, "magic_resist": 0.4}},
  "dog": {"name": "小狗", "base_stats": {"hp": 90, "attack": 9}, "growth": {"hp": 9, "attack": 1.2}},
  "slime": {"name": "史莱姆", "base_stats": {"hp": 60}, "growth": {"hp": 6}},
  "platformer": {"name": "平台勇者", "base_stats": {"hp": 50}, "growth": {"hp": 5}, "aptitude": 150}
}})";

/// A scene file that opens as an empty place.
inline constexpr const char* EMPTY_SCENE = R"({"format": 1, "root": {"name": "Place", "kind": "Node3D"}})";

class InventoryTest : public PlayerTest {
protected:
    game::Player* p = nullptr;

    /// The shipped data and scenes, copied into a root of this test, with the given files
    /// (game paths → contents) written over or beside them; every data cache starts empty.
    void use_data_with(const std::map<std::string, std::string>& files) {
        use_own_data_root();
        for (const char* folder : {"data", "scenes"}) {
            const std::filesystem::path from = std::filesystem::path(GAME_SOURCE_ROOT) / folder;
            std::filesystem::create_directories(eng::paths::resolve(folder));
            for (const auto& file : std::filesystem::directory_iterator(from))
                std::filesystem::copy_file(file.path(),
                                           eng::paths::resolve(std::string(folder) + "/" + file.path().filename().string()),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        for (const auto& [path, text] : files) write_data(path, text);
        game::DataLoader::clear_cache_for_tests();
        game::pet_db::reset();
        game::quest_system::forget_defs();
        game::item_db::reset();
    }

    std::string toast() const { return p && p->_toast_label ? p->_toast_label->get_text() : std::string(); }

    game::MessageLog* message_log() const { return dynamic_cast<game::MessageLog*>(p->_msg_log.get()); }
    /// The message log's lines of one kind, oldest first.
    std::vector<std::string> lines(std::string_view kind) const {
        std::vector<std::string> out;
        if (game::MessageLog* log = message_log())
            for (const eng::Var& entry : log->entries())
                if (eng::text(entry.as_dict(), "kind") == kind) out.push_back(eng::text(entry.as_dict(), "text"));
        return out;
    }
    size_t line_count() const { return message_log() ? size_t(message_log()->entry_count()) : 0; }

    /// Puts an item record straight into a slot (stats rolled at level 1 unless given).
    eng::Dict put(int64_t slot, const std::string& type, int64_t count = 1, eng::Dict stats = eng::Dict()) {
        if (stats.empty()) stats = game::item_db::gen_item_stats(type, 1);
        if (!stats.has("type")) stats.set("type", type);
        eng::Dict record{{"type", type}, {"stats", stats}, {"count", count}};
        p->inventory[slot] = record;
        return record;
    }
    std::string type_at(int64_t slot) const {
        return p->inventory[slot].is_dict() ? eng::text(p->inventory[slot].as_dict(), "type") : std::string();
    }
    int64_t count_at(int64_t slot) const {
        return p->inventory[slot].is_dict() ? eng::whole(p->inventory[slot].as_dict(), "count", 1) : 0;
    }
    /// Every slot empty.
    void empty_backpack() {
        for (int64_t i = 0; i < p->inventory.size(); ++i) p->inventory[i] = eng::Var();
        p->_on_inventory_changed();
    }
    /// Every usable slot filled with a sword.
    void fill_backpack(const std::string& type = "sword") {
        for (int64_t i = 0; i < p->inventory.size(); ++i) put(i, type);
        p->_on_inventory_changed();
    }
    /// The number of slots holding the type.
    int64_t slots_of(const std::string& type) const {
        int64_t n = 0;
        for (int64_t i = 0; i < p->inventory.size(); ++i)
            if (type_at(i) == type) ++n;
        return n;
    }
    /// The pickups lying in the world.
    std::vector<game::Pickup*> pickups() const {
        std::vector<game::Pickup*> out;
        for (eng::Node* child : world->children())
            if (auto* pickup = dynamic_cast<game::Pickup*>(child)) out.push_back(pickup);
        return out;
    }
};

}  // namespace testing_support
