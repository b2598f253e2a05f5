/*
 * Turns an item type into the worn item it competes with, and formats the mark and signed text of
 * the compared values. The type goes to item_db for its slot; a hand slot then goes through
 * hand_for_weapon, while the other slots lead straight to a worn stats field. equipped_stats_for
 * and compare_slot_label both ask hand_for_weapon, so the label names the hand whose stats are
 * compared. Nothing is kept between calls; the player is read afresh each time.
 */
#include "game/item_screens/compare_rules.h"

#include <cmath>

#include "engine/core/format.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game::compare_rules {

namespace {

struct SlotPlace {
    std::string_view slot, place;
};
// Ammo and sub share the left hand here, but hand_for_weapon may answer differently for the three
// hand slots, so this table alone does not tell where such an item lands.
constexpr std::array<SlotPlace, 7> EQUIP_SLOT_TO_HAND = {{
    {"main", "right"}, {"sub", "left"}, {"ammo", "left"}, {"boots", "boots"},
    {"hat", "hat"}, {"armor", "armor"}, {"accessory", "accessory"},
}};

constexpr std::array<std::string_view, 8> PERCENT_KEYS = {"lifesteal", "crit", "crit_damage", "thorns",
                                                          "crit_resist", "crit_reduce", "thorns_resist",
                                                          "attack_speed"};
constexpr std::array<std::string_view, 3> ONE_DECIMAL_KEYS = {"melee_range", "speed", "range"};
constexpr std::array<std::string_view, 2> TWO_DECIMAL_KEYS = {"mana_regen", "hp_regen"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& keys, std::string_view key) {
    for (std::string_view k : keys)
        if (k == key) return true;
    return false;
}

/// The catalogue slot of what a hand holds; empty for an empty hand.
std::string held_slot(Player::W kind, const eng::Dict& stats) {
    // The kind decides whether the hand is empty; the stats are read only for a hand that holds
    // something.
    if (kind == Player::W::NONE) return {};
    return item_db::get_equip_slot(eng::text(stats, "type"));
}

}  // namespace

std::string_view place_of_slot(std::string_view slot) {
    for (const SlotPlace& s : EQUIP_SLOT_TO_HAND)
        if (s.slot == slot) return s.place;
    return {};
}

bool is_hand_slot(std::string_view slot) { return slot == "main" || slot == "sub" || slot == "ammo"; }

std::string_view hand_label(std::string_view hand) {
    if (hand == "right") return "右手";
    if (hand == "left") return "左手";
    return {};
}

std::string hand_for_weapon(const Player& p, std::string_view slot) {
    const bool right_empty = p.equip_right == Player::W::NONE;
    const bool left_empty = p.equip_left == Player::W::NONE;
    const std::string right = held_slot(p.equip_right, p.equip_right_stats);
    const std::string left = held_slot(p.equip_left, p.equip_left_stats);
    if (slot == "main") {
        // A main weapon replaces the one held; else it takes a free hand, and beside two
        // off-hand items it pushes out the left one.
        if (right == "main") return "right";
        if (left == "main") return "left";
        if (right_empty) return "right";
        if (left_empty) return "left";
        if (right == "sub" && left == "sub") return "left";
        return "right";
    }
    if (slot == "sub" || slot == "ammo") {
        // A free hand comes first, left before right, then a hand already holding the same slot,
        // then the hand without the main weapon. With main on the right and sub on the left, new
        // ammo matches neither hand and the left is not main, so it replaces the sub.
        if (left_empty) return "left";
        if (right_empty) return "right";
        if (left == slot) return "left";
        if (right == slot) return "right";
        if (left == "main") return "right";
        return "left";
    }
    const std::string_view place = place_of_slot(slot);
    return place.empty() ? "right" : std::string(place);
}

eng::Dict equipped_stats_for(const Player& p, std::string_view type) {
    const std::string slot = item_db::get_equip_slot(type);
    if (is_hand_slot(slot)) {
        const bool right = hand_for_weapon(p, slot) == "right";
        if ((right ? p.equip_right : p.equip_left) == Player::W::NONE) return eng::Dict();
        return right ? p.equip_right_stats : p.equip_left_stats;
    }
    if (slot == "boots") return p.equip_boots_stats;
    if (slot == "hat") return p.equip_hat_stats;
    if (slot == "armor") return p.equip_armor_stats;
    if (slot == "accessory") return p.equip_accessory_stats;
    return eng::Dict();
}

std::string compare_slot_label(const Player& p, std::string_view type) {
    const std::string slot = item_db::get_equip_slot(type);
    if (!is_hand_slot(slot)) return {};
    return std::string(hand_label(hand_for_weapon(p, slot)));
}

// The margin of 0.0001 keeps rounding noise from drawing an arrow: 1.00005 against 1 gives no
// mark.
std::string compare_mark(double mine, double other) {
    if (mine > other + 0.0001) return eng::format("[color=%s]%s[/color]", COMPARE_UP_COLOR, COMPARE_UP_MARK);
    if (mine < other - 0.0001) return eng::format("[color=%s]%s[/color]", COMPARE_DOWN_COLOR, COMPARE_DOWN_MARK);
    return {};
}

std::string compare_value_text(std::string_view key, double value) {
    // Shares are held as fractions: 0.125 becomes 12.5, and llround takes halves away from zero,
    // so the text is +13%. A key in none of the three lists is shown without decimals.
    if (listed(PERCENT_KEYS, key)) return eng::format("%+d%%", int64_t(std::llround(value * 100.0)));
    if (listed(ONE_DECIMAL_KEYS, key)) return eng::format("%+.1f", value);
    if (listed(TWO_DECIMAL_KEYS, key)) return eng::format("%+.2f", value);
    return eng::format("%+.0f", value);
}

}  // namespace game::compare_rules
