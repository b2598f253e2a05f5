/*
 * Overrides a button's theme entries one by one, building a fresh style box for each framed state
 * from shared corner and margin values, so that only fill and border vary between states.
 */
#include "game/base/action_button_style.h"

#include "engine/ui/button.h"

namespace game {

namespace {

constexpr float CORNER = 6;
constexpr float MARGIN_H = 12;
constexpr float MARGIN_V = 5;

std::shared_ptr<eng::ui::StyleBoxFlat> framed(eng::ui::Color fill, float border, eng::ui::Color border_color) {
    return eng::ui::make_flat_style(fill, CORNER, border, border_color, MARGIN_H, MARGIN_V);
}

}  // namespace

void apply_action_button_style(eng::ui::Button& button) {
    button.add_theme_stylebox_override("normal", framed(ACTION_FILL_NORMAL, 2, ACTION_BORDER));
    button.add_theme_stylebox_override("hover", framed(ACTION_FILL_HOVER, 2, ACTION_BORDER));
    button.add_theme_stylebox_override("pressed", framed(ACTION_FILL_PRESSED, 2, ACTION_BORDER));
    // Same box as "pressed", and the two text colours match as well, so a held button looks the
    // same whether or not the pointer is over it.
    button.add_theme_stylebox_override("hover_pressed", framed(ACTION_FILL_PRESSED, 2, ACTION_BORDER));
    button.add_theme_stylebox_override("disabled", framed(ACTION_FILL_DISABLED, 1, ACTION_BORDER_DISABLED));
    // An empty box here and the normal text colour for focus below mean that focus alone changes
    // nothing visible.
    button.add_theme_stylebox_override("focus", std::make_shared<eng::ui::StyleBoxEmpty>());
    button.add_theme_color_override("font_color", ACTION_TEXT);
    button.add_theme_color_override("font_focus_color", ACTION_TEXT);
    button.add_theme_color_override("font_hover_color", ACTION_TEXT_HOVER);
    button.add_theme_color_override("font_pressed_color", ACTION_TEXT_HOVER);
    button.add_theme_color_override("font_hover_pressed_color", ACTION_TEXT_HOVER);
    button.add_theme_color_override("font_disabled_color", ACTION_TEXT_DISABLED);
    // Half-transparent black; the offsets below place it straight down, with no sideways shift.
    button.add_theme_color_override("font_shadow_color", {0.0f, 0.0f, 0.0f, 0.5f});
    button.add_theme_constant_override("shadow_offset_x", 0);
    button.add_theme_constant_override("shadow_offset_y", 1);
}

}  // namespace game
