// The six equipment slots: the two hands (weapons, shields, arrow stacks), boots, hat,
// armour and accessory. Moving items between the backpack and the slots under the
// weapon table, the pairing rules and the level rule; swapping the hands, dropping worn
// items, their locks, and the slots' saved records.

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "engine/core/format.h"
#include "game/combat/passive_skills.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

// Many item types share one kind: "claymore_wood" and "axe_double_ruby" are both held as
// GOLD_SWORD. The kind alone does not say which item a hand holds; the exact type stays in the
// hand's stats.
struct WeaponRow {
    Player::W kind;
    // The width is that of the longest row, GOLD_SWORD with 27 types, so a 28th there needs a
    // larger number. Shorter rows end in empty names, which the lookup must not match.
    std::array<std::string_view, 27> types;
};

/// Item type → the kind a hand holds it as; every other type cannot be held.
constexpr std::array<WeaponRow, 9> WEAPON_TABLE = {{
    {Player::W::BOW,
     {"bow", "wood_bow", "wood_bow_red", "wood_bow_orange", "wood_bow_yellow", "wood_bow_green", "wood_bow_blue",
      "wood_bow_pink", "wood_bow_purple", "wood_bow_black", "wood_bow_silver", "wood_bow_gold"}},
    {Player::W::SWORD, {"sword"}},
    {Player::W::SPEAR, {"spear"}},
    {Player::W::SHIELD,
     {"shield_round", "shield_rect", "shield_fangtian", "shield_golden", "shield_wood", "shield_bronze",
      "shield_silver", "shield_sapphire", "shield_amethyst", "shield_ruby", "shield_obsidian", "shield_diamond"}},
    {Player::W::ARROWS,
     {"arrows", "wood_arrow", "wood_arrow_red", "wood_arrow_orange", "wood_arrow_yellow", "wood_arrow_green",
      "wood_arrow_blue", "wood_arrow_pink", "wood_arrow_purple", "wood_arrow_black", "wood_arrow_silver",
      "wood_arrow_gold"}},
    {Player::W::STAFF,
     {"staff", "ice_staff", "ice_staff_black", "ice_staff_blue", "ice_staff_gold", "ice_staff_green",
      "ice_staff_orange", "ice_staff_pink", "ice_staff_purple", "ice_staff_red", "ice_staff_silver",
      "ice_staff_yellow", "magic_wand_black", "magic_wand_blue", "magic_wand_gold", "magic_wand_green",
      "magic_wand_orange", "magic_wand_pink", "magic_wand_purple", "magic_wand_red", "magic_wand_silver",
      "magic_wand_yellow"}},
    {Player::W::GOLD_SWORD,
     {"gold_sword", "wood_sword", "bronze_sword", "silver_sword", "sapphire_sword", "amethyst_sword", "ruby_sword",
      "obsidian_sword", "diamond_sword", "claymore_wood", "claymore_bronze", "claymore_silver", "claymore_golden",
      "claymore_sapphire", "claymore_amethyst", "claymore_ruby", "claymore_obsidian", "claymore_diamond",
      "axe_double_wood", "axe_double_bronze", "axe_double_silver", "axe_double_golden", "axe_double_sapphire",
      "axe_double_amethyst", "axe_double_ruby", "axe_double_obsidian", "axe_double_diamond"}},
    {Player::W::GLOVE,
     {"glove", "mage_glove_black", "mage_glove_red", "mage_glove_orange", "mage_glove_yellow", "mage_glove_green",
      "mage_glove_blue", "mage_glove_pink", "mage_glove_purple", "mage_glove_gold", "mage_glove_silver"}},
    {Player::W::HAMMER, {"smith_hammer"}},
}};

}  // namespace

// The rows are searched in order and the first match wins, so a type belongs in one row only. NONE
// means that no hand can hold the type: equip_from_inventory refuses it and _apply_equip_slot
// returns false for it.
Player::W Player::_type_to_weapon_enum(std::string_view type) {
    // The unused places of the table are empty names. Without this test an empty type would match
    // those at the end of the first row and come back as BOW.
    if (type.empty()) return W::NONE;
    for (const WeaponRow& row : WEAPON_TABLE)
        if (std::find(row.types.begin(), row.types.end(), type) != row.types.end()) return row.kind;
    return W::NONE;
}

