// The pet roster in the player record: the warehouse and storage lists serialised to a
// fixed set of fields, the battle slots and their recalled flags, the legacy live pet of
// slot 1, uids repaired so no list holds one twice, and the battle pets brought back onto
// the field at the end of the first frame.

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "game/base/pet_unit.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"

namespace game {

namespace {

const eng::Var* member(const eng::Dict& d, std::string_view key) { return d.find(eng::Var(key)); }

/// A finite number of the entry, or none (a value of another kind counts as missing).
std::optional<double> finite(const eng::Dict& d, std::string_view key) {
    const eng::Var* v = member(d, key);
    if (!v || !v->is_num() || !std::isfinite(v->as_real())) return std::nullopt;
    return v->as_real();
}

bool is_true(const eng::Var& v) { return v.is_bool() && v.truthy(); }

/// The fields copied as they are (deep), in the order they are written.
constexpr std::array<std::string_view, 4> KEPT_STATE = {"equip", "equip_count", "inventory", "skills"};
constexpr std::array<std::string_view, 2> KEPT_SLOTS = {"skill_slots", "skill_slot_locked"};
constexpr std::array<std::string_view, 3> FLAGS = {"dead", "favorite", "locked"};
constexpr std::array<std::string_view, 2> TIMES = {"obtained_at", "last_battle_at"};
constexpr std::array<std::string_view, 4> KEPT_BONUSES = {"stat_variance", "growth_variance", "base_bonus",
                                                          "growth_bonus"};

/// A saved list read back. A uid an earlier list holds names a pet that is there
/// already: that entry is left out, so one pet never comes back as two. Within the list an
/// entry that repeats an earlier one whole is that pet again and is left out too; a taken
/// uid on a pet that differs, or a missing uid, is repaired, so both pets stay.
eng::Array restore_list(const eng::Var& saved, const eng::Dict& held_elsewhere = eng::Dict()) {
    eng::Array out;
    eng::Dict seen;
    eng::Dict first_by_uid;  // the saved uid -> the entry first read under it
    for (const eng::Var& element : saved.as_array()) {
        if (!element.is_dict() || eng::text(element.as_dict(), "type").empty()) continue;
        eng::Dict entry = Player::_pet_entry_state(element.as_dict());
        const std::string uid = eng::text(entry, "uid");
        if (!uid.empty() && held_elsewhere.has(uid)) continue;
        if (!uid.empty()) {
            if (const eng::Var* first = first_by_uid.find(eng::Var(uid)); first && *first == eng::Var(entry)) continue;
            if (!first_by_uid.has(uid)) first_by_uid.set(uid, entry.duplicate(true));
        }
        Player::_ensure_pet_uid(entry, seen);
        out.push_back(entry);
    }
    return out;
}

eng::Dict uids_of(const eng::Array& list) {
    eng::Dict uids;
    for (const eng::Var& entry : list) uids.set(eng::text(entry.as_dict(), "uid"), true);
    return uids;
}

eng::Array list_state(const eng::Array& list) {
    eng::Array out;
    for (const eng::Var& entry : list)
        if (entry.is_dict()) out.push_back(Player::_pet_entry_state(entry.as_dict()));
    return out;
}

}  // namespace

eng::Dict Player::_pet_entry_state(const eng::Dict& e) {
    eng::Dict out;
    out.set("uid", e.get("uid").is_null() ? std::string() : eng::text(e, "uid"));
    out.set("type", eng::text(e, "type"));
    out.set("level", finite(e, "level") ? eng::whole(e, "level", 1) : int64_t(1));
    out.set("name", eng::text(e, "name"));
    for (std::string_view key : {"hp", "mana"})
        if (const auto v = finite(e, key)) out.set(key, *v);
    if (finite(e, "exp")) out.set("exp", eng::whole(e, "exp", 0));
    for (std::string_view key : {"shield", "shield_max", "attack_speed"})
        if (const auto v = finite(e, key)) out.set(key, *v);
    for (std::string_view key : KEPT_STATE)
        if (const eng::Var* v = member(e, key)) out.set(key, v->duplicate(true));
    if (finite(e, "aptitude")) out.set("aptitude", std::clamp<int64_t>(eng::whole(e, "aptitude", 1), 1, 100));
    for (std::string_view key : KEPT_SLOTS)
        if (const eng::Var* v = member(e, key)) out.set(key, v->duplicate(true));
    for (std::string_view key : FLAGS)
        if (const eng::Var* v = member(e, key)) out.set(key, v->truthy());
    for (std::string_view key : TIMES)
        if (finite(e, key)) out.set(key, eng::whole(e, key, 0));
    for (std::string_view key : KEPT_BONUSES)
        if (const eng::Var* v = member(e, key)) out.set(key, v->duplicate(true));
    if (finite(e, "synth_count")) out.set("synth_count", std::max<int64_t>(0, eng::whole(e, "synth_count", 0)));
    return out;
}

eng::Array Player::_pet_warehouse_state() const { return list_state(_pet_warehouse); }

eng::Array Player::_pet_storage_state() const { return list_state(pet_storage); }

eng::Var Player::_active_pet_state() {
    auto* pet = _active_pets.empty() ? nullptr : dynamic_cast<PetUnit*>(_active_pets[0].get());
    if (!pet) return eng::Var();
    const eng::Dict state = pet->save_pet_data();
    if (state.empty() || eng::text(state, "type").empty()) return eng::Var();
    return state;
}

eng::Array Player::_pet_slots_state() const {
    eng::Array out;
    for (int i = 0; i < PET_BATTLE_SLOTS; ++i) out.push_back(i < pet_slots.size() ? pet_slots[i].as_text() : std::string());
    return out;
}

eng::Array Player::_pet_recalled_state() const {
    eng::Array out;
    for (int i = 0; i < PET_BATTLE_SLOTS; ++i) out.push_back(i < pet_recalled.size() && is_true(pet_recalled[i]));
    return out;
}

eng::Array Player::_restore_pet_warehouse(const eng::Var& saved) { return restore_list(saved); }

eng::Array Player::_restore_pet_storage(const eng::Var& saved) { return restore_list(saved); }

int64_t Player::_find_pet_index(const std::string& uid, const std::string& type) const {
    if (!uid.empty())
        for (int64_t i = 0; i < _pet_warehouse.size(); ++i)
            if (_pet_warehouse[i].is_dict() && eng::text(_pet_warehouse[i].as_dict(), "uid") == uid) return i;
    if (!type.empty())
        for (int64_t i = 0; i < _pet_warehouse.size(); ++i)
            if (_pet_warehouse[i].is_dict() && eng::text(_pet_warehouse[i].as_dict(), "type") == type) return i;
    return -1;
}

void Player::_ensure_pet_uid(eng::Dict entry, eng::Dict& seen) {
    const std::string uid = eng::text(entry, "uid");
    if (uid.empty() || seen.has(uid)) entry.set("uid", pet_db::new_pet_uid());
    seen.set(eng::text(entry, "uid"), true);
}

void Player::_restore_summoned_pet_slot(int slot, const std::string& uid) {
    const int64_t index = _find_pet_index(uid, {});
    if (index >= 0) _summon_pet_at_slot(slot, index);
}

void Player::restore_pets(const eng::Dict& p) {
    // A body restored twice lets the pets of its first roster go.
    for (int slot = 0; slot < int(_active_pets.size()); ++slot)
        if (eng::Node* pet = _active_pets[size_t(slot)].get()) pet->queue_free();
    _active_pets.assign(PET_BATTLE_SLOTS, eng::NodeRef<>());

    _pet_warehouse = _restore_pet_warehouse(p.get("pet_warehouse"));
    pet_storage = restore_list(p.get("pet_storage"), uids_of(_pet_warehouse));

    const auto clamped = [&p](std::string_view key, int64_t fallback, int64_t hi) {
        const eng::Var* v = member(p, key);
        const int64_t value = v && v->is_num() && std::isfinite(v->as_real()) ? v->as_int() : fallback;
        return std::clamp<int64_t>(value, 1, hi);
    };
    pet_capacity = clamped("pet_capacity", PET_CAPACITY_BASE, PET_CAPACITY_MAX);
    pet_storage_capacity = clamped("pet_storage_capacity", PET_CAPACITY_BASE, PET_CAPACITY_MAX);
    pet_slot_count = clamped("pet_slot_count", 1, PET_BATTLE_SLOTS);
    pet_slots = eng::Array{"", "", ""};

    // From the time when one pet fought beside the player: its live state joins the warehouse.
    if (const eng::Var* legacy = member(p, "active_pet"); legacy && legacy->is_dict()) {
        const eng::Dict state = legacy->as_dict();
        const eng::Dict form = _pet_entry_state(state);
        const std::string form_uid = eng::text(form, "uid");
        // A pet the storage holds is that pet, not one more.
        const bool stored = !form_uid.empty() && uids_of(pet_storage).has(form_uid);
        if (!eng::text(state, "type").empty() && !stored) {
            const int64_t index = _find_pet_index(form_uid, eng::text(form, "type"));
            eng::Dict entry;
            if (index < 0) {
                entry = form;
                _pet_warehouse.push_back(entry);
            } else {
                entry = _pet_warehouse[index].as_dict();
                const std::string kept_uid = eng::text(entry, "uid");
                entry.merge(form, true);
                if (eng::text(form, "uid").empty()) entry.set("uid", kept_uid);
            }
            eng::Dict none;
            _ensure_pet_uid(entry, none);
            pet_slots[0] = eng::text(entry, "uid");
        }
    }

    if (const eng::Var* slots = member(p, "pet_slots"); slots && slots->is_array()) {
        const eng::Array saved = slots->as_array();
        for (int i = 0; i < PET_BATTLE_SLOTS && i < saved.size(); ++i) pet_slots[i] = saved[i].as_text();
    }
    // A tampered record may name a pet twice, or one the warehouse does not hold: such a
    // slot is left empty, so that no slot points past the roster.
    for (int i = 0; i < PET_BATTLE_SLOTS; ++i) {
        const std::string uid = pet_slots[i].is_text() ? pet_slots[i].as_text() : std::string();
        bool twice = false;
        for (int j = 0; j < i; ++j) twice = twice || (!uid.empty() && pet_slots[j].as_text() == uid);
        if (!pet_slots[i].is_text() || twice || (!uid.empty() && _find_pet_index(uid, {}) < 0)) pet_slots[i] = "";
    }
    if (const eng::Var* recalled = member(p, "pet_recalled"); recalled && recalled->is_array()) {
        const eng::Array saved = recalled->as_array();
        for (int i = 0; i < PET_BATTLE_SLOTS; ++i) pet_recalled[i] = i < saved.size() && is_true(saved[i]);
    }

    if (!is_inside_tree()) return;
    for (int slot = 0; slot < PET_BATTLE_SLOTS; ++slot) {
        const std::string uid = pet_slots[slot].as_text();
        if (uid.empty() || pet_recalled[slot].truthy()) continue;
        const int64_t index = _find_pet_index(uid, {});
        if (index < 0 || eng::flag(_pet_warehouse[index].as_dict(), "dead")) continue;
        eng::NodeRef<Player> self(this);
        tree()->call_deferred([self, slot, uid] {
            if (Player* body = self.get()) body->_restore_summoned_pet_slot(slot, uid);
        });
    }
}

}  // namespace game
