// The pet detail window's operations: gear moved between the backpack and a pet's six
// hands, the two weapon hands swapped, the nine skill slots read, a skill taught from a
// book, and an experience potion fed. Each works on the warehouse entry and brings a
// summoned pet's body up to date.

#include <algorithm>
#include <array>

#include "engine/core/format.h"
#include "engine/core/random.h"
#include "game/base/transfer_steps.h"
#include "game/combat/level_system.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"

namespace game {

namespace {

// One hand and the item categories it takes. Unused places hold empty text, so an empty category
// must be turned away before the row is searched.
struct HandRule {
    std::string_view hand;
    std::array<std::string_view, 3> categories;
};
// Both weapon hands take the same three categories. That a pet may hold only one main weapon
// cannot be told from this table; pet_equip_from_inventory checks it across the two hands.
constexpr std::array<HandRule, 6> HAND_RULES = {{
    {"right", {"main", "sub", "ammo"}},
    {"left", {"main", "sub", "ammo"}},
    {"hat", {"hat", "", ""}},
    {"boots", {"boots", "", ""}},
    {"armor", {"armor", "", ""}},
    {"accessory", {"accessory", "", ""}},
}};

bool is_weapon_hand(std::string_view hand) { return hand == "right" || hand == "left"; }

// Missing gear, a missing hand and a value of the wrong kind all come back as an empty Dict, so
// callers test for an empty "type" instead of checking each layer.
eng::Dict hand_of(const eng::Dict& entry, std::string_view hand) {
    const eng::Var equip = entry.get("equip");
    if (!equip.is_dict()) return eng::Dict();
    const eng::Var held = equip.as_dict().get(std::string(hand));
    return held.is_dict() ? held.as_dict() : eng::Dict();
}

// Checks against the capacity only. The inventory list can be shorter than that, so callers also
// compare the index with its size before reading.
bool valid_index(const Player& p, int64_t index) { return index >= 0 && index < p.inventory_capacity; }

/// Nine values: the list's, padded with `fill`.
eng::Array nine(const eng::Var& list, const eng::Var& fill) {
    eng::Array out;
    if (list.is_array())
        for (const eng::Var& v : list.as_array()) {
            // Entries past the ninth are dropped, so callers can index the result by slot number
            // without checking its size.
            if (out.size() >= pet_db::SKILL_SLOT_COUNT) break;
            // The kind of `fill` decides the conversion: a bool fill turns each value into true or
            // false, any other fill keeps text and makes everything else empty. A lock list of one
            // true thus becomes true followed by eight false.
            out.push_back(fill.is_bool() ? eng::Var(v.truthy()) : eng::Var(v.is_text() ? v.as_text() : std::string()));
        }
    while (out.size() < pet_db::SKILL_SLOT_COUNT) out.push_back(fill);
    return out;
}

}  // namespace

// Decides by the item's category, not its type id. An unknown hand accepts nothing.
bool Player::_pet_hand_accepts(std::string_view hand, std::string_view item_type) {
    const std::string category = item_db::get_equip_slot(item_type);
    // Without this, an item of no category would match the empty padding in the rows for hat,
    // boots, armor and accessory.
    if (category.empty()) return false;
    for (const HandRule& rule : HAND_RULES)
        if (rule.hand == hand)
            return std::find(rule.categories.begin(), rule.categories.end(), category) != rule.categories.end();
    return false;
}

// How many levels the pet's passive skills take off a gear requirement. A summoned body answers
// for itself; otherwise the slots of the entry are summed, so passives worth 5 and 3 give 8.
// Skills that are unknown or not marked passive add nothing.
int64_t Player::_pet_equip_level_reduce(const std::string& uid) const {
    if (eng::Node* body = _active_pet_by_uid(uid)) return passive_skills::equip_level_reduce(body);
    int64_t sum = 0;
    for (const eng::Var& id : pet_skill_slots(uid)) {
        const eng::Dict skill = skill_db::get_skill_entry(id.as_text());
        if (!skill.empty() && eng::flag_true_only(skill, "passive")) sum += eng::whole(skill, "equip_level_reduce", 0);
    }
    return sum;
}

// Gear of level 30 with a reduction of 8 needs level 22; gear of level 5 with the same reduction
// needs 1, never 0 or less.
int64_t Player::pet_effective_required_level(const std::string& uid, const eng::Dict& stats) const {
    return std::max<int64_t>(1, item_db::get_stats_level(stats) - _pet_equip_level_reduce(uid));
}

// Compares with the level in the warehouse entry, also for a summoned pet. An unknown uid reads as
// level 1.
bool Player::_pet_can_equip_stats(const std::string& uid, const eng::Dict& stats) const {
    return eng::whole(pet_entry_by_uid(uid), "level", 1) >= pet_effective_required_level(uid, stats);
}

// Puts a backpack item into a pet's hand, and what the hand held goes into the backpack slot just
// vacated, so no free slot is needed. All checks come before the first write: a refusal leaves
// both sides as they were.
bool Player::pet_equip_from_inventory(const std::string& uid, int64_t index, const std::string& hand) {
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty() || !valid_index(*this, index) || index >= inventory.size() || !inventory[index].is_dict())
        return false;
    const eng::Dict item = inventory[index].as_dict();
    const std::string type = eng::text(item, "type");
    if (!_pet_hand_accepts(hand, type)) {
        _show_toast("该装备不能放在这个位置");
        return false;
    }
    // A deep copy, so that the pet's gear and the backpack record share no stats that a later
    // change to one could alter in the other.
    const eng::Dict stats = eng::dict_of(item, "stats").duplicate(true);
    if (!_pet_can_equip_stats(uid, stats)) {
        _show_toast(eng::format("宠物等级不足，需要 %d 级", pet_effective_required_level(uid, stats)));
        return false;
    }
    // Only the opposite hand is looked at, so a main weapon can replace another in the same hand.
    // With a main weapon on the left, one offered to the right is refused; with a sub weapon there
    // it passes. The hand is a weapon hand by now, as no other accepts this category.
    if (item_db::get_equip_slot(type) == "main") {
        const eng::Dict other = hand_of(entry, hand == "right" ? "left" : "right");
        if (item_db::get_equip_slot(eng::text(other, "type")) == "main") {
            _show_toast("宠物只能装备一件主武器");
            return false;
        }
    }