namespace {

/// One hand's three fields.
struct Hand {
    // These point at the player's own fields, so writing through them changes the player, even
    // through a const Hand. They must not outlive the player.
    Player::W* kind;
    eng::Dict* stats;
    int64_t* count;
};

// Doubles as the check of a hand's name: anything but "right" and "left" gives nullopt, and the
// public operations stop there before touching a field.
std::optional<Hand> hand_of(Player& p, std::string_view hand) {
    if (hand == "right") return Hand{&p.equip_right, &p.equip_right_stats, &p.equip_right_count};
    if (hand == "left") return Hand{&p.equip_left, &p.equip_left_stats, &p.equip_left_count};
    return std::nullopt;
}

// Any name but "right" is answered with "right", so the name has to be checked with hand_of first.
// The result itself is then a valid hand and may be dereferenced without a test.
std::string other_hand(std::string_view hand) { return hand == "right" ? "left" : "right"; }

/// The type a hand holds; empty when it holds nothing.
std::string held_type(const Hand& h) { return *h.kind == Player::W::NONE ? std::string() : eng::text(*h.stats, "type"); }

// Both limits count, because the array and the capacity can differ: with a capacity of 30 and 40
// entries, slot 35 is refused, and so is slot 25 when the array has only 20.
bool in_backpack(const Player& p, int64_t slot) {
    return slot >= 0 && slot < p.inventory_capacity && slot < p.inventory.size();
}

/// The four worn slots that are not hands: the operations' names, the model they carry
/// and the type a drop falls back to when the stats name none.
struct WornSlot {
    // Has to match the slot name item_db gives for the item's type, since equip_worn compares the
    // two to keep a hat out of the armour slot.
    std::string_view name;
    eng::Dict Player::*stats;
    // Null for the boots, which carry no model; every call through mount or unmount tests for that
    // first.
    void (Player::*mount)();
    void (Player::*unmount)();
    std::string_view drop_fallback;
};
constexpr std::array<WornSlot, 4> WORN_SLOTS = {{
    {"boots", &Player::equip_boots_stats, nullptr, nullptr, "boots"},
    {"hat", &Player::equip_hat_stats, &Player::_equip_hat_model, &Player::_unequip_hat_model, "hat"},
    {"armor", &Player::equip_armor_stats, &Player::_equip_armor_model, &Player::_unequip_armor_model, "armor_golden"},
    {"accessory", &Player::equip_accessory_stats, &Player::_equip_accessory_model, &Player::_unequip_accessory_model,
     "necklace"},
}};

// A name missing from the table is answered with the boots' row, so callers must pass one of the
// four names exactly. Code that may meet other names, such as _equip_stats_of and
// _apply_equip_slot, walks the table itself.
const WornSlot& worn(std::string_view name) {
    for (const WornSlot& slot : WORN_SLOTS)
        if (slot.name == name) return slot;
    return WORN_SLOTS[0];
}

}  // namespace

// ---- the level rule and the pairing rules -----------------------------------------------------------

int64_t Player::effective_required_level(const eng::Dict& stats) const {
    // The passive skill lowers the item's level but never below 1: level 10 with a reduction of 3
    // needs 7, and level 2 with the same reduction needs 1, not -1.
    return std::max<int64_t>(1, item_db::get_stats_level(stats) - passive_skills::equip_level_reduce(this));
}

// Shows the refusal itself, so callers just return false without a message of their own.
bool Player::_can_equip_stats(const eng::Dict& stats) {
    const int64_t need = effective_required_level(stats);
    if (level >= need) return true;
    _show_toast(eng::format("等级不足，需要 %d 级", need));
    return false;
}

// Returns the message to show, or an empty string when the pair is allowed. An empty type stands
// for an empty hand and goes with anything. Both rules hold whichever hand has which item.
std::string Player::_pair_error(std::string_view right_type, std::string_view left_type) {
    const auto is_main = [](std::string_view type) { return item_db::get_equip_slot(type) == "main"; };
    if (!right_type.empty() && !left_type.empty() && is_main(right_type) && is_main(left_type))
        return "只能装备一件主武器";
    // The plain bow alone is bound to plain arrows; the other bows are not.
    const auto bow_breaks = [](std::string_view bow, std::string_view other) {
        // Only the exact type "arrows" passes: "bow" with "wood_arrow" is refused just like "bow"
        // with "shield_wood", while "wood_bow" with "wood_arrow" is fine.
        return bow == "bow" && !other.empty() && other != "arrows";
    };
    if (bow_breaks(right_type, left_type) || bow_breaks(left_type, right_type)) return "弓箭副手必须是箭矢";
    return {};
}

