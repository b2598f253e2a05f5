#pragma once
// The three texts a screen shows for a skill in detail (the learned-skills screen, the
// codex): its display name, its description and a block of numbers (cost, cooldown,
// bounces, passive bonuses, aura, stat factors, trigger). Stateless; the screens put the
// element badges behind the name themselves.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/var.h"

namespace game::skill_display {

/// Display names of stat keys; a key without one is shown as itself.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> STAT_NAMES = {{
    {"attack", "攻击"},         {"magic_attack", "魔攻"},   {"defense", "防御"},      {"hp", "生命"},
    {"mana", "魔法"},           {"speed", "移速"},          {"range", "射程"},        {"melee_range", "近战范围"},
    {"lifesteal", "吸血"},      {"thorns", "反伤"},         {"thorns_resist", "反伤抗性"}, {"mana_regen", "回蓝"},
    {"hp_regen", "回血"},       {"crit", "暴击率"},         {"crit_damage", "爆伤"},  {"crit_resist", "暴抗"},
    {"crit_reduce", "暴减"},    {"magic_resist", "魔抗"},   {"attack_speed", "攻速"},
}};
/// Stat keys whose values are fractions shown as percentages.
constexpr std::array<std::string_view, 8> PERCENT_KEYS = {"lifesteal",   "thorns",      "thorns_resist", "crit",
                                                          "crit_damage", "crit_resist", "crit_reduce",   "attack_speed"};
/// Names used only for factor lines.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> MULT_STAT_NAMES = {{
    {"max_hp", "生命上限"},
    {"max_mana", "魔法上限"},
}};

struct SkillInfo {
    std::string name;
    std::string desc;
    std::string stats;
};

/// The skill's name ("%s（被动）" for a passive), "描述: " and its description, and its
/// numbers. An id without entry gives the id as name and empty texts.
SkillInfo skill_info(std::string_view skill_id);
/// One text per key: "吸血 +5%" for a percentage key, "射程 +2" / "回血 +1.5" otherwise.
std::vector<std::string> passive_stat_lines(const eng::Dict& stats);
/// One text per factor that is not 1: "生命上限 +20%", "防御 -30%".
std::vector<std::string> passive_mult_lines(const eng::Dict& factors);
/// A whole number when within 0.001 of one ("3"), else one decimal ("1.5").
std::string number_text(double value);

}  // namespace game::skill_display