    // The Dict is placed in the entry first and fetched afterwards, so that the write below
    // reaches the entry and not a loose Dict.
    if (!entry.get("equip").is_dict()) entry.set("equip", eng::Dict());
    eng::Dict equip = entry.get("equip").as_dict();
    // Must be read before the hand is overwritten: it is what returns to the backpack.
    const eng::Dict before = hand_of(entry, hand);
    // The whole stack moves, not a single unit, and a count below 1 is stored as 1.
    equip.set(hand, eng::Dict{{"type", type}, {"stats", stats}, {"count", std::max<int64_t>(1, eng::whole(item, "count", 1))}});
    if (eng::text(before, "type").empty()) {
        inventory[index] = nullptr;
    } else {
        inventory[index] = eng::Dict{{"type", eng::text(before, "type")},
                                     {"stats", eng::dict_of(before, "stats").duplicate(true)},
                                     {"count", std::max<int64_t>(1, eng::whole(before, "count", 1))}};
    }
    // The backpack change is announced first, then the body takes over the new gear, and the
    // screens are redrawn last, when both are up to date.
    _on_inventory_changed();
    _sync_pet_instance(entry);
    _refresh_pet_screens();
    notify_quest_action("pet_equip");
    return true;
}

// Moves the gear of one hand back to the backpack. Neither the hand's name nor the pet's level is
// checked: a hand that holds nothing, or does not exist, simply returns false.
bool Player::pet_unequip_to_inventory(const std::string& uid, const std::string& hand, int64_t index) {
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty() || !entry.get("equip").is_dict()) return false;
    const eng::Dict held = hand_of(entry, hand);
    if (eng::text(held, "type").empty()) return false;
    // The slot asked for is only a wish. If it is out of range or taken, the first one that
    // _find_empty_slot offers is used, so an unequip never overwrites an item.
    int64_t target = index;
    if (!valid_index(*this, target) || target >= inventory.size() || !inventory[target].is_null())
        target = _find_empty_slot();
    if (target < 0) {
        _show_toast("背包已满，无法卸下");
        return false;
    }
    inventory[target] = eng::Dict{{"type", eng::text(held, "type")},
                                  {"stats", eng::dict_of(held, "stats").duplicate(true)},
                                  {"count", std::max<int64_t>(1, eng::whole(held, "count", 1))}};
    // The hand keeps an empty Dict instead of losing its key: _sync_pet_instance passes on only
    // hands that are present, so a removed key would leave the gear on the body.
    entry.get("equip").as_dict().set(hand, eng::Dict());
    _on_inventory_changed();
    _sync_pet_instance(entry);
    _refresh_pet_screens();
    return true;
}

