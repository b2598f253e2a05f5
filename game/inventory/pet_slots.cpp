// The three battle slots: which pet stands in which, deploying one (it moves when it
// stood elsewhere), taking it out again with its state written back, recalling a pet
// that keeps its slot, and the two backpack looks the roster's costs go through.

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "game/pets/pet.h"
#include "game/player/player.h"

namespace game {

// An empty or unknown uid gives an empty dictionary, so callers test `empty()` instead of handling
// an index.
eng::Dict Player::pet_entry_by_uid(const std::string& uid) const {
    if (uid.empty()) return eng::Dict();
    const int64_t index = _find_pet_index(uid, {});
    return index < 0 ? eng::Dict() : _pet_warehouse[index].as_dict();
}

// Looks only at unlocked slots, so a locked slot never counts as free; -1 means every unlocked
// slot is taken.
int Player::_first_empty_pet_slot() const {
    for (int i = 0; i < int(pet_slot_count) && i < PET_BATTLE_SLOTS; ++i)
        if (pet_slots[i].as_text().empty()) return i;
    return -1;
}

int Player::pet_slot_of_uid(const std::string& uid) const {
    // An empty slot holds empty text, so without this check an empty uid would match the first
    // empty slot.
    if (uid.empty()) return -1;
    for (int i = 0; i < PET_BATTLE_SLOTS && i < pet_slots.size(); ++i)
        if (pet_slots[i].is_text() && pet_slots[i].as_text() == uid) return i;
    return -1;
}

// Matches on the uid the body itself reports, not on the slot list. A recalled pet has no body, so
// it gives null even though its slot still names it.
eng::Node* Player::_active_pet_by_uid(const std::string& uid) const {
    if (uid.empty()) return nullptr;
    for (const eng::NodeRef<>& ref : _active_pets)
        if (auto* pet = dynamic_cast<PetUnit*>(ref.get()); pet && pet->pet_uid() == uid) return ref.get();
    return nullptr;
}

bool Player::set_pet_slot(int slot, const std::string& uid) {
    if (slot < 0 || slot >= PET_BATTLE_SLOTS) return false;
    // Slots count from 0 but are shown from 1: with two unlocked, slot 2 is refused as number 3.
    if (slot >= pet_slot_count) {
        _show_toast(eng::format("第 %d 出战栏尚未解锁", slot + 1));
        return false;
    }
    if (_find_pet_index(uid, {}) < 0 || uid.empty()) return false;
    // Checked before anything is dismissed, so a refusal leaves all slots as they were.
    if (eng::flag(pet_entry_by_uid(uid), "dead")) {
        _show_toast("宠物已阵亡，需先复活");
        return false;
    }

    const int elsewhere = pet_slot_of_uid(uid);
    if (elsewhere >= 0 && elsewhere != slot) dismiss_pet_slot(elsewhere);
    // Only a pet with a live body counts as already there. One that was recalled from this same
    // slot passes on and is summoned again.
    if (pet_slots[slot].as_text() == uid && _active_pets[size_t(slot)].get()) {
        _show_toast(eng::format("%s 已经在出战栏 %d 了", _pet_shown_name(pet_entry_by_uid(uid)), slot + 1));
        return false;
    }
    if (!pet_slots[slot].as_text().empty() && pet_slots[slot].as_text() != uid) dismiss_pet_slot(slot, false);

    // The dismissals wrote states back; look the entry up again.
    const int64_t index = _find_pet_index(uid, {});
    if (index < 0) return false;
    eng::Dict entry = _pet_warehouse[index].as_dict();
    // Whole seconds, with the fraction cut off.
    entry.set("last_battle_at", int64_t(std::floor(eng::clock::unix_time())));
    pet_recalled[slot] = false;
    _summon_pet_at_slot(slot, index);

    _show_toast(eng::format("出战栏 %d：%s", slot + 1, _pet_shown_name(entry)));
    notify_quest_action("summon_pet");
    return true;
}

void Player::summon_pet(const eng::Dict& entry) {
    // The very same dictionary wins; only when none matches does the search go by uid and type.
    int64_t index = -1;
    for (int64_t i = 0; i < _pet_warehouse.size() && index < 0; ++i)
        if (_pet_warehouse[i].is_dict() && _pet_warehouse[i].as_dict().same(entry)) index = i;
    if (index < 0) index = _find_pet_index(eng::text(entry, "uid"), eng::text(entry, "type"));
    if (index < 0) return;
    const int free = _first_empty_pet_slot();
    // With no slot free the pet goes to slot 0, and set_pet_slot sends back a different pet
    // standing there.
    set_pet_slot(free >= 0 ? free : 0, eng::text(_pet_warehouse[index].as_dict(), "uid"));
}

// Removes the body without saving its state or touching the slot's uid, unlike dismiss_pet_slot.
// Use it only where losing the body's unsaved changes is intended.
void Player::_release_active_pet_at(int slot) {
    if (slot < 0 || slot >= int(_active_pets.size())) return;
    eng::Node* body = _active_pets[size_t(slot)].get();
    _active_pets[size_t(slot)].reset();
    if (auto* pet = dynamic_cast<PetUnit*>(body)) pet->dismiss();
    else if (body) body->queue_free();
}

void Player::dismiss_pet_slot(int slot, bool clear_slot) {
    if (slot < 0 || slot >= int(_active_pets.size())) return;
    eng::Node* body = _active_pets[size_t(slot)].get();
    _active_pets[size_t(slot)].reset();
    if (auto* pet = dynamic_cast<PetUnit*>(body)) {
        // The state must be taken before `dismiss()`, while the body still holds its level, hit
        // points and gear.
        _merge_pet_state_into_warehouse(pet->save_pet_data());
        pet->dismiss();
    } else if (body) {
        body->queue_free();
    }
    // Recalling and replacing pass false: the uid stays in the slot and the caller sets what
    // follows.
    if (clear_slot && slot < PET_BATTLE_SLOTS) {
        pet_slots[slot] = "";
        pet_recalled[slot] = false;
    }
    _refresh_pet_screens();
}

void Player::dismiss_all_pets() {
    for (int slot = 0; slot < int(_active_pets.size()); ++slot) dismiss_pet_slot(slot);
}

bool Player::is_pet_recalled(int slot) const {
    return slot >= 0 && slot < pet_recalled.size() && pet_recalled[slot].truthy();
}

bool Player::set_pet_recalled(int slot, bool recalled, bool notify) {
    if (slot < 0 || slot >= PET_BATTLE_SLOTS) return false;
    if (slot >= pet_slot_count) {
        _show_toast(eng::format("第 %d 出战栏尚未解锁", slot + 1));
        return false;
    }
    const std::string uid = pet_slots[slot].as_text();
    const eng::Dict entry = pet_entry_by_uid(uid);
    // Covers an empty slot as well as a uid the warehouse no longer has.
    if (entry.empty()) return false;

    if (recalled) {
        if (is_pet_recalled(slot) || eng::flag(entry, "dead")) return false;
        dismiss_pet_slot(slot, false);
        // Set after the dismissal, which leaves the flag alone when the slot is kept. The flag and
        // the remaining uid together mark a pet that is recalled but still assigned.
        pet_recalled[slot] = true;
        if (notify) _show_toast(eng::format("%s 已召回（仍在出战栏 %d）", _pet_shown_name(entry), slot + 1));
        return true;
    }
    // Calling out works only on a recalled pet, so a second call changes nothing and returns
    // false.
    if (!is_pet_recalled(slot)) return false;
    if (eng::flag(entry, "dead")) {
        _show_toast("宠物已阵亡，需先复活");
        return false;
    }
    pet_recalled[slot] = false;
    _summon_pet_at_slot(slot, _find_pet_index(uid, {}));
    if (notify) _show_toast(eng::format("%s 已召出", _pet_shown_name(entry)));
    return true;
}

bool Player::_has_item_type(const std::string& type) const {
    // Items in slots beyond the capacity do not count. A record without a count is one item, and a
    // count of 0 is none.
    const int64_t usable = std::min<int64_t>(inventory.size(), inventory_capacity);
    for (int64_t i = 0; i < usable; ++i) {
        if (!inventory[i].is_dict()) continue;
        const eng::Dict item = inventory[i].as_dict();
        if (eng::text(item, "type") == type && eng::whole(item, "count", 1) > 0) return true;
    }
    return false;
}

}  // namespace game
