#pragma once
// The hero's stats as the inventory screen shows them: the short panel under the preview
// (level line, nine stats, the element line) and the full sheet of the detail dialog (the
// level line, nineteen stats and the fourteen element values). Reads the player; changes
// nothing.

#include <string>
#include <string_view>
#include <vector>

namespace game {
class Player;
}

namespace game::character_stats {

struct Line {
    std::string key;
    std::string label;
    std::string text;  ///< "label: value"
};

/// The panel's labels, in grid order (the button "详细属性" fills the tenth cell).
constexpr std::string_view PANEL_LABELS[9] = {"生命", "魔法", "攻击", "防御", "魔攻", "魔防", "移速", "回魔", "回血"};

/// "等级: Lv.%d  经验 %d/%d".
std::string panel_level_line(const Player& p);
/// The nine stat texts of the panel, in grid order.
std::vector<std::string> panel_stats(const Player& p);
/// "元素: " and each element value not near zero, coloured, element by element (amplification,
/// then resistance); "元素: 无" without any.
std::string element_line(const Player& p);

/// The detail sheet's level line.
Line detail_level(const Player& p);
/// The nineteen lines of the detail sheet's first grid, row by row (left, right).
std::vector<Line> detail_stats(const Player& p);
/// The fourteen element lines, per element its amplification then its resistance.
std::vector<Line> detail_elements(const Player& p);
/// "label: -": what every line shows before the first refresh.
std::string placeholder(std::string_view label);

}  // namespace game::character_stats
