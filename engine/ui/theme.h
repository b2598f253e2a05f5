#pragma once
// Themes: named style boxes, colours, constants and font sizes that controls
// look up by their kind ("Button/hover") and then by name alone ("font_size").
// A control's own overrides win, then the nearest ancestor's theme, then the default.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/ui/style_box.h"

namespace eng::ui {

class Theme {
public:
    std::unordered_map<std::string, StyleBoxPtr> styles;
    std::unordered_map<std::string, Color> colors;
    std::unordered_map<std::string, int> constants;
    std::unordered_map<std::string, int> font_sizes;

    /// Lookups by "Kind/name" then "name"; empty when neither is set.
    StyleBoxPtr style(std::string_view kind, std::string_view name) const;
    std::optional<Color> color(std::string_view kind, std::string_view name) const;
    std::optional<int> constant(std::string_view kind, std::string_view name) const;
    std::optional<int> font_size(std::string_view kind, std::string_view name) const;

    /// The toolkit's built-in look (dark panels, light text, 16 px).
    static Theme& default_theme();
    /// Bumps whenever a theme is changed through `changed()`, so drawn controls refresh.
    static uint64_t generation();
    static void changed();
};

using ThemePtr = std::shared_ptr<Theme>;

}  // namespace eng::ui
