// The six equipment slots as the player record stores them: the weapon table that says
// how a hand holds a type, a slot's saved record, and putting a saved slot back on.

#include <algorithm>
#include <array>
#include <string_view>

#include "game/player/player.h"

namespace game {

namespace {

struct WeaponRow {
    Player::W kind;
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

Player::W Player::_type_to_weapon_enum(std::string_view type) {
    if (type.empty()) return W::NONE;
    for (const WeaponRow& row : WEAPON_TABLE)
        if (std::find(row.types.begin(), row.types.end(), type) != row.types.end()) return row.kind;
    return W::NONE;
}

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
    return eng::Dict{{"w", hand ? int(kind) : 0},
                     {"type", type},
                     {"stats", stats->duplicate(true)},
                     {"count", hand ? count : int64_t(1)}};
}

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

void Player::_apply_equip_slot(std::string_view slot, const eng::Var& value) {
    if (!value.is_dict()) return;
    const eng::Dict saved = value.as_dict();
    const eng::Var* type_var = saved.find("type");
    if (!type_var || !type_var->is_text() || type_var->text_ref().empty()) return;
    const std::string type = type_var->text_ref();
    eng::Dict stats = eng::dict_of(saved, "stats").duplicate(true);
    // The slot's type is its stats' type: stats saved without one would come off as nothing.
    if (eng::text(stats, "type").empty()) stats.set("type", type);

    if (slot == "right" || slot == "left") {
        int64_t w = eng::whole(saved, "w", 0);
        // A kind no hand has is looked up again from the type, so the item is not lost.
        if (w < 0 || w >= W_COUNT) w = int64_t(_type_to_weapon_enum(type));
        const int64_t count = std::max<int64_t>(1, eng::whole(saved, "count", 1));
        const bool right = slot == "right";
        (right ? equip_right : equip_left) = W(w);
        (right ? equip_right_stats : equip_left_stats) = stats;
        (right ? equip_right_count : equip_left_count) = count;
        // The stats come first: the glow reads the hand's enhancement.
        _equip_weapon(std::string(slot), type);
    } else if (slot == "boots") {
        equip_boots_stats = stats;
    } else if (slot == "hat") {
        equip_hat_stats = stats;
        _equip_hat_model();
    } else if (slot == "armor") {
        equip_armor_stats = stats;
        _equip_armor_model();
    } else if (slot == "accessory") {
        equip_accessory_stats = stats;
        _equip_accessory_model();
    }
}

}  // namespace game
