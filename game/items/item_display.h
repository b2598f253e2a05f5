#pragma once
// Texts of items for the screens: the Chinese name of a slot, the stat lines every item
// text shows (the item card, the shop's card and the codex's attribute line read the one
// table here), the one-line attribute text of a stats dictionary, an item type's nominal
// stats at a level (no roll), and the text block of an equipment set with its tier lines.
// Changes nothing.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::item_display {

/// The green in which set names and set blocks are shown.
constexpr std::string_view SET_BONUS_COLOR = "#4ade80";

enum class StatForm { Whole, OneDecimal, TwoDecimals, Percent };
struct StatLine {
    std::string_view key, label;
    StatForm form;
    /// An experience potion's experience: only the item card lists it among the stats.
    bool card_only = false;
};
/// Every stat an item's texts show, in the order they show them.
std::span<const StatLine> stat_lines();

/// How a percent stat is written: cut to a whole percent with no sign ("暴击 15%", the
/// item card and the attribute line), or rounded with a plus ("暴击 +16%", the shop).
enum class PercentStyle { Cut, SignedRounded };
/// "攻击 +12", "回魔/秒 +0.50", "移速 +0.3", "暴击 15%": the label and the value in the line's form.
std::string stat_text(const StatLine& line, double value, PercentStyle percent = PercentStyle::Cut);
/// The stat under the key when it is a finite number, else 0.
double stat_value(const eng::Dict& stats, std::string_view key);
/// The names of the set's pieces, joined with "、"; "" for a set without pieces.
std::string set_piece_names(std::string_view set_id);

/// A fraction as a whole percent, cut toward zero: 0.29 gives 29, 0.157 gives 15, -0.29 gives -29.
/// @note The fraction is nudged by 1e-9 percent away from zero first, because doubles hold
///       fractions such as 0.29 a hair below their value and a plain cut would show 28.
int64_t whole_percent(double value);
/// "主武器", "副武器", "弹药", "消耗品", "脚部", "头部", "身体", "首饰"; "未知" for any other slot.
std::string slot_desc(std::string_view slot);
/// "属性: " and the stats in their fixed order and forms, then the element texts;
/// "属性: 无" when no stat is larger than 0.0001 in size.
std::string format_attr_line(const eng::Dict& stats);
/// `type`, `level` (at least 1; not for consumables) and every base stat grown linearly to
/// that level: the nominal values, with no roll, no rounding and no ladder.
eng::Dict leveled_stats(std::string_view type_id, int64_t level);
/// "【…】（worn/total）  包含：…" and one line per tier that has a description, each marked
/// "（已激活）" when `worn` (given when 0 or more) reaches it, else "（N 件）".
std::string set_bonus_text(std::string_view set_id, int64_t worn = -1);

}  // namespace game::item_display
