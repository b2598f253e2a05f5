/*
 * Builds the texts a screen shows for a skill: its name, a description and a block of stats.
 * skill_info reads the entry afresh on each call and adds a stats part only when the entry has
 * something for it. The line builders turn each dictionary into separate texts, which joined then
 * puts on one line. Keys without a display name appear as they are, so a new stat is still visible
 * before it is named.
 */
#include "game/combat/skill_display.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"

namespace game::skill_display {

namespace {

template <size_t N>
std::string_view lookup(const std::array<std::pair<std::string_view, std::string_view>, N>& table, std::string_view key) {
    for (const auto& [k, name] : table)
        if (k == key) return name;
    // An empty view means "not found"; the callers test for it and fall back to another table or
    // the key.
    return {};
}

std::string stat_name(std::string_view key) {
    const std::string_view name = lookup(STAT_NAMES, key);
    return std::string(name.empty() ? key : name);
}

/// A number shown "to the nearest whole number": halves go away from zero (12.5 is 13).
int64_t whole(double value) { return std::isfinite(value) ? int64_t(std::llround(value)) : 0; }

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        // The separator goes in front of every line but the first, so none trails at the end.
        if (!out.empty()) out += "、";
        out += line;
    }
    return out;
}

}  // namespace

std::string number_text(double value) {
    // The tolerance hides small rounding errors: 2.9996 is shown as 3, while 2.5 keeps its
    // decimal.
    if (std::abs(value - std::round(value)) <= 0.001) return eng::format("%d", whole(value));
    return eng::format("%.1f", value);
}

std::vector<std::string> passive_stat_lines(const eng::Dict& stats) {
    std::vector<std::string> out;
    for (const auto& [key, value] : stats) {
        const std::string k = key.as_text();
        const double v = value.is_num() ? value.as_real() : 0.0;
        // Keys in PERCENT_KEYS hold shares, so 0.15 is shown as 15%; other keys are shown as plain
        // amounts.
        if (std::find(PERCENT_KEYS.begin(), PERCENT_KEYS.end(), k) != PERCENT_KEYS.end())
            out.push_back(eng::format("%s +%d%%", stat_name(k), whole(v * 100.0)));
        else
            out.push_back(eng::format("%s +%s", stat_name(k), number_text(v)));
    }
    return out;
}

std::vector<std::string> passive_mult_lines(const eng::Dict& factors) {
    std::vector<std::string> out;
    for (const auto& [key, value] : factors) {
        const std::string k = key.as_text();
        // A factor becomes its distance from 1: 1.2 gives +20% and 0.85 gives -15%. A value that
        // is not a number counts as 1.0 and is therefore dropped by the next test.
        const double pct = ((value.is_num() ? value.as_real() : 1.0) - 1.0) * 100.0;
        if (std::abs(pct) <= 0.001) continue;
        // The names meant for factors are tried first, then stat_name with its general names and
        // finally the key itself.
        std::string_view name = lookup(MULT_STAT_NAMES, k);
        const std::string shown = name.empty() ? stat_name(k) : std::string(name);
        out.push_back(eng::format("%s %+d%%", shown, whole(pct)));
    }
    return out;
}

SkillInfo skill_info(std::string_view skill_id) {
    const eng::Dict entry = skill_db::get_skill_entry(skill_id);
    // An unknown skill is shown by its id, with the other texts empty.
    if (entry.empty()) return {std::string(skill_id), {}, {}};

    SkillInfo info;
    const bool passive = passive_skills::is_passive(entry);
    info.name = eng::text(entry, "name", skill_id);
    if (passive) info.name = eng::format("%s（被动）", info.name);
    info.desc = "描述: " + eng::text(entry, "desc");

    if (!passive) {
        info.stats += eng::format("耗蓝: %d\n冷却: %.1f 秒\n", whole(eng::num(entry, "mana_cost", 0.0)),
                                  eng::num(entry, "cooldown", 0.0));
        // Bounces are listed for active skills only. A missing decay counts as 1.0 and is shown as
        // 100%.
        const int64_t bounces = eng::whole(entry, "bounce_count", 0);
        if (bounces > 0)
            info.stats += eng::format("\n弹跳: %d 次衰减 %d%% 搜索 %d 米", bounces,
                                      whole(eng::num(entry, "bounce_decay", 1.0) * 100.0),
                                      whole(eng::num(entry, "bounce_range", 0.0)));
    }
    // From here on the parts apply to active and passive skills alike. Each begins with its own
    // line break, so parts can be left out without disturbing the rest.
    const std::vector<std::string> self = passive_stat_lines(eng::dict_of(entry, "passive_stats"));
    if (!self.empty()) info.stats += "\n自身加成: " + joined(self);
    const std::vector<std::string> aura = passive_stat_lines(eng::dict_of(entry, "aura"));
    if (!aura.empty())
        info.stats += eng::format("\n光环(%d米): %s", whole(eng::num(entry, "aura_radius", 0.0)), joined(aura));
    const std::vector<std::string> mult = passive_mult_lines(eng::dict_of(entry, "passive_mult"));
    if (!mult.empty()) info.stats += "\n属性修正: " + joined(mult);
    // A chance of 0.25 with a multiplier of 1.5 reads as 25% and ×150%.
    const double proc = eng::num(entry, "proc_chance", 0.0);
    if (proc > 0.0)
        info.stats += eng::format("\n触发: %d%% 概率 ×%d%% 伤害", whole(proc * 100.0),
                                  whole(eng::num(entry, "proc_multiplier", 1.0) * 100.0));
    return info;
}

}  // namespace game::skill_display