// ---- the hands ------------------------------------------------------------------------------------

bool Player::equip_from_inventory(int64_t slot, const std::string& hand) {
    const std::optional<Hand> into = hand_of(*this, hand);
    if (!into || !in_backpack(*this, slot) || !inventory[slot].is_dict()) return false;
    const eng::Dict record = inventory[slot].as_dict();
    const std::string type = eng::text(record, "type");
    const W kind = _type_to_weapon_enum(type);
    if (kind == W::NONE) return false;
    if (!_can_equip_stats(eng::dict_of(record, "stats"))) return false;

    const std::string other_name = other_hand(hand);
    const Hand other = *hand_of(*this, other_name);
    const std::string other_type = held_type(other);
    // Two main weapons are refused outright instead of sending one to the backpack. With that case
    // gone, the bow rule is all that _pair_error can still report below.
    if (item_db::get_equip_slot(type) == "main" && !other_type.empty() && item_db::get_equip_slot(other_type) == "main") {
        _show_toast("只能装备一件主武器");
        return false;
    }

    // What the other hand holds must make way when the new pair breaks the bow rule.
    const bool right = hand == "right";
    if (!_pair_error(right ? type : other_type, right ? other_type : type).empty()) {
        // The slot is found before the other hand is emptied, so a full backpack cannot strand its
        // item. The slot of the item being equipped does not help here: it is still filled, and is
        // meant for this hand's former item.
        const int64_t free_slot = _find_empty_slot();
        if (free_slot < 0) {
            _show_toast("背包已满，无法卸下冲突装备");
            return false;
        }
        const eng::Dict off = _unequip_to_dict(other_name);
        inventory[free_slot] = off;
        _show_toast(eng::format("已卸下%s", item_db::get_equip_name(eng::text(off, "type"))));
    }

    // Must run before the hand's fields are overwritten below, or the former item would be lost.
    const eng::Dict previous = _unequip_to_dict(hand);

    // The record itself is not kept: the hand holds kind, stats and count, and held_type later
    // reads the type out of these stats.
    const eng::Dict stats = _sync_lock_to_stats(record);
    *into->kind = kind;
    *into->stats = stats;
    *into->count = std::max<int64_t>(1, eng::whole(record, "count", 1));
    _equip_weapon(hand, type);

    // An empty slot has to be null, not an empty Dict: the moves to a chosen slot recognise a free
    // one by is_null.
    inventory[slot] = previous.empty() ? eng::Var() : eng::Var(previous);
    _on_inventory_changed();
    return true;
}

bool Player::unequip_to_inventory(const std::string& hand) {
    const std::optional<Hand> from = hand_of(*this, hand);
    if (!from || held_type(*from).empty()) return false;
    // Looked up before the item leaves the hand, so with a full backpack it stays equipped. No
    // toast is shown; the caller only gets false.
    const int64_t free_slot = _find_empty_slot();
    if (free_slot < 0) return false;
    inventory[free_slot] = _unequip_to_dict(hand);
    _on_inventory_changed();
    return true;
}

void Player::unequip_to_inventory_slot(const std::string& hand, int64_t target_slot) {
    const std::optional<Hand> from = hand_of(*this, hand);
    // A target outside the backpack does nothing at all, unlike in unequip_worn, where it means
    // the first empty slot.
    if (!from || !in_backpack(*this, target_slot) || held_type(*from).empty()) return;
    // An occupied target keeps its item; the hand's goes to the lowest empty slot instead.
    const int64_t into = inventory[target_slot].is_null() ? target_slot : _find_empty_slot();
    if (into < 0) return;  // nowhere to go: the item stays in the hand, model and all
    inventory[into] = _unequip_to_dict(hand);
    _on_inventory_changed();
}