// Trades the contents of the two weapon hands; any other pair, or a hand with itself, is ignored.
// The rule of one main weapon cannot break here, since nothing new comes in.
void Player::pet_swap_equip(const std::string& uid, const std::string& hand_a, const std::string& hand_b) {
    if (hand_a == hand_b || !is_weapon_hand(hand_a) || !is_weapon_hand(hand_b)) return;
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty() || !entry.get("equip").is_dict()) return;
    eng::Dict equip = entry.get("equip").as_dict();
    // Both values are read before either is written. A missing hand counts as empty, so a lone
    // weapon moves over and leaves an empty Dict behind.
    const eng::Var a = equip.has(hand_a) ? equip.get(hand_a) : eng::Var(eng::Dict());
    const eng::Var b = equip.has(hand_b) ? equip.get(hand_b) : eng::Var(eng::Dict());
    equip.set(hand_a, b);
    equip.set(hand_b, a);
    _sync_pet_instance(entry);
    _refresh_pet_screens();
}

// Carries the entry over to the summoned body, and does nothing for a pet without one. It runs one
// way only: changes that the body made itself are not brought back here. Keys the entry lacks
// leave the body's own values alone.
void Player::_sync_pet_instance(const eng::Dict& entry) {
    auto* body = dynamic_cast<Pet*>(_active_pet_by_uid(eng::text(entry, "uid")));
    if (!body) return;
    if (const eng::Var equip = entry.get("equip"); equip.is_dict())
        for (std::string_view hand : pet_db::EQUIP_HANDS)
            if (equip.as_dict().has(std::string(hand))) body->set_equip_slot(hand, eng::dict_of(equip.as_dict(), std::string(hand)));
    if (entry.has("skill_slots")) body->set_skill_slots(entry.get("skill_slots"));
    if (entry.has("skill_slot_locked")) body->set_skill_slot_locks(entry.get("skill_slot_locked"));
    body->_update_name_text();
    body->_refresh_owner_prefix();
}

// The nine skill ids, with empty text for a free slot. A summoned body comes before the entry,
// since it holds the current state. The result is a fresh list: changing it alters neither body
// nor entry.
eng::Array Player::pet_skill_slots(const std::string& uid) const {
    const eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return nine(eng::Var(), "");
    if (auto* body = dynamic_cast<Pet*>(_active_pet_by_uid(uid))) return nine(body->get_skill_slots(), "");
    const eng::Var slots = entry.get("skill_slots");
    // An entry with no slot list, or an empty one, falls back to its "skills" list, laid out from
    // the first slot on.
    if (slots.is_array() && slots.as_array().size() > 0) return nine(slots, "");
    return nine(entry.get("skills"), "");
}

// Follows the order of pet_skill_slots, so index for index both describe the same slot. A slot
// with no record counts as unlocked.
eng::Array Player::pet_skill_slot_locks(const std::string& uid) const {
    const eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return nine(eng::Var(), false);
    if (auto* body = dynamic_cast<Pet*>(_active_pet_by_uid(uid))) return nine(body->get_skill_slot_locks(), false);
    return nine(entry.get("skill_slot_locked"), false);
}

// Rolls for a pet without a body and writes a success straight into its entry. The result has the
// keys that pet_learn_skill reads, with "index" -1 until a slot is filled.
eng::Dict Player::_pet_roll_learn_offline(eng::Dict entry, const std::string& skill_id) {
    // Aptitude serves as the chance in percent, 50 if the entry has none, and is held to 1 through
    // 100 so that a damaged value neither rules out success nor exceeds certainty.
    const int64_t chance = std::clamp<int64_t>(eng::whole(entry, "aptitude", 50), 1, 100);
    const double roll = eng::random::randf() * 100.0;
    eng::Dict result{{"success", false}, {"aptitude", chance}, {"roll", roll}, {"index", -1}, {"replaced", ""},
                     {"unlocked", false}};
    // With aptitude 50 a roll of 37.2 learns the skill and one of 50.0 does not. The two further
    // numbers are drawn only after a success.
    if (roll >= double(chance)) return result;
    const std::string uid = eng::text(entry, "uid");
    eng::Array slots = pet_skill_slots(uid);
    eng::Array locks = pet_skill_slot_locks(uid);
    const double roll_unlock = eng::random::randf();
    const double roll_pick = eng::random::randf();
    const pet_db::LearnSlot pick = pet_db::pick_learn_slot(slots, locks, roll_unlock, roll_pick);
    // No usable slot counts as a failed attempt, and the entry stays untouched because the lists
    // above are copies.
    if (pick.index < 0 || pick.index >= pet_db::SKILL_SLOT_COUNT) return result;
    std::string replaced;
    // A slot opened by this roll reports nothing as replaced; any other slot reports the skill it
    // held, which is empty text if it was free.
    if (pick.unlocked) locks[pick.index] = false;
    else replaced = slots[pick.index].as_text();
    slots[pick.index] = skill_id;
    // Only now does the change reach the entry, slots and locks together.
    entry.set("skill_slots", slots);
    entry.set("skill_slot_locked", locks);
    result.set("success", true);
    result.set("index", pick.index);
    result.set("replaced", replaced);
    result.set("unlocked", pick.unlocked);
    return result;
}

