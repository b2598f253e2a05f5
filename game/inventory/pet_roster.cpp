// The player's pet roster: the warehouse of pets the player has with them, its capacity
// and the storage's, the three battle slots, and the pets on the field. New pets come
// from eggs; a battle pet is a pet body beside the player, made from its entry and
// writing its state back when it leaves its slot.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/clock.h"
#include "engine/core/format.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/codex/codex_state.h"
#include "game/inventory/player_panels.h"
#include "game/items/item_db.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"

namespace game {

namespace {

/// How far from the player a summoned pet appears.
constexpr float SUMMON_DISTANCE = 1.6f;

}  // namespace

// Returns false with the warehouse untouched when no entry can be made for the type, which gives
// no message, or when the warehouse is full, which shows a toast.
bool Player::add_pet_to_warehouse(const std::string& type_id, int64_t level) {
    eng::Dict entry = pet_db::make_warehouse_entry(type_id, level);
    if (entry.empty()) return false;
    // The test is >= because the list can already be longer than the capacity:
    // _merge_pet_state_into_warehouse appends without looking at it.
    if (_pet_warehouse.size() >= pet_capacity) {
        _show_toast(eng::format("宠物栏已满（%d/%d）：用扩展卷轴或去宠物之家寄存", _pet_warehouse.size(), pet_capacity));
        return false;
    }
    entry.set("obtained_at", int64_t(std::floor(eng::clock::unix_time())));
    // The uids already in the warehouse go into seen, so _ensure_pet_uid gives the new entry
    // another uid if its own is empty or taken.
    eng::Dict seen;
    for (const eng::Var& pet : _pet_warehouse)
        if (pet.is_dict()) seen.set(eng::text(pet.as_dict(), "uid"), true);
    _ensure_pet_uid(entry, seen);
    _pet_warehouse.push_back(entry);
    codex_state::unlock_pet(type_id);
    _refresh_pet_screens();
    const std::string name = eng::text(entry, "name");
    _show_toast(eng::format("获得宠物：%s（已入仓库）", name.empty() ? type_id : name));
    return true;
}

bool Player::expand_pet_capacity(std::string_view target, bool consume) {
    const bool warehouse = target == "warehouse";
    if (!warehouse && target != "storage") return false;
    // A reference, so the cap test, the increase and the toast below work on whichever of the two
    // capacities was named.
    int64_t& capacity = warehouse ? pet_capacity : pet_storage_capacity;
    // Tested before the scroll is taken, so a capacity already at its limit costs no item.
    if (capacity >= PET_CAPACITY_MAX) {
        _show_toast(eng::format("容量已达上限 %d", PET_CAPACITY_MAX));
        return false;
    }
    if (consume) {
        const char* scroll = warehouse ? PET_SLOT_SCROLL : PET_STORAGE_SCROLL;
        if (!consume_item_type(scroll, 1)) {
            _show_toast(eng::format("需要「%s」", item_db::get_equip_name(scroll)));
            return false;
        }
    }
    capacity = std::min(capacity + PET_CAPACITY_STEP, PET_CAPACITY_MAX);
    _show_toast(eng::format("%s容量 +%d（当前 %d 只）", warehouse ? "宠物栏" : "寄存仓库", PET_CAPACITY_STEP, capacity));
    _refresh_pet_screens();
    notify_capacity_quests();
    // Only a paid expansion saves here, which puts the spent scroll and the larger capacity in the
    // same save.
    if (consume) save_now();
    return true;
}

// Slots open in order and target is the slot count to reach: with a count of 1, target 3 is
// refused because 1 < 2, while target 2 passes. The token is taken last, so a refused call spends
// nothing.
eng::Dict Player::unlock_battle_slot(int64_t target, bool consume) {
    const auto refused = [](std::string reason) { return eng::Dict{{"ok", false}, {"reason", std::move(reason)}}; };
    if (target != 2 && target != 3) return refused("无效的槽位");
    if (pet_slot_count >= target) return refused(eng::format("第 %d 出战栏已解锁", target));
    if (pet_slot_count < target - 1) return refused(eng::format("请先解锁出战栏%s", target == 3 ? "二" : "一"));
    if (consume) {
        const char* token = target == 2 ? BATTLE_SLOT_TOKEN_2 : BATTLE_SLOT_TOKEN_3;
        if (!consume_item_type(token, 1)) return refused(eng::format("需要「%s」", item_db::get_equip_name(token)));
    }
    pet_slot_count = target;
    _show_toast(eng::format("已解锁第 %d 出战栏", target));
    _refresh_pet_screens();
    // The slot returned is the zero-based index into pet_slots: target 3 gives slot 2.
    return eng::Dict{{"ok", true}, {"slot", target - 1}};
}

// Writes a pet's state into its warehouse entry, or appends a new entry if there is none. A state
// without a type is ignored.
void Player::_merge_pet_state_into_warehouse(const eng::Dict& state) {
    if (state.empty() || eng::text(state, "type").empty()) return;
    const std::string uid = eng::text(state, "uid");
    // The type serves only a state without a uid: a pet whose uid left the warehouse must
    // not overwrite another pet of its type.
    const int64_t index = uid.empty() ? _find_pet_index({}, eng::text(state, "type")) : _find_pet_index(uid, {});
    if (index < 0) {
        eng::Dict copy = state.duplicate(true);
        if (uid.empty()) copy.set("uid", pet_db::new_pet_uid());
        _pet_warehouse.push_back(copy);
        return;
    }
    // The roster's own fields (favourite, lock, death, times) stay; the state's replace the rest.
    eng::Dict entry = _pet_warehouse[index].as_dict();
    // The merge overwrites, so a state carrying a blank uid would wipe the entry's own. It is kept
    // aside and put back, because pet_slots refers to pets by uid.
    const std::string kept_uid = eng::text(entry, "uid");
    entry.merge(state.duplicate(true), true);
    if (uid.empty()) entry.set("uid", kept_uid);
}

// Puts a warehouse pet into a battle slot and builds its body. pet_slots and _active_pets are
// written only once the body stands in the scene, except for a recalled slot, which gets the uid
// alone.
void Player::_summon_pet_at_slot(int slot, int64_t warehouse_index) {
    if (slot < 0 || slot >= PET_BATTLE_SLOTS) return;
    if (warehouse_index < 0 || warehouse_index >= _pet_warehouse.size() || !_pet_warehouse[warehouse_index].is_dict())
        return;
    if (int(_active_pets.size()) < PET_BATTLE_SLOTS) _active_pets.resize(PET_BATTLE_SLOTS);
    // The slot's previous pet leaves first, even when the slot is recalled and no new body
    // follows.
    _release_active_pet_at(slot);

    eng::Dict entry = _pet_warehouse[warehouse_index].as_dict();
    if (eng::text(entry, "uid").empty()) entry.set("uid", pet_db::new_pet_uid());
    const std::string uid = eng::text(entry, "uid");
    // A recalled slot keeps its assignment without a body on the field; restore_pets skips such
    // slots in the same way.
    if (pet_recalled[slot].truthy()) {
        pet_slots[slot] = uid;
        _refresh_pet_screens();
        return;
    }
    eng::SceneTree* running = is_inside_tree() ? tree() : nullptr;
    eng::Node* holder = running && running->current_scene() ? running->current_scene() : parent();
    if (!holder || !running) return;
    std::unique_ptr<eng::Node> made = running->load_scene(Pet::SCENE_PATH);
    auto* made_pet = dynamic_cast<Pet*>(made.get());
    if (!made_pet) return;
    // Ownership moves to the typed pointer only after the cast succeeded; on a failed cast, made
    // still owns the node and frees it.
    made.release();
    std::unique_ptr<Pet> body(made_pet);
    body->set_name("Pet" + std::to_string(slot + 1));
    body->apply_type_config(eng::text(entry, "type"));
    body->set_pet_uid(uid);
    // A missing aptitude counts as 50, and the range is held to 1 to 100: a stored 0 becomes 1,
    // and 130 becomes 100.
    body->aptitude = std::clamp<int64_t>(eng::whole(entry, "aptitude", 50), 1, 100);
    body->synth_count = pet_db::synth_count(entry);
    body->set_follow_slot_index(slot);
    body->set_pet_owner(this);
    body->apply_birth_variance(eng::dict_of(entry, "stat_variance"), entry.get("base_bonus"));
    body->apply_birth_growth_variance(eng::dict_of(entry, "growth_variance"), entry.get("growth_bonus"));
    Pet* pet = holder->add_child(std::move(body));
    const double angle = eng::random::randf_range(0.0, 2.0 * std::numbers::pi);
    // A random point on a level circle around the player: an angle of pi/2 gives an offset of
    // about (0, 0, 1.6).
    pet->set_global_position(global_position() +
                             SUMMON_DISTANCE * glm::vec3(float(std::cos(angle)), 0.0f, float(std::sin(angle))));
    pet->load_pet_data(entry);
    // The slots are read back from the body after it has loaded the entry, so the entry holds what
    // the body actually uses.
    entry.set("skill_slots", pet->get_skill_slots());
    entry.set("skill_slot_locked", pet->get_skill_slot_locks());
    pet_slots[slot] = uid;
    _active_pets[size_t(slot)] = eng::NodeRef<>(pet);
    // A pet summoned in the middle of a fight takes on the player's recent target at once, instead
    // of waiting for the next hit.
    if (eng::Node* recent = _valid_recent_attack_target()) pet->on_owner_attack_target(recent);
    _refresh_pet_screens();
}

std::string Player::_pet_shown_name(const eng::Dict& entry) {
    const std::string name = eng::text(entry, "name");
    return name.empty() ? "宠物" : name;
}

// A screen that does not exist makes the cast yield null and is skipped. The detail window is
// refreshed only on request, as after a death or an experience gain.
void Player::_refresh_pet_screens(bool detail) {
    if (auto* screen = dynamic_cast<PlayerPanel*>(_pet_ui.get())) screen->refresh();
    if (!detail) return;
    if (auto* window = dynamic_cast<PlayerPanel*>(_pet_detail_ui.get())) window->refresh();
}

// Dead pets count too, and an empty warehouse gives 0: levels 3, 12 and 7 give 12.
int64_t Player::_max_pet_level() const {
    int64_t best = 0;
    for (const eng::Var& pet : _pet_warehouse)
        if (pet.is_dict()) best = std::max(best, eng::whole(pet.as_dict(), "level", 0));
    return best;
}

}  // namespace game