void Player::swap_equipment_slots(const std::string& hand_a, const std::string& hand_b) {
    // Swapping a hand with itself would check its item against itself, and a main weapon would
    // then be refused as a second one.
    if (hand_a == hand_b) return;
    const std::optional<Hand> a = hand_of(*this, hand_a);
    const std::optional<Hand> b = hand_of(*this, hand_b);
    if (!a || !b) return;

    // A snapshot by value. Hand only points at the live fields, and the first fill overwrites one
    // hand before the second fill needs what it held.
    struct Held {
        bool occupied;
        eng::Dict stats;
        int64_t count;
        std::string type;
    };
    const Held held_a{*a->kind != W::NONE, a->stats->duplicate(true), *a->count, held_type(*a)};
    const Held held_b{*b->kind != W::NONE, b->stats->duplicate(true), *b->count, held_type(*b)};

    const bool a_is_right = hand_a == "right";
    // The pair is checked as it will be after the swap: when hand_a is the right one, the right
    // hand gets held_b and the left gets held_a.
    const std::string message =
        a_is_right ? _pair_error(held_b.type, held_a.type) : _pair_error(held_a.type, held_b.type);
    if (!message.empty()) {
        _show_toast(message);
        return;
    }

    _unequip_weapon(hand_a);
    _unequip_weapon(hand_b);
    // The kind is looked up again from the type. An empty hand becomes NONE with empty stats and a
    // count of 1, the same state that drop_equipment and _clear_equip_runtime leave.
    const auto fill = [this](const Hand& hand, const std::string& name, const Held& item) {
        if (item.occupied) {
            *hand.kind = _type_to_weapon_enum(item.type);
            *hand.stats = item.stats;
            *hand.count = item.count;
            _equip_weapon(name, item.type);
        } else {
            *hand.kind = W::NONE;
            *hand.stats = eng::Dict();
            *hand.count = 1;
        }
    };
    fill(*a, hand_a, held_b);
    fill(*b, hand_b, held_a);
    _on_inventory_changed();
}

bool Player::drop_equipment(const std::string& hand) {
    const std::optional<Hand> from = hand_of(*this, hand);
    if (!from || *from->kind == W::NONE) return false;
    const std::string type = eng::text(*from->stats, "type");
    if (type.empty()) return false;
    // Created before anything is taken from the hand, so if no pickup can be made the item stays
    // equipped.
    std::unique_ptr<eng::Node> pickup = _make_ground_pickup();
    if (!pickup) return false;

    eng::Dict stats = *from->stats;
    if (_unlock_before_drop(stats)) _show_toast(eng::format("%s 已解锁并丢弃", item_db::get_equip_name(type)));
    // Only a stackable type passes its count on; others pass 0, as the worn items do in
    // drop_armor_family.
    _place_ground_pickup(std::move(pickup), type, stats, item_db::is_stackable(type) ? *from->count : 0);

    *from->kind = W::NONE;
    *from->stats = eng::Dict();
    *from->count = 1;
    _unequip_weapon(hand);
    _on_inventory_changed();
    return true;
}

// ---- boots, hat, armour and accessory ---------------------------------------------------------------

namespace {

// The shared path of the four worn slots. The new item and the worn one change places, so no free
// backpack slot is needed, and all checks come before the first change.
bool equip_worn(Player& p, const WornSlot& slot, int64_t from) {
    if (!in_backpack(p, from) || !p.inventory[from].is_dict()) return false;
    const eng::Dict record = p.inventory[from].as_dict();
    if (item_db::get_equip_slot(eng::text(record, "type")) != slot.name) return false;
    if (!p._can_equip_stats(eng::dict_of(record, "stats"))) return false;

    eng::Dict& worn_stats = p.*slot.stats;
    // Built before the assignment below, because worn_stats refers to the player's own field. A
    // worn slot stores only stats, so the backpack record is put together again from their type
    // and a count of 1; a bare slot gives null.
    const eng::Var previous =
        worn_stats.empty() ? eng::Var()
                           : eng::Var(eng::Dict{{"type", eng::text(worn_stats, "type")}, {"stats", worn_stats}, {"count", 1}});
    worn_stats = Player::_sync_lock_to_stats(record);
    p.inventory[from] = previous;
    // Runs once the new stats are in place. On an exchange unmount is not called first, so a mount
    // method has to cope with a model that is already worn.
    if (slot.mount) (p.*slot.mount)();
    p._on_inventory_changed();
    return true;
}

bool unequip_worn(Player& p, const WornSlot& slot, int64_t target) {
    eng::Dict& worn_stats = p.*slot.stats;
    if (worn_stats.empty()) return false;
    // The target is a wish: if it is occupied or outside the backpack, for example -1, the item
    // goes to an empty slot that _find_empty_slot picks.
    const int64_t into = in_backpack(p, target) && p.inventory[target].is_null() ? target : p._find_empty_slot();
    if (into < 0) return false;
    if (slot.unmount) (p.*slot.unmount)();
    // The record has to be stored before the next line resets worn_stats, which is the player's
    // field and not a copy.
    p.inventory[into] = eng::Dict{{"type", eng::text(worn_stats, "type")}, {"stats", worn_stats}, {"count", 1}};
    worn_stats = eng::Dict();
    p._on_inventory_changed();
    return true;
}

}  // namespace

