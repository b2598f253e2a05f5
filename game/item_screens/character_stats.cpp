/*
 * Turns the player's current totals into display text, in a short form for a panel and a longer
 * form of keyed lines. The panel functions return finished strings, while the detail functions
 * return Line records holding a key, a label and the joined text. Most whole numbers and
 * percentages pass through cut and cut_percent first, and health through hp_display, so a stat
 * shown in both forms is rounded alike. Everything is computed anew on each call and the player is
 * only read, so callers must ask again after a change.
 */
#include "game/item_screens/character_stats.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "game/base/hp_display.h"
#include "game/combat/element_system.h"
#include "game/combat/slows.h"
#include "game/items/item_display.h"
#include "game/player/player.h"

namespace game::character_stats {

namespace {

/// Toward zero, kept inside the range of a whole number (a tampered total can be anything).
int64_t cut(double value) {
    // Clamping does not remove NaN, and converting NaN to an integer is undefined, so it has to be
    // caught first. Infinities also show as 0 and not as the limit.
    if (!std::isfinite(value)) return 0;
    // 9.0e18 lies just below the largest int64_t, about 9.22e18, so the conversion always fits.
    // 3.99 becomes 3 and -3.7 becomes -3.
    return int64_t(std::trunc(std::clamp(value, -9.0e18, 9.0e18)));
}

// The bound is a thousand times smaller than in cut, because a percentage is a hundred times its
// fraction: 9.0e15 becomes 9.0e17, which still fits an int64_t.
int64_t cut_percent(double fraction) {
    if (!std::isfinite(fraction)) return 0;
    return item_display::whole_percent(std::clamp(fraction, -9.0e15, 9.0e15));
}

Line line(std::string key, std::string label, const std::string& value) {
    // The text must be built before label is moved into the record; afterwards the label could be
    // empty.
    std::string text = eng::format("%s: %s", label, value);
    return Line{std::move(key), std::move(label), std::move(text)};
}

std::string hex_lower(std::string_view hex) {
    std::string out(hex);
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Has the same "label: " start as line, so a placeholder and the real line differ only after the
// colon.
std::string placeholder(std::string_view label) { return eng::format("%s: -", label); }

std::string panel_level_line(const Player& p) {
    return eng::format("等级: Lv.%d  经验 %d/%d", p.get_level(), p.get_exp(), p.get_exp_to_next());
}

// Both regeneration rates are floored at 0, so a net drain reads 0.00. The other values have no
// such floor here.
std::vector<std::string> panel_stats(const Player& p) {
    return {
        eng::format("生命: %d/%d", ui_widgets::hp_display(p.hp()), ui_widgets::hp_display(p._total_max_hp())),
        eng::format("魔法: %d/%d", cut(p.mana()), cut(p._total_max_mana())),
        eng::format("攻击: %d", cut(p._total_attack())),
        eng::format("防御: %d", cut(p._total_defense())),
        eng::format("魔攻: %d", cut(p._total_stat("magic_attack"))),
        eng::format("魔防: %d", cut(p._total_stat("magic_resist"))),
        eng::format("移速: %.1f", skill_effects::effective_move_speed(&p)),
        eng::format("回魔: %.2f/秒", std::max(0.0, p._total_stat("mana_regen"))),
        eng::format("回血: %.2f/秒", std::max(0.0, p._total_hp_regen())),
    };
}

// Lists only the elemental bonuses that matter, amplification before resistance for each element,
// in the order of ELEMENTS.
std::string element_line(const Player& p) {
    std::vector<std::string> parts;
    for (size_t i = 0; i < element_system::ELEMENTS.size(); ++i) {
        // ELEM_HEX is read with the same index, so the two tables must keep the same order and
        // length.
        const std::string_view element = element_system::ELEMENTS[i];
        for (const std::string& key : {element_system::amp_key(element), element_system::res_key(element)}) {
            const double value = p._total_stat(key);
            // Anything under 0.0005 would print as 0.0%: 0.0004 is dropped, while 0.0006 shows as
            // 0.1%. The test uses the absolute value, so a penalty such as -0.12 is kept and shows
            // as -12.0%.
            if (!std::isfinite(value) || std::abs(value) < 0.0005) continue;
            parts.push_back(eng::format("[color=%s]%s %.1f%%[/color]", hex_lower(element_system::ELEM_HEX[i]),
                                        element_system::stat_label(key), value * 100.0));
        }
    }
    // With nothing to list, the line says so instead of ending after its label.
    if (parts.empty()) return "元素: 无";
    std::string out = "元素: ";
    // The two spaces go before every part but the first, so the line has no trailing gap.
    for (size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "  " : "") + parts[i];
    return out;
}

Line detail_level(const Player& p) {
    return line("level", "等级", eng::format("Lv.%d  %d/%d", p.get_level(), p.get_exp(), p.get_exp_to_next()));
}

// Chances and other fractions are shown as whole percentages. Attack speed is a multiplier around
// 1, shown as a signed difference: 1.25 reads +25% and 0.9 reads -10%.
std::vector<Line> detail_stats(const Player& p) {
    return {
        line("hp", "血量", eng::format("%d/%d", ui_widgets::hp_display(p.hp()), ui_widgets::hp_display(p._total_max_hp()))),
        line("mana", "魔法", eng::format("%d/%d", cut(p.mana()), cut(p._total_max_mana()))),
        line("attack", "攻击", eng::format("%d", cut(p._total_attack()))),
        line("defense", "防御", eng::format("%d", cut(p._total_defense()))),
        line("magic_attack", "魔攻", eng::format("%d", cut(p._total_stat("magic_attack")))),
        line("magic_resist", "魔防", eng::format("%d", cut(p._total_stat("magic_resist")))),
        line("speed", "移速", eng::format("%.1f", skill_effects::effective_move_speed(&p))),
        line("crit", "暴击率", eng::format("%d%%", cut_percent(p._total_crit_chance()))),
        line("crit_dmg", "爆伤倍率", eng::format("%d%%", cut_percent(p._total_crit_multiplier()))),
        line("crit_resist", "暴击抗性", eng::format("%d%%", cut_percent(p.get_crit_resist()))),
        line("crit_reduce", "暴击减伤", eng::format("%d%%", cut_percent(p.get_crit_reduce()))),
        line("melee_range", "攻击距离", eng::format("%.1f", p._total_stat("melee_range"))),
        line("range", "射程", eng::format("%.1f", p._total_stat("range"))),
        line("lifesteal", "吸血", eng::format("%d%%", cut_percent(p._total_stat("lifesteal")))),
        line("thorns", "反伤", eng::format("%d%%", cut_percent(p._total_stat("thorns")))),
        line("mana_regen", "回魔/秒", eng::format("%.2f", std::max(0.0, p._total_mana_regen()))),
        line("hp_regen", "回血/秒", eng::format("%.2f", std::max(0.0, p._total_hp_regen()))),
        line("attack_speed", "攻速", eng::format("%+.0f%%", (skill_effects::total_attack_speed(&p) - 1.0) * 100.0)),
        line("thorns_resist", "反伤抗性", eng::format("%d%%", cut_percent(p.get_thorns_resist()))),
    };
}

// Unlike element_line, zero values are kept, so there are always two lines per element, whatever
// the player wears. Each line's key is the stat key itself, and a value of 0.125 reads 12.5%.
std::vector<Line> detail_elements(const Player& p) {
    std::vector<Line> out;
    for (std::string_view element : element_system::ELEMENTS)
        for (const std::string& key : {element_system::amp_key(element), element_system::res_key(element)})
            out.push_back(line(key, element_system::stat_label(key), eng::format("%.1f%%", p._total_stat(key) * 100.0)));
    return out;
}

}  // namespace game::character_stats
