// What the pet screens do to one pet and to the two lists: reviving by gold or potion,
// putting a pet away in the storage and taking it back, the lock against loss,
// releasing, recycling a synthesised pet into eggs, and renaming.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/utf8.h"
#include "game/base/word_filter.h"
#include "game/items/item_db.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"

namespace game {

// Price in gold: 50 plus 20 per level, so a level 10 pet costs 250. An unknown uid gives 0, which
// is not a free revival: revive_pet looks the pet up before it asks for the price.
int64_t Player::pet_revive_cost(const std::string& uid) const {
    const eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return 0;
    return 50 + 20 * eng::whole(entry, "level", 1);
}

// Works from the entry and its catalogue type alone, so it needs no summoned body. With a base of
// 100, 12 per level and 9 growth steps it gives 100 + 12 * 9 = 208. A level below 1 counts as 1,
// and a total that is not finite or lies below 1 becomes 1.
double Player::_pet_estimate_max_hp(const eng::Dict& entry) {
    const eng::Dict type = pet_db::get_pet_entry(eng::text(entry, "type"));
    const double base = pet_db::base_value_of(entry, "hp", type);
    const double per_level = eng::num(pet_db::per_level_growth(entry, type), "hp", 0.0);
    const double steps = pet_db::growth_steps(std::max<int64_t>(1, eng::whole(entry, "level", 1)));
    const double total = base + per_level * steps;
    return std::isfinite(total) ? std::max(1.0, total) : 1.0;
}

// Payment is the last guard, taken only once the pet is known to exist and to be dead, so a
// refusal costs neither gold nor potion.
bool Player::revive_pet(const std::string& uid, bool by_gold) {
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return false;
    if (!eng::flag(entry, "dead")) {
        _show_toast("这只宠物没有阵亡");
        return false;
    }
    if (by_gold) {
        const int64_t cost = pet_revive_cost(uid);
        if (gold < cost) {
            _show_toast(eng::format("金币不足（需要 %d）", cost));
            return false;
        }
        gold -= cost;
        _update_gold_label();
    } else if (!_consume_item_by_type(PET_REVIVE_POTION, 1)) {
        _show_toast(eng::format("需要「%s」", item_db::get_equip_name(PET_REVIVE_POTION)));
        return false;
    }

    // The entry shares its data with the warehouse record, so these writes need no storing back.
    entry.set("dead", false);
    // Half of the estimated maximum: 208 gives 104. The floor keeps a pet with an estimate of 1
    // from coming back with 0.5.
    entry.set("hp", std::max(1.0, _pet_estimate_max_hp(entry) * 0.5));
    // A pet that still holds a battle slot gets its body again. This follows the two writes above,
    // so the summoning finds an entry that is already alive. The slot number and the warehouse
    // index are separate numberings.
    if (const int slot = pet_slot_of_uid(uid); slot >= 0) _summon_pet_at_slot(slot, _find_pet_index(uid, {}));
    _show_toast(eng::format("%s 已复活", _pet_shown_name(entry)));
    _refresh_pet_screens();
    return true;
}

void Player::_remove_pet_from_warehouse(const std::string& uid) {
    // The body is dismissed while its entry still stands in the warehouse, since the dismissal
    // writes to that entry.
    if (const int slot = pet_slot_of_uid(uid); slot >= 0) dismiss_pet_slot(slot);
    // The dismissal wrote the body back into its entry: find the entry again.
    const int64_t index = _find_pet_index(uid, {});
    if (index >= 0) _pet_warehouse.remove_at(index);
}

// Moves a pet from the warehouse list to the storage. A full storage, an unknown uid or a locked
// pet is refused before anything changes.
bool Player::store_pet(const std::string& uid) {
    if (pet_storage.size() >= pet_storage_capacity) {
        _show_toast(eng::format("寄存仓库已满（%d/%d）", pet_storage.size(), pet_storage_capacity));
        return false;
    }
    const eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return false;
    if (pet_db::is_locked(entry)) {
        _show_toast(eng::format("%s 已锁定，先解锁才能寄存", _pet_shown_name(entry)));
        return false;
    }
    if (const int slot = pet_slot_of_uid(uid); slot >= 0) dismiss_pet_slot(slot);
    // Looked up only after the dismissal, so that the index is the one valid for the two list
    // operations below.
    const int64_t index = _find_pet_index(uid, {});
    if (index < 0) return false;
    pet_storage.push_back(_pet_warehouse[index]);
    _pet_warehouse.remove_at(index);
    _refresh_pet_screens();
    return true;
}

// Takes a pet back into the warehouse list without summoning it. The room is checked first, so the
// pet never leaves the storage with no place to go.
bool Player::retrieve_pet(const std::string& uid) {
    if (_pet_warehouse.size() >= pet_capacity) {
        _show_toast(eng::format("宠物栏已满（%d/%d），先扩展或寄存别的", _pet_warehouse.size(), pet_capacity));
        return false;
    }
    int64_t at = -1;
    // An empty uid must match nothing: a stored record without a uid also reads as empty text and
    // would otherwise be taken for the pet asked for.
    for (int64_t i = 0; i < pet_storage.size() && at < 0 && !uid.empty(); ++i)
        if (pet_storage[i].is_dict() && eng::text(pet_storage[i].as_dict(), "uid") == uid) at = i;
    if (at < 0) return false;
    // Held here before the removal, since the index stops pointing at this pet once the record is
    // gone.
    eng::Dict entry = pet_storage[at].as_dict();
    pet_storage.remove_at(at);
    // Uids are unique in the warehouse: a pet whose uid is already there gets a fresh one.
    eng::Dict seen;
    for (const eng::Var& pet : _pet_warehouse)
        if (pet.is_dict()) seen.set(eng::text(pet.as_dict(), "uid"), true);
    _ensure_pet_uid(entry, seen);
    _pet_warehouse.push_back(entry);
    _refresh_pet_screens();
    return true;
}

bool Player::pet_is_locked(const std::string& uid) const { return pet_db::is_locked(pet_entry_by_uid(uid)); }

// The flag set here is what store_pet, pet_release and pet_recycle check before they let a pet go.
// Reviving and renaming ignore it.
bool Player::pet_set_locked(const std::string& uid, bool locked) {
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return false;
    entry.set("locked", locked);
    _show_toast(eng::format("%s 已%s", _pet_shown_name(entry), locked ? "锁定" : "解锁"));
    _refresh_pet_screens();
    return true;
}

// Removes the pet for good and gives nothing back; the lock is the only guard here, and no
// confirmation is asked for.
bool Player::pet_release(const std::string& uid) {
    const eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return false;
    if (pet_db::is_locked(entry)) {
        _show_toast(eng::format("%s 已锁定，无法放生（先解锁）", _pet_shown_name(entry)));
        return false;
    }
    if (const int slot = pet_slot_of_uid(uid); slot >= 0) dismiss_pet_slot(slot);
    const int64_t index = _find_pet_index(uid, {});
    if (index < 0) return false;
    // Read before the removal, because afterwards the index names another pet or none.
    const std::string name = _pet_shown_name(_pet_warehouse[index].as_dict());
    _pet_warehouse.remove_at(index);
    _show_toast(eng::format("已放生 %s", name));
    _refresh_pet_screens();
    return true;
}

// The result always carries "ok"; a refusal adds "reason" for the caller to show, as no toast is
// raised here for it. Success adds the name, the synthesis count and the number of eggs.
eng::Dict Player::pet_recycle(const std::string& uid) {
    const auto refused = [](std::string reason) { return eng::Dict{{"ok", false}, {"reason", std::move(reason)}}; };
    if (uid.empty()) return refused("没有指定要回收的宠物");
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return refused("找不到这只宠物");
    const int64_t n = pet_db::synth_count(entry);
    if (n < 2) return refused(eng::format("只有 +2 及以上的宠物才能回收（当前 +%d）", n));
    if (pet_db::is_locked(entry)) return refused("已锁定的宠物不能回收（先解锁）");
    // Whole division: +2 gives 1 egg, +5 gives 2. The guard above makes sure that it is at least
    // 1.
    const int64_t eggs = n / 2;

    if (const int slot = pet_slot_of_uid(uid); slot >= 0) dismiss_pet_slot(slot);
    const int64_t index = _find_pet_index(uid, {});
    if (index < 0) return refused("找不到这只宠物");
    // Taken again after the dismissal, so that the name reported below is the one the body left
    // behind.
    entry = _pet_warehouse[index].as_dict();
    // The eggs go in before the pet comes out: if the backpack refuses them, the pet is still in
    // the warehouse.
    if (!pickup("pet_egg", eggs)) return refused(eng::format("背包已满，无法放入 %d 个宠物蛋（先清出空间）", eggs));

    const std::string name = eng::text(entry, "name");
    _pet_warehouse.remove_at(index);
    _show_toast(eng::format("回收了 %s，返还 %d 个宠物蛋", pet_db::display_name(entry), eggs));
    _refresh_pet_screens();
    return eng::Dict{{"ok", true}, {"name", name}, {"synth_count", n}, {"eggs", eggs}};
}

// Checks the trimmed name, and stores that form: blank text is refused, then an overlong name,
// then one the word filter hits. Two pets may share a name, since the uid identifies them.
bool Player::pet_rename(const std::string& uid, const std::string& new_name) {
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return false;
    const std::string name = eng::utf8::trim(new_name);
    if (name.empty()) {
        _show_toast("名字不能为空");
        return false;
    }
    if (const int64_t length = eng::utf8::length(name); length > pet_db::PET_NAME_MAX) {
        _show_toast(eng::format("名字最多 %d 个字（当前 %d）", pet_db::PET_NAME_MAX, length));
        return false;
    }
    if (!word_filter::find_hit(name).empty()) {
        _show_toast("名称包含违规内容，请修改");
        return false;
    }
    entry.set("name", name);
    // A summoned body keeps its own copy of the name, so it is changed along with the entry;
    // otherwise the label over the pet would keep the old one.
    if (auto* body = dynamic_cast<Pet*>(_active_pet_by_uid(uid))) {
        body->npc_name = name;
        body->_update_name_text();
    }
    _refresh_pet_screens();
    return true;
}

}  // namespace game
