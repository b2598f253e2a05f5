#pragma once
// The whole number shown for hit points on labels and bars.

#include <cmath>
#include <limits>

namespace game::ui_widgets {

/// The nearest whole number, but 1 for a positive value that would show 0, never below 0.
/// @note Values past the largest int (a boss of billions, infinity) show the largest int.
inline int hp_display(double hp) {
    if (!(hp > 0.0)) return 0;
    const double shown = std::round(hp);
    if (shown >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return shown < 1.0 ? 1 : int(shown);
}

}  // namespace game::ui_widgets
