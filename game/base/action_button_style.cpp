#include "game/base/action_button_style.h"

#include "engine/ui/button.h"
#include "engine/ui/style_box.h"

namespace game {

void apply_action_button_style(eng::ui::Button& button) {
    using eng::ui::Color;
    const Color border(0.7f, 0.8f, 0.98f, 1.0f);
    const auto framed = [&](Color fill) { return eng::ui::make_flat_style(fill, 6, 2, border, 12, 5); };
    button.add_theme_stylebox_override("normal", framed(Color(0.24f, 0.32f, 0.45f, 0.98f)));
    button.add_theme_stylebox_override("hover", framed(Color(0.32f, 0.45f, 0.63f, 0.98f)));
    button.add_theme_stylebox_override("pressed", framed(Color(0.4f, 0.55f, 0.76f, 0.98f)));
    button.add_theme_stylebox_override("hover_pressed", framed(Color(0.4f, 0.55f, 0.76f, 0.98f)));
    button.add_theme_stylebox_override(
        "disabled", eng::ui::make_flat_style(Color(0.16f, 0.18f, 0.22f, 0.9f), 6, 1, Color(0.42f, 0.45f, 0.52f, 1.0f), 12, 5));
    button.add_theme_color_override("font_color", Color(0.97f, 0.98f, 1.0f, 1.0f));
    button.add_theme_color_override("font_hover_color", Color(1.0f, 1.0f, 1.0f, 1.0f));
    button.add_theme_color_override("font_pressed_color", Color(0.97f, 0.98f, 1.0f, 1.0f));
    button.add_theme_color_override("font_disabled_color", Color(0.6f, 0.63f, 0.69f, 1.0f));
    button.add_theme_color_override("font_shadow_color", Color(0.0f, 0.0f, 0.0f, 0.5f));
    button.add_theme_constant_override("shadow_offset_x", 0);
    button.add_theme_constant_override("shadow_offset_y", 1);
}

}  // namespace game
