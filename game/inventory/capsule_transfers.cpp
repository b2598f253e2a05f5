// Moving items between the backpack and the time capsule: depositing where the capsule
// chooses, placing onto a chosen cell (filling, merging or exchanging), and taking back.
//
// The capsule writes its own file after every change; the backpack lives in the save, so
// every transfer writes two files and the game may stop between them. Each transfer gets an
// id: the capsule writes its side first, tagged with the id and keeping the cells' former
// entries, then the save is written with the backpack's side and the id among its delivered
// ids, then the capsule forgets the former entries. A restart settles what the tag left
// open: when the save holds the id the move stands, otherwise the capsule takes its former
// entries back. Either way each item is on exactly one side.

#include "engine/core/format.h"
#include "game/base/transfer_steps.h"
#include "game/items/item_db.h"
#include "game/player/player.h"
#include "game/store_platform/time_capsule.h"

namespace game {

namespace {

std::string limit_text(const std::string& type) {
    return eng::format("「%s」在时光胶囊内最多存 %d 个", item_db::get_equip_name(type), time_capsule::STACK_LIMIT);
}

}  // namespace

eng::Dict Player::_capsule_envelope_of(int64_t slot) const {
    if (slot < 0 || slot >= std::min(inventory_capacity, inventory.size()) || !inventory[slot].is_dict()) return {};
    const eng::Dict record = inventory[slot].as_dict();
    const std::string type = eng::text(record, "type");
    if (type.empty()) return {};
    const eng::Var stats = record.get("stats");
    return time_capsule::make_entry(type, stats.is_dict() ? stats.as_dict() : eng::Dict(),
                                    std::max<int64_t>(1, eng::whole(record, "count", 1)));
}

eng::Dict Player::_capsule_to_inventory_entry(const eng::Dict& entry) {
    if (entry.empty() || eng::text(entry, "type").empty()) return {};
    return eng::Dict{{"type", eng::text(entry, "type")},
                     {"stats", eng::dict_of(entry, "stats").duplicate(true)},
                     {"count", std::max<int64_t>(1, eng::whole(entry, "count", 1))}};
}

bool Player::_can_accept_item(const std::string& type) const {
    if (item_db::is_stackable(type))
        for (int64_t i = 0; i < inventory.size(); ++i)
            if (inventory[i].is_dict() && !_item_locked(inventory[i]) && eng::text(inventory[i].as_dict(), "type") == type)
                return true;
    return _find_empty_slot() >= 0;
}

namespace {

/// The backpack slot gives up n of its count (all of it empties the slot).
void take_from_slot(eng::Array& inventory, int64_t slot, int64_t n) {
    eng::Dict record = inventory[slot].as_dict();
    const int64_t count = std::max<int64_t>(1, eng::whole(record, "count", 1));
    if (n >= count) inventory[slot] = eng::Var();
    else record.set("count", count - n);
}

}  // namespace

bool Player::capsule_deposit(int64_t inv_idx) {
    const eng::Dict envelope = _capsule_envelope_of(inv_idx);
    if (envelope.empty()) return false;
    const std::string type = eng::text(envelope, "type");
    const std::string name = item_db::get_equip_name(type);
    if (time_capsule::is_deposit_banned(type)) {
        _show_toast(eng::format("「%s」无法存入时光胶囊", name));
        return false;
    }
    int64_t n = eng::whole(envelope, "count", 1);
    if (item_db::is_stackable(type)) n = std::min(n, time_capsule::stack_room(type));
    if (n <= 0) {
        _show_toast(limit_text(type));
        return false;
    }
    const std::string id = transfer_steps::new_id('c');
    time_capsule::begin_transfer(id);
    const int64_t cell = time_capsule::put(type, eng::dict_of(envelope, "stats"), n);
    time_capsule::end_transfer();
    if (cell < 0) {
        _show_toast(eng::format("时光胶囊已满（%d 格）", time_capsule::capacity()));
        return false;
    }
    _release_deposited(inv_idx, n, id);
    _refresh_capsule_ui();
    _show_toast("已存入时光胶囊：" + name);
    return true;
}

void Player::_release_deposited(int64_t slot, int64_t n, const std::string& id) {
    transfer_steps::reached("capsule_written");
    take_from_slot(inventory, slot, n);
    _on_inventory_changed();
    _finish_capsule_transfer(id);
}

void Player::_finish_capsule_transfer(const std::string& id) {
    _record_gift_id(id);
    const bool saved = save_now();
    transfer_steps::reached("saved");
    // A save that failed leaves the tag open: the next save that holds the id settles it.
    if (saved) time_capsule::settle_transfer(id);
    transfer_steps::reached("settled");
}

void Player::_settle_capsule_transfers() {
    const std::vector<std::string> open = time_capsule::open_transfers();
    for (auto id = open.rbegin(); id != open.rend(); ++id) {
        if (delivered_gift_ids.has(*id)) time_capsule::settle_transfer(*id);
        else time_capsule::undo_transfer(*id);
    }
}

std::string Player::_capsule_write(int64_t cap_idx, const eng::Var& entry) {
    const std::string id = transfer_steps::new_id('c');
    time_capsule::begin_transfer(id);
    time_capsule::set_entry(cap_idx, entry);
    time_capsule::end_transfer();
    return id;
}

bool Player::capsule_place(int64_t inv_idx, int64_t cap_idx) {
    const eng::Dict envelope = _capsule_envelope_of(inv_idx);
    if (envelope.empty() || cap_idx < 0 || cap_idx >= time_capsule::capacity()) return false;
    const std::string type = eng::text(envelope, "type");
    const std::string name = item_db::get_equip_name(type);
    if (time_capsule::is_deposit_banned(type)) {
        _show_toast(eng::format("「%s」无法存入时光胶囊", name));
        return false;
    }
    const bool stackable = item_db::is_stackable(type);
    const int64_t count = eng::whole(envelope, "count", 1);
    const eng::Dict cell = time_capsule::entry_at(cap_idx);
    const bool cell_locked = eng::flag(eng::dict_of(cell, "stats"), "locked");

    if (cell.empty()) {
        const int64_t n = stackable ? std::min(count, time_capsule::stack_room(type)) : count;
        if (n <= 0) {
            _show_toast(limit_text(type));
            return false;
        }
        eng::Dict entry = envelope.duplicate(true);
        entry.set("count", n);
        _release_deposited(inv_idx, n, _capsule_write(cap_idx, entry));
        _refresh_capsule_ui();
        _show_toast("已存入时光胶囊：" + name);
        return true;
    }

    if (stackable && eng::text(cell, "type") == type && !cell_locked && !_item_locked(inventory[inv_idx])) {
        const int64_t n = std::min(count, time_capsule::stack_room(type));
        if (n <= 0) {
            _show_toast(limit_text(type));
            return false;
        }
        eng::Dict merged = cell.duplicate(true);
        merged.set("count", eng::whole(cell, "count", 1) + n);
        _release_deposited(inv_idx, n, _capsule_write(cap_idx, merged));
        _refresh_capsule_ui();
        return true;
    }

    // An exchange: a stack is never split, so it must fit whole (the room still counts the
    // cell's own entry, which is leaving).
    if (stackable && count > time_capsule::stack_room(type)) {
        _show_toast(limit_text(type));
        return false;
    }
    // The cell's item comes back one record per copy when its type does not stack: the slot
    // being emptied takes one, the others need empty slots of their own.
    const std::string cell_type = eng::text(cell, "type");
    const int64_t cell_copies = item_db::is_stackable(cell_type) ? 1 : std::max<int64_t>(1, eng::whole(cell, "count", 1));
    if (cell_copies - 1 > inventory_capacity - _inventory_used_count()) {
        _show_toast("背包已满，取不出来");
        return false;
    }
    // Both items change sides: the cell's former entry waits in the capsule's tag until the
    // save holds the backpack with the cell's item.
    inventory[inv_idx] = _capsule_to_inventory_entry(cell);
    _split_single_copies(inv_idx);
    _on_inventory_changed();
    const std::string id = _capsule_write(cap_idx, envelope);
    transfer_steps::reached("capsule_written");
    _finish_capsule_transfer(id);
    _refresh_capsule_ui();
    return true;
}

bool Player::capsule_take(int64_t cap_idx) {
    const eng::Dict cell = time_capsule::entry_at(cap_idx);
    if (cell.empty()) return false;
    const std::string type = eng::text(cell, "type");
    if (!_can_accept_item(type)) {
        _show_toast("背包已满，取不出来");
        return false;
    }
    const eng::Dict record = _capsule_to_inventory_entry(cell);
    if (_inventory_add(type, eng::dict_of(record, "stats"), eng::whole(record, "count", 1)) < 0) {
        _show_toast("背包已满，取不出来");
        return false;
    }
    const std::string id = transfer_steps::new_id('c');
    time_capsule::begin_transfer(id);
    time_capsule::take(cap_idx);
    time_capsule::end_transfer();
    transfer_steps::reached("capsule_written");
    _finish_capsule_transfer(id);
    _refresh_capsule_ui();
    _show_toast("已从时光胶囊取出：" + item_db::get_equip_name(type));
    return true;
}

}  // namespace game
