#pragma once
// Which worn item a bag item is held up against: the equipment place of its slot, the
// hand a hand-held item goes into (the same hand the equip button fills), the better or
// worse mark of one value against another and the signed value texts of the compare
// table. Reads the player's equipment; changes nothing.

#include <array>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game {
class Player;
}

namespace game::compare_rules {

constexpr std::string_view COMPARE_UP_COLOR = "#4ade80";
constexpr std::string_view COMPARE_DOWN_COLOR = "#ff4d4f";
constexpr std::string_view COMPARE_UP_MARK = "↑";
constexpr std::string_view COMPARE_DOWN_MARK = "↓";

struct StatName {
    std::string_view key, name;
};
/// The stats of the compare table, in their order, with their names.
constexpr std::array<StatName, 22> COMPARE_STATS = {{
    {"attack", "攻击"},          {"defense", "防御"},         {"hp", "血量"},
    {"magic_attack", "魔攻"},    {"magic_resist", "魔抗"},    {"mana", "魔法量"},
    {"mana_regen", "回魔/秒"},   {"hp_regen", "回血/秒"},     {"melee_range", "攻击距离"},
    {"range", "射程"},           {"lifesteal", "吸血"},       {"thorns", "反伤"},
    {"thorns_resist", "反伤抗性"}, {"crit", "暴击"},          {"crit_damage", "爆伤"},
    {"crit_resist", "暴击抗性"}, {"crit_reduce", "暴击减伤"}, {"heal", "回血"},
    {"mana_restore", "回魔"},    {"hp_cost", "耗血"},         {"speed", "移速"},
    {"attack_speed", "攻速"},
}};

/// The equipment place of an item slot ("right", "left", "boots", "hat", "armor",
/// "accessory"); empty for slots without one (consumables, build items, unknown slots).
std::string_view place_of_slot(std::string_view slot);
/// `main`, `sub` and `ammo`: the slots a hand holds.
bool is_hand_slot(std::string_view slot);
/// "右手" or "左手"; empty for anything else.
std::string_view hand_label(std::string_view hand);
/// The hand a new item of a hand slot goes into, by what both hands hold now; the place of
/// the slot for the other slots, "right" for a slot without a place.
std::string hand_for_weapon(const Player& p, std::string_view slot);
/// The worn stats the bag item of `type` would replace (shared); empty when that place is
/// empty or the type's slot has no place.
eng::Dict equipped_stats_for(const Player& p, std::string_view type);
/// The hand label of the compared hand for a hand slot, else empty.
std::string compare_slot_label(const Player& p, std::string_view type);
/// The coloured up mark when `mine` is higher by more than 0.0001, the down mark when it is
/// lower, else empty. Higher is better for every stat.
std::string compare_mark(double mine, double other);
/// A value of the compare table, always signed: "+12%" for the share stats (rounded to
/// the nearest percent), "+1.5" for reaches and speed, "+0.25" for regeneration, "+10" else.
std::string compare_value_text(std::string_view key, double value);

}  // namespace game::compare_rules
