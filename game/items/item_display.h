#pragma once
// Texts of items for the screens: the Chinese name of a slot, the one-line attribute
// text of a stats dictionary, an item type's nominal stats at a level (no roll), and
// the text block of an equipment set with its tier lines. Changes nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::item_display {

/// The green in which set names and set blocks are shown.
constexpr std::string_view SET_BONUS_COLOR = "#4ade80";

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
