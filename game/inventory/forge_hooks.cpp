// What the forge screen asks of the body: the stones it feeds taken from the backpack,
// an equipped piece that a forging step destroyed emptied, and an equipped piece that a
// step changed mounted again. Each announces the backpack change, which brings stats,
// sets and every screen that shows equipment up to date.

#include <algorithm>

#include "game/player/player.h"

namespace game {

namespace {

int64_t units_of(const eng::Var& record) {
    return std::max<int64_t>(1, eng::whole(record.as_dict(), "count", 1));
}

bool holds_type(const eng::Var& record, std::string_view type) {
    return record.is_dict() && eng::text(record.as_dict(), "type") == type;
}

}  // namespace

bool Player::consume_item_type(const std::string& type, int64_t count) {
    const int64_t need = std::max<int64_t>(1, count);
    const int64_t usable = std::min<int64_t>(inventory_capacity, int64_t(inventory.size()));
    int64_t held = 0;
    for (int64_t i = 0; i < usable && held < need; ++i)
        if (holds_type(inventory[size_t(i)], type)) held += units_of(inventory[size_t(i)]);
    // Short of units nothing is taken: a partial removal would spend stones for no step.
    if (held < need) return false;

    int64_t left = need;
    for (int64_t i = 0; i < usable && left > 0; ++i) {
        const eng::Var& record = inventory[size_t(i)];
        if (!holds_type(record, type)) continue;
        const int64_t units = units_of(record);
        if (units <= left) {
            left -= units;
            inventory[size_t(i)] = nullptr;
            continue;
        }
        record.as_dict().set("count", units - left);
        left = 0;
    }
    _on_inventory_changed();
    return true;
}

void Player::forge_destroy_equipped(std::string_view slot) {
    if (slot == "right" || slot == "left") {
        const bool right = slot == "right";
        (right ? equip_right : equip_left) = W::NONE;
        (right ? equip_right_stats : equip_left_stats) = eng::Dict();
        (right ? equip_right_count : equip_left_count) = 1;
        _unequip_weapon(std::string(slot));
    } else if (slot == "boots") {
        equip_boots_stats = eng::Dict();
    } else if (slot == "hat") {
        equip_hat_stats = eng::Dict();
        _unequip_hat_model();
    } else if (slot == "armor") {
        equip_armor_stats = eng::Dict();
        _unequip_armor_model();
    } else if (slot == "accessory") {
        equip_accessory_stats = eng::Dict();
        _unequip_accessory_model();
    } else {
        return;
    }
    _on_inventory_changed();
}

void Player::forge_refresh_slot(std::string_view slot) {
    if (slot == "right" || slot == "left") {
        const eng::Dict& stats = slot == "right" ? equip_right_stats : equip_left_stats;
        const std::string type = eng::text(stats, "type");
        if (!type.empty()) _equip_weapon(std::string(slot), type);
    } else if (slot == "hat") {
        _equip_hat_model();
    } else if (slot == "armor") {
        _equip_armor_model();
    } else if (slot == "accessory") {
        _equip_accessory_model();
    }
    _on_inventory_changed();
}

}  // namespace game
