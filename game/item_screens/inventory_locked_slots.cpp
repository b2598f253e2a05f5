// The inventory screen's locked cells: the bag cells still behind rewarded adverts, shown
// after the usable cells on the same pages and unlocked strictly front first; their card,
// the order toast and the unlock dialog. The unlock itself is the player's.

#include <algorithm>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/modal_dialog.h"
#include "game/player/player.h"
#include "game/store_platform/anti_addiction.h"

namespace game {

// Brings the number of locked cells in line with the player's count. It needs a live player, which
// _refresh checks beforehand, and must run before the grid is laid out, because grid_total counts
// these cells.
void InventoryUI::_sync_locked_slots() {
    Player* p = player.get();
    const int64_t wanted = p->locked_ad_slot_count();
    while (int64_t(_locked_slots.size()) < wanted) {
        // The index -1 and the false VIP flag are provisional; _refresh_locked_slots sets the real
        // ones later in the same refresh.
        auto* cell = grid_->add_child(std::make_unique<SlotControl>("locked", -1, "", p, this));
        cell->set_name(eng::format("Locked_%d", int64_t(_locked_slots.size())));
        cell->set_locked_slot(true, false, _locked_slots.empty());
        cell->hide();
        _locked_slots.push_back(cell);
    }
    while (int64_t(_locked_slots.size()) > wanted) {
        // Cells go from the front, because unlocking uses up the front one: with 5 cells and 4
        // wanted, the first leaves and the second becomes the new front. Erasing before the null
        // check keeps the loop moving past a dead reference.
        SlotControl* front = _locked_slots.front().get();
        _locked_slots.erase(_locked_slots.begin());
        if (!front) continue;
        // The selection is dropped before its cell is freed. The flag lets _refresh show the
        // locked card if no other cell takes the selection over.
        if (front == _selected_slot.get()) {
            _clear_selection();
            _locked_sel_consumed = true;
        }
        // Freeing is only queued, so the cell is hidden at once.
        front->hide();
        front->queue_free();
    }
    // With nothing picked, the front locked cell becomes the selection. After an unlock this moves
    // it on to the next cell in line.
    if (!_selected_slot && !_locked_slots.empty()) select_slot(_locked_slots.front().get());
}

void InventoryUI::_refresh_locked_slots() {
    const Player* p = player.get();
    const bool vip = p->is_vip_active();
    for (size_t i = 0; i < _locked_slots.size(); ++i) {
        SlotControl* cell = _locked_slots[i].get();
        if (!cell) continue;
        // Locked cells continue the bag's numbering: with a capacity of 30 the third one gets
        // index 32, the same position _rebuild_grid gives it.
        cell->slot_index = p->inventory_capacity + int64_t(i);
        cell->set_locked_slot(true, vip, i == 0);
    }
}

bool InventoryUI::_is_front_locked_selected() const {
    return !_locked_slots.empty() && _selected_slot && _selected_slot == _locked_slots.front();
}

int64_t InventoryUI::_next_locked_number() const {
    const Player* p = player.get();
    if (!p) return 1;
    // Counts from 1: with 4 slots already unlocked the next is number 5. Once all are unlocked the
    // sum would be one too high, and the clamp holds it at the last number.
    return std::clamp<int64_t>(Player::AD_LOCKED_SLOTS - p->locked_ad_slot_count() + 1, 1, Player::AD_LOCKED_SLOTS);
}

int64_t InventoryUI::_next_locked_page() const {
    const Player* p = player.get();
    if (!p) return 1;
    // The front locked cell sits at position inventory_capacity, counted from 0. A capacity of
    // PAGE_SIZE - 1 therefore puts it at the end of page 1, and a capacity of PAGE_SIZE at the
    // start of page 2.
    return std::max<int64_t>(0, p->inventory_capacity) / PAGE_SIZE + 1;
}

std::string InventoryUI::_locked_order_text() const {
    return eng::format("广告位需逐个解锁：请先解锁第 %d 个广告位（第 %d 页）", _next_locked_number(), _next_locked_page());
}

void InventoryUI::notify_locked_slot_order() {
    Player* p = player.get();
    if (!p || _is_front_locked_selected()) return;
    p->_show_toast(_locked_order_text());
}

void InventoryUI::show_locked_slot_info() {
    const Player* p = player.get();
    if (!p || !info_name_) return;
    const int64_t remaining = p->locked_ad_slot_count();
    // The stats text stays empty unless the front cell is picked, since only that one can be
    // unlocked.
    std::string type_line, stats;
    if (remaining == 0) {
        type_line = eng::format("全部 %d 格已解锁", Player::AD_LOCKED_SLOTS);
    } else if (!_is_front_locked_selected()) {
        type_line = _locked_order_text();
    } else {
        const int64_t total = p->inventory_capacity + remaining;
        type_line = total >= Player::MAX_INVENTORY_CAPACITY
                        ? eng::format("背包总格数已达上限（%d/%d），背包道具暂无法使用", total, Player::MAX_INVENTORY_CAPACITY)
                        : eng::format("观看广告可解锁 1 格背包容量（剩余 %d/%d 格）", remaining, Player::AD_LOCKED_SLOTS);
        stats = p->is_vip_active() ? "[color=#ffd15c]VIP/SVIP 特权：免广告直接领取[/color]"
                                   : "每解锁 1 格需观看 1 次激励视频";
    }
    _fill_card("[b][font_size=20][color=#ffd15c]锁定背包格[/color][/font_size][/b]", type_line, stats);
}

void InventoryUI::show_unlock_dialog() {
    const Player* p = player.get();
    ModalDialog* dialog = unlock_dialog();
    if (!p || !dialog) return;
    const int64_t remaining = p->locked_ad_slot_count();
    const bool vip = p->is_vip_active();
    // An active VIP takes the path without adverts, so the rule for minors blocks only players
    // without it.
    const bool blocked = !vip && anti_addiction::is_minor();
    const int64_t total = p->inventory_capacity + remaining;
    const bool at_cap = total >= Player::MAX_INVENTORY_CAPACITY;

    unlock_tip_->set_text(
        at_cap ? eng::format("背包总格数已达上限（%d/%d），背包道具暂无法使用；每解锁 1 格广告格即可直接获得 1 格可用容量。", total,
                             Player::MAX_INVENTORY_CAPACITY)
               : eng::format("观看广告可解锁 1 格背包容量（已解锁 %d/%d），解锁后永久可用。",
                             Player::AD_LOCKED_SLOTS - remaining, Player::AD_LOCKED_SLOTS));
    unlock_note_->set_text(vip ? "VIP/SVIP 特权：免广告直接领取" : blocked ? "未成年人暂不开放广告解锁" : "");
    unlock_btn_->set_text(vip ? "直接领取（VIP 特权）" : "看广告解锁");
    // Being at the cap does not stop it: an unlock still turns a locked cell into a usable one.
    unlock_btn_->set_disabled(remaining == 0 || blocked || !_is_front_locked_selected());
    show_modal(dialog);
}

void InventoryUI::_on_unlock_btn_pressed() {
    Player* p = player.get();
    if (!p) return;
    ModalDialog* dialog = unlock_dialog();
    // The selection is checked again at the press, not just when the dialog opened. A wrong cell
    // gets the order toast and no request.
    if (p->locked_ad_slot_count() > 0 && !_is_front_locked_selected()) {
        p->_show_toast(_locked_order_text());
        if (dialog) dialog->close_modal();
        return;
    }
    // No cell is changed here; _sync_locked_slots drops the used one at the next _refresh, once
    // the player's count has gone down.
    p->request_unlock_ad_slot();
    if (dialog) dialog->close_modal();
    show_locked_slot_info();
}

}  // namespace game