bool Player::equip_boots_from_inventory(int64_t slot) { return equip_worn(*this, worn("boots"), slot); }
bool Player::unequip_boots_to_slot(int64_t target_slot) { return unequip_worn(*this, worn("boots"), target_slot); }
bool Player::drop_boots() { return drop_armor_family("boots"); }
bool Player::equip_hat_from_inventory(int64_t slot) { return equip_worn(*this, worn("hat"), slot); }
bool Player::unequip_hat_to_slot(int64_t target_slot) { return unequip_worn(*this, worn("hat"), target_slot); }
bool Player::drop_hat() { return drop_armor_family("hat"); }
bool Player::equip_armor_from_inventory(int64_t slot) { return equip_worn(*this, worn("armor"), slot); }
bool Player::unequip_armor_to_slot(int64_t target_slot) { return unequip_worn(*this, worn("armor"), target_slot); }
bool Player::drop_armor() { return drop_armor_family("armor"); }
bool Player::equip_accessory_from_inventory(int64_t slot) { return equip_worn(*this, worn("accessory"), slot); }
bool Player::unequip_accessory_to_slot(int64_t target_slot) {
    return unequip_worn(*this, worn("accessory"), target_slot);
}
bool Player::drop_accessory() { return drop_armor_family("accessory"); }

// Serves all four worn slots, boots and accessory included, not just armour. As with the hands,
// the pickup is created first, so a failure leaves the item worn.
bool Player::drop_armor_family(std::string_view name) {
    const WornSlot& slot = worn(name);
    eng::Dict& worn_stats = this->*slot.stats;
    if (worn_stats.empty()) return false;
    std::unique_ptr<eng::Node> pickup = _make_ground_pickup();
    if (!pickup) return false;

    eng::Dict stats = worn_stats;
    // Stats without a type still drop, as the row's fallback: armour becomes "armor_golden", an
    // accessory "necklace". drop_equipment refuses in that case instead.
    const std::string type = eng::text(stats, "type", slot.drop_fallback);
    if (_unlock_before_drop(stats)) _show_toast(eng::format("%s 已解锁并丢弃", item_db::get_equip_name(type)));
    if (slot.unmount) (this->*slot.unmount)();
    _place_ground_pickup(std::move(pickup), type, stats, 0);
    worn_stats = eng::Dict();
    _on_inventory_changed();
    return true;
}

// ---- locks on worn items ----------------------------------------------------------------------------

eng::Dict Player::_equip_stats_of(std::string_view slot) const {
    if (slot == "right") return equip_right_stats;
    if (slot == "left") return equip_left_stats;
    for (const WornSlot& worn_slot : WORN_SLOTS)
        if (worn_slot.name == slot) return this->*worn_slot.stats;
    // An unknown name reads as an empty slot, so is_equip_locked and set_equip_locked both return
    // false for it.
    return eng::Dict();
}

namespace {

// A hand counts as occupied by its kind, whatever its stats say; a worn slot has no kind and is
// judged by its stats alone.
bool slot_occupied(const Player& p, std::string_view slot) {
    if (slot == "right") return p.equip_right != Player::W::NONE;
    if (slot == "left") return p.equip_left != Player::W::NONE;
    return !p._equip_stats_of(slot).empty();
}

}  // namespace

bool Player::is_equip_locked(std::string_view slot) const {
    return slot_occupied(*this, slot) && item_db::is_stats_locked(_equip_stats_of(slot));
}

bool Player::set_equip_locked(std::string_view slot, bool locked) {
    if (!slot_occupied(*this, slot)) return false;
    eng::Dict stats = _equip_stats_of(slot);
    item_db::set_stats_locked(stats, locked);
    _show_toast(eng::format("%s 已%s", item_db::get_equip_name(eng::text(stats, "type")),
                            locked ? "加锁（不会被商店回收）" : "解锁"));
    _on_inventory_changed();
    return true;
}