// Spends one book and tries to teach its skill. A failure returned before the book is taken has
// the same keys as a real attempt, so a caller can read "success" either way, but only a real
// attempt carries the skill's name.
eng::Dict Player::pet_learn_skill(const std::string& uid, int64_t index) {
    eng::Dict failure{{"success", false}, {"aptitude", 0},       {"roll", 0.0}, {"index", -1},
                      {"replaced", ""},   {"unlocked", false}, {"name", ""}};
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty() || !valid_index(*this, index) || index >= inventory.size() || !inventory[index].is_dict())
        return failure;
    eng::Dict item = inventory[index].as_dict();
    // The id on the item itself wins; the catalogue entry of its type is asked only when that is
    // empty.
    std::string skill_id = eng::text(eng::dict_of(item, "stats"), "skill_id");
    if (skill_id.empty()) skill_id = eng::text(item_db::get_equip_base(eng::text(item, "type")), "skill_id");
    if (skill_id.empty()) {
        _show_toast("这不是技能书");
        return failure;
    }

    // The book is spent before the roll, so a failed attempt costs it too. Of a stack of 3, 2
    // remain; the last one empties the slot.
    const int64_t left = eng::whole(item, "count", 1) - 1;
    if (left > 0) item.set("count", left);
    else inventory[index] = nullptr;
    _on_inventory_changed();

    eng::Dict result;
    if (auto* body = dynamic_cast<Pet*>(_active_pet_by_uid(uid))) {
        result = body->try_learn_skill(skill_id);
        // The body rolled and changed its own slots, so its state is merged back into the
        // warehouse, and the entry is fetched again for the name shown below. The offline branch
        // writes to the entry directly and needs neither.
        _merge_pet_state_into_warehouse(body->save_pet_data());
        entry = pet_entry_by_uid(uid);
    } else {
        result = _pet_roll_learn_offline(entry, skill_id);
    }
    const std::string skill_name = skill_db::get_skill_name(skill_id);
    result.set("name", skill_name);

    const std::string pet = _pet_shown_name(entry);
    const int64_t aptitude = eng::whole(result, "aptitude", 0);
    const std::string replaced = eng::text(result, "replaced");
    // An unlocked slot is tested before an empty "replaced", because opening a slot also leaves
    // "replaced" empty and would be announced as plain learning. Slots count from 0 inside and
    // from 1 in the message.
    if (!eng::flag(result, "success"))
        _show_toast(eng::format("%s 学习失败（悟性 %d）", pet, aptitude));
    else if (eng::flag(result, "unlocked"))
        _show_toast(eng::format("%s 冲开第 %d 个技能格，学会 %s（悟性 %d）", pet, eng::whole(result, "index", 0) + 1,
                                skill_name, aptitude));
    else if (replaced.empty())
        _show_toast(eng::format("%s 学会了 %s（悟性 %d）", pet, skill_name, aptitude));
    else
        _show_toast(eng::format("%s 学会 %s，覆盖了 %s（悟性 %d）", pet, skill_name, skill_db::get_skill_name(replaced),
                                aptitude));
    // Reported after every attempt, failed ones included.
    notify_quest_action("pet_learn_skill");
    _refresh_pet_screens();
    transfer_steps::reached("used");
    // Saved at once, so that the spent book and the outcome of the roll reach the file together.
    save_now();
    transfer_steps::reached("saved");
    return result;
}

