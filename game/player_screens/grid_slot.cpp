/*
 * Adapts the shared item cell so that a host screen handles its drop test, drop and press, while
 * its drag record carries the cell's own index.
 */
#include "game/player_screens/grid_slot.h"

#include "game/items/item_db.h"

namespace game::player_screens {

GridSlot::GridSlot(std::string kind, int64_t index, Player* player, GridSlotHost* host, float size)
    : SlotControl(std::move(kind), index, "", player, nullptr), grid_host(host) {
    set_custom_minimum_size({size, size});
}

void GridSlot::set_item(const std::string& type, const eng::Dict& stats, int64_t count, bool locked) {
    // Either source is enough: a stack passed as unlocked still shows the lock when its stats
    // carry the flag.
    SlotControl::set_item(type, stats, count, locked || item_db::is_stats_locked(stats));
}

bool GridSlot::accepts(const eng::Var& data) const { return grid_host && grid_host->grid_can_drop(slot_kind, slot_index, data); }

void GridSlot::receive_drop(const eng::Var& data) {
    if (grid_host) grid_host->grid_drop(slot_kind, slot_index, data);
}

eng::Var GridSlot::_get_drag_data(glm::vec2 pos) {
    eng::Var data = SlotControl::_get_drag_data(pos);
    // Without a dictionary there is no record to amend, so the base result goes back unchanged.
    if (!data.is_dict()) return data;
    // The shared record names only backpack slots; these cells name their own grid's too.
    eng::Dict d = data.as_dict();
    d.set("source_index", slot_index);
    d.erase("source_hand");
    return d;
}

void GridSlot::on_pressed() {
    if (grid_host) grid_host->grid_pressed(this);
}

}  // namespace game::player_screens