// ---- the slots' saved records -----------------------------------------------------------------------

eng::Var Player::_equip_slot_state(std::string_view slot) const {
    const bool hand = slot == "right" || slot == "left";
    const eng::Dict* stats = nullptr;
    W kind = W::NONE;
    int64_t count = 1;
    if (slot == "right") stats = &equip_right_stats, kind = equip_right, count = equip_right_count;
    else if (slot == "left") stats = &equip_left_stats, kind = equip_left, count = equip_left_count;
    else if (slot == "boots") stats = &equip_boots_stats;
    else if (slot == "hat") stats = &equip_hat_stats;
    else if (slot == "armor") stats = &equip_armor_stats;
    else if (slot == "accessory") stats = &equip_accessory_stats;
    if (!stats || stats->empty() || (hand && kind == W::NONE)) return eng::Var();
    const std::string type = eng::text(*stats, "type");
    if (type.empty()) return eng::Var();
    // "w" is the number of the enum value, and loading takes any number from 1 to W_COUNT - 1 as
    // it stands. Reordering Player::W would therefore turn saved weapons into other kinds. A right
    // hand with 20 arrows is saved with the number of ARROWS and count 20, a hat with 0 and 1.
    return eng::Dict{{"w", hand ? int(kind) : 0},
                     {"type", type},
                     {"stats", stats->duplicate(true)},
                     {"count", hand ? count : int64_t(1)}};
}

// _apply_equip_slot leaves a slot alone when its saved value is empty, so loading over a player
// who already wears something needs this first, or the old items would remain. The boots need no
// model call, and no inventory change is announced.
void Player::_clear_equip_runtime() {
    equip_right = W::NONE;
    equip_left = W::NONE;
    equip_right_stats = eng::Dict();
    equip_left_stats = eng::Dict();
    equip_right_count = 1;
    equip_left_count = 1;
    equip_boots_stats = eng::Dict();
    equip_hat_stats = eng::Dict();
    equip_armor_stats = eng::Dict();
    equip_accessory_stats = eng::Dict();
    _unequip_weapon("right");
    _unequip_weapon("left");
    _unequip_hat_model();
    _unequip_armor_model();
    _unequip_accessory_model();
}

// False means only that the saved item has a type no hand can hold, so it was not equipped.
// Nothing to load, a hand count of 0 and an unknown slot name all return true. Neither the level
// rule nor the pairing rules are checked here.
bool Player::_apply_equip_slot(std::string_view slot, const eng::Var& value) {
    if (!value.is_dict()) return true;
    const eng::Dict saved = value.as_dict();
    const eng::Var* type_var = saved.find("type");
    if (!type_var || !type_var->is_text() || type_var->text_ref().empty()) return true;
    const std::string type = type_var->text_ref();
    eng::Dict stats = eng::dict_of(saved, "stats").duplicate(true);
    // The slot's type is its stats' type: stats saved without one would come off as nothing.
    if (eng::text(stats, "type").empty()) stats.set("type", type);

    if (slot == "right" || slot == "left") {
        const eng::Var* count_var = saved.find("count");
        // A missing or non-numeric count is read as 1, so only a number of 0 or less empties the
        // hand.
        const int64_t count = count_var && count_var->is_num() ? count_var->as_int() : 1;
        // A stack of nothing is no item: the hand stays empty.
        if (count <= 0) return true;
        int64_t w = eng::whole(saved, "w", 0);
        // A kind no hand has (or none at all) is looked up again from the type; a type no
        // hand holds cannot stay in a hand, which would write it as empty at the next save.
        if (w <= 0 || w >= W_COUNT) w = int64_t(_type_to_weapon_enum(type));
        // Returns before any field is written, so the hand keeps the state it had.
        if (w == int64_t(W::NONE)) return false;
        const Hand hand = *hand_of(*this, slot);
        *hand.kind = W(w);
        *hand.stats = stats;
        *hand.count = count;
        // The stats come first: the glow reads the hand's enhancement.
        _equip_weapon(std::string(slot), type);
        return true;
    }
    // Walks the table instead of calling worn, which would put an item with an unknown slot name
    // on as boots.
    for (const WornSlot& worn_slot : WORN_SLOTS) {
        if (worn_slot.name != slot) continue;
        this->*worn_slot.stats = stats;
        if (worn_slot.mount) (this->*worn_slot.mount)();
    }
    return true;
}

}  // namespace game
