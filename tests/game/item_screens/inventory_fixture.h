#pragma once
// A hero with the whole HUD and the real inventory screen, driven through the GUI.

#include <string>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "game/hud/hud_fixture.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/modal_dialog.h"
#include "game/item_screens/slot_control.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace testing_support {

class InventoryScreenTest : public HudTest {
protected:
    game::InventoryUI* inv() const { return dynamic_cast<game::InventoryUI*>(p->_screen(&game::Player::_inv_ui)); }

    void open() {
        p->set_inventory_open(true);
        ui->step();
    }
    /// Stats of a type with the given fields (type and level filled in).
    static eng::Dict stats_of(const std::string& type, int64_t level, eng::Dict extra = {}) {
        eng::Dict stats{{"type", type}};
        if (level > 0) stats.set("level", level);
        for (const auto& [k, v] : extra) stats.set(k, v);
        return stats;
    }
    /// Puts a record into a backpack slot and reports the change.
    void put(int64_t slot, const std::string& type, eng::Dict stats = {}, int64_t count = 1, bool locked = false) {
        // A record without stats gets a fresh roll, as a pickup would (a potion heals by its stats).
        if (stats.empty()) stats = game::item_db::gen_item_stats(type, 1);
        if (!stats.has("type")) stats.set("type", type);
        eng::Dict record{{"type", type}, {"stats", stats}, {"count", count}};
        if (locked) {
            record.set("locked", true);
            stats.set("locked", true);
        }
        p->inventory[slot] = record;
        p->_on_inventory_changed();
    }
    /// What a hand holds, set as a restored record would (no pairing rule asked).
    void hold(const std::string& hand, const std::string& type, eng::Dict stats = {}) {
        if (!stats.has("type")) stats.set("type", type);
        const bool right = hand == "right";
        (right ? p->equip_right : p->equip_left) = type.empty() ? game::Player::W::NONE : game::Player::_type_to_weapon_enum(type);
        (right ? p->equip_right_stats : p->equip_left_stats) = type.empty() ? eng::Dict() : stats;
        p->_on_inventory_changed();
    }
    game::SlotControl* bag(int64_t i) const { return inv()->inv_slot(i); }
    game::SlotControl* gear(const char* hand) const { return inv()->equip_slot(hand); }
    std::string toast() const { return p->_toast_label->get_text(); }
    std::string card_name() const { return inv()->info_name()->get_text(); }
    std::string card_type() const { return inv()->info_type()->get_text(); }
    std::string card_stats() const { return inv()->info_stats()->get_text(); }
    std::string main_text() const { return inv()->main_button()->get_text(); }
    static int count_of(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
        return n;
    }
};

}  // namespace testing_support
