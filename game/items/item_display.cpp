/*
 * Turns stats dictionaries, item types and equipment sets into display text. A single constant
 * table fixes the order, label and number form of each stat; format_attr_line walks it, takes each
 * value through stat_value and writes it through stat_text, and other screens can walk the same
 * table through stat_lines. The set functions read their data from set_db and the piece names from
 * item_db. No state is kept between calls, so they can be called in any order.
 */
#include "game/items/item_display.h"

#include <array>
#include <cmath>

#include "engine/core/format.h"
#include "game/combat/element_system.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"

namespace game::item_display {

namespace {

struct SlotName {
    std::string_view slot, text;
};
// A slot missing from this table, such as the catalogue's "build", falls through to the "未知" of
// slot_desc.
constexpr std::array<SlotName, 8> SLOT_NAMES = {{
    {"main", "主武器"}, {"sub", "副武器"}, {"ammo", "弹药"}, {"consume", "消耗品"},
    {"boots", "脚部"}, {"hat", "头部"}, {"armor", "身体"}, {"accessory", "首饰"},
}};

/// Regeneration and shooting range show no decimals, unlike the compare table.
constexpr std::array<StatLine, 24> STAT_LINES = {{
    {"attack", "攻击", StatForm::Whole},
    {"defense", "防御", StatForm::Whole},
    {"hp", "血量", StatForm::Whole},
    {"magic_attack", "魔攻", StatForm::Whole},
    {"magic_resist", "魔抗", StatForm::Whole},
    {"mana", "魔法量", StatForm::Whole},
    {"mana_regen", "回魔/秒", StatForm::TwoDecimals},
    {"hp_regen", "回血/秒", StatForm::Whole},
    {"melee_range", "攻击距离", StatForm::OneDecimal},
    {"range", "射程", StatForm::Whole},
    {"lifesteal", "吸血", StatForm::Percent},
    {"thorns", "反伤", StatForm::Percent},
    {"thorns_resist", "反伤抗性", StatForm::Percent},
    {"crit", "暴击", StatForm::Percent},
    {"crit_damage", "爆伤", StatForm::Percent},
    {"crit_resist", "暴击抗性", StatForm::Percent},
    {"crit_reduce", "暴击减伤", StatForm::Percent},
    {"heal", "回血", StatForm::Whole},
    {"mana_restore", "回魔", StatForm::Whole},
    {"hp_cost", "耗血", StatForm::Whole},
    {"exp", "经验", StatForm::Whole, true},
    {"speed", "移速", StatForm::OneDecimal},
    {"attack_speed", "攻速", StatForm::Percent},
    {"capacity_bonus", "背包容量", StatForm::Whole},
}};

}  // namespace

// The span views a constant with static storage, so callers may keep it. Reordering the table
// reorders the texts of everyone who walks it.
std::span<const StatLine> stat_lines() { return STAT_LINES; }

std::string stat_text(const StatLine& line, double value, PercentStyle percent) {
    switch (line.form) {
        case StatForm::Whole: return eng::format("%s +%.0f", line.label, value);
        case StatForm::OneDecimal: return eng::format("%s +%.1f", line.label, value);
        case StatForm::TwoDecimals: return eng::format("%s +%.2f", line.label, value);
        case StatForm::Percent:
            // The two styles can differ by one for the same value: 0.157 is 15.7 percent, which
            // rounds to 16 here and is cut to 15 below.
            if (percent == PercentStyle::SignedRounded)
                return eng::format("%s +%d%%", line.label, int64_t(std::llround(value * 100)));
            return eng::format("%s %d%%", line.label, whole_percent(value));
    }
    // Reached only for a form outside the four enumerators; the switch has no default case.
    return {};
}

double stat_value(const eng::Dict& stats, std::string_view key) {
    // A missing key, a text, NaN and infinity all become 0, which format_attr_line then leaves
    // out.
    const eng::Var* v = stats.find_text(key);
    return v && v->is_num() && std::isfinite(v->as_real()) ? v->as_real() : 0.0;
}

std::string set_piece_names(std::string_view set_id) {
    std::string names;
    for (const eng::Var& piece : set_db::get_set_pieces(set_id)) {
        if (!names.empty()) names += "、";
        // Pieces are type ids; one the catalogue does not know appears as the id itself, because
        // get_equip_name falls back to it.
        names += item_db::get_equip_name(piece.as_text());
    }
    return names;
}

int64_t whole_percent(double value) {
    const double percent = value * 100.0;
    // The nudge takes the sign of the value, so it moves away from zero on both sides. Adding a
    // plain positive 1e-9 to -28.999999999999996 would move it toward zero and cut it to -28
    // instead of -29.
    return eng::Var(std::trunc(percent + std::copysign(1e-9, percent))).as_int();
}

std::string slot_desc(std::string_view slot) {
    for (const SlotName& s : SLOT_NAMES)
        if (s.slot == slot) return std::string(s.text);
    return "未知";
}

std::string format_attr_line(const eng::Dict& stats) {
    std::string pieces;
    const auto add = [&](const std::string& piece) {
        if (!pieces.empty()) pieces += ' ';
        pieces += piece;
    };
    for (const StatLine& line : STAT_LINES) {
        if (line.card_only) continue;
        const double value = stat_value(stats, line.key);
        // The size is compared, not the sign, so negative stats are listed as well while zeros and
        // tiny remainders are dropped.
        if (std::abs(value) >= 0.0001) add(stat_text(line, value));
    }
    // Element texts come last as one piece. They also count as content, so an item with nothing
    // but elements does not read "无".
    if (const std::string elements = element_system::elem_plain_text(stats); !elements.empty()) add(elements);
    return "属性: " + (pieces.empty() ? std::string("无") : pieces);
}

eng::Dict leveled_stats(std::string_view type_id, int64_t level) {
    const eng::Dict base = item_db::get_equip_base(type_id);
    eng::Dict out{{"type", type_id}};
    // Without base stats the result holds just `type`, with no `level`, whatever level was asked
    // for.
    if (base.empty()) return out;
    const int64_t lv = std::max<int64_t>(1, level);
    // A consumable gets no `level` key, yet its base stats below still grow with lv.
    if (!item_db::is_consume(type_id)) out.set("level", lv);
    const eng::Dict growth = item_db::get_equip_growth(type_id);
    // A stat without a growth entry keeps its base value. With base 10, growth 2 and level 5 the
    // result is 10 + 2 × 4 = 18.
    for (const auto& [key, value] : base)
        out.set(key, item_db::leveled_stat(value.as_real(), eng::num(growth, key, 0.0), lv));
    return out;
}

std::string set_bonus_text(std::string_view set_id, int64_t worn) {
    const eng::Array pieces = set_db::get_set_pieces(set_id);
    const bool counted = worn >= 0;
    // A negative `worn` means that no wearer is considered: the head line shows 0 of the total and
    // no tier can be marked as active.
    const int64_t shown = counted ? worn : 0;

    std::string text = eng::format("%s（%d/%d）", set_db::get_set_name(set_id), shown, pieces.size());
    if (!pieces.empty()) text += "  包含：" + set_piece_names(set_id);
    for (int64_t tier : set_db::get_set_tiers(set_id)) {
        const std::string desc = set_db::get_set_bonus_desc(set_id, tier);
        if (desc.empty()) continue;
        // With worn = 3 and tiers 2 and 4, tier 2 is marked "（已激活）" and tier 4 shows "（4 件）".
        const std::string mark = counted && shown >= tier ? std::string("（已激活）") : eng::format("（%d 件）", tier);
        text += "\n" + eng::format("  %d件套：%s %s", tier, desc, mark);
    }
    return text;
}

}  // namespace game::item_display