// Feeds one experience potion. The pet's name is put into the failure result as soon as the pet is
// found, so later refusals carry it. Nothing is spent until the item, the amount and the level cap
// have been checked.
eng::Dict Player::pet_use_exp_potion(const std::string& uid, int64_t index) {
    eng::Dict failure{{"success", false}, {"exp", 0}, {"level", 0}, {"before_level", 0}, {"name", ""}};
    eng::Dict entry = pet_entry_by_uid(uid);
    if (entry.empty()) return failure;
    const std::string name = _pet_shown_name(entry);
    failure.set("name", name);
    if (!valid_index(*this, index) || index >= inventory.size() || !inventory[index].is_dict()) return failure;
    eng::Dict item = inventory[index].as_dict();
    if (eng::text(item, "type") != "potion_exp") {
        _show_toast("这不是经验药水");
        return failure;
    }
    const eng::Dict stats = eng::dict_of(item, "stats");
    // An "exp" on the item counts even when it is 0, and then the potion is refused; the
    // catalogue's amount applies only if the key is absent.
    const int64_t amount =
        stats.has("exp") ? eng::whole(stats, "exp", 0) : eng::whole(item_db::get_equip_base("potion_exp"), "exp", 0);
    if (amount <= 0) return failure;
    auto* body = dynamic_cast<Pet*>(_active_pet_by_uid(uid));
    // The body's level counts for a summoned pet, the entry's for any other; both the cap check
    // and the reported "before_level" rest on it.
    const int64_t before = body ? body->get_level() : eng::whole(entry, "level", 1);
    const int64_t cap = level_system::max_level();
    if (before >= cap) {
        _show_toast(eng::format("%s 已满级，无法再获得经验", name));
        return failure;
    }

    const int64_t left = eng::whole(item, "count", 1) - 1;
    if (left > 0) item.set("count", left);
    else inventory[index] = nullptr;
    _on_inventory_changed();

    int64_t after = before;
    if (body) {
        // The body does its own levelling. This branch writes nothing to the entry and logs
        // nothing itself.
        body->gain_exp(amount);
        after = body->get_level();
    } else {
        int64_t exp = eng::whole(entry, "exp", 0) + amount;
        // One potion can give several levels. If level 4 needs 100 and level 5 needs 150, a total
        // of 280 leaves 180 at level 5, then 30 at level 6. A requirement of 0 or less ends the
        // loop, which would otherwise climb for free.
        while (after < cap) {
            const int64_t need = level_system::exp_to_next(int(after));
            if (need <= 0 || exp < need) break;
            exp -= need;
            ++after;
        }
        // At the cap the remainder is dropped, so no experience piles up that could never be used.
        if (after >= cap) exp = 0;
        entry.set("exp", exp);
        entry.set("level", after);
        _log_message("exp", eng::format("宠物 %s获得经验%d", name, amount));
        // Several levels gained at once give one line and one notice, both with the final level.
        if (after > before) {
            _log_message("level", eng::format("宠物 %s 等级提升 Lv.%d", name, after));
            notify_pet_level(after);
        }
    }
    _show_toast(eng::format("%s 获得 %d 经验", name, amount));
    _refresh_pet_screens(true);
    transfer_steps::reached("used");
    save_now();
    transfer_steps::reached("saved");
    return eng::Dict{{"success", true}, {"exp", amount}, {"level", after}, {"before_level", before}, {"name", name}};
}

// Empties the named hands and removes the given places from the pet's own "inventory" list. It
// only edits the entry: syncing a body, refreshing screens and saving are not done here.
void Player::_clear_dropped_pet_gear(eng::Dict entry, const std::vector<std::string>& hands,
                                     const std::vector<int64_t>& indices) {
    if (entry.empty()) return;
    if (!hands.empty()) {
        if (!entry.get("equip").is_dict()) entry.set("equip", eng::Dict());
        eng::Dict equip = entry.get("equip").as_dict();
        // Emptied with a Dict, not removed, in the same form that unequipping leaves.
        for (const std::string& hand : hands) equip.set(hand, eng::Dict());
    }
    if (!indices.empty() && entry.get("inventory").is_array()) {
        eng::Array bag = entry.get("inventory").as_array();
        std::vector<int64_t> order = indices;
        // Highest index first, and each only once. For 1, 3, 3 it removes 3 and then 1; starting
        // with 1 would shift the item at 3 down to 2, and a repeated 3 would take a neighbour as
        // well.
        std::sort(order.rbegin(), order.rend());
        order.erase(std::unique(order.begin(), order.end()), order.end());
        for (int64_t i : order)
            if (i >= 0 && i < bag.size()) bag.remove_at(i);
    }
}

}  // namespace game
