#include "game/hud/ui_widgets.h"

#include "engine/ui/button.h"

namespace game::ui_widgets {

namespace {

constexpr float CORNER = 6;

std::shared_ptr<eng::ui::StyleBoxFlat> action_style(eng::ui::Color fill, float border, eng::ui::Color border_color) {
    auto style = eng::ui::make_flat_style(fill, CORNER, border, border_color);
    style->content_margin[eng::ui::SIDE_LEFT] = style->content_margin[eng::ui::SIDE_RIGHT] = 12;
    style->content_margin[eng::ui::SIDE_TOP] = style->content_margin[eng::ui::SIDE_BOTTOM] = 5;
    return style;
}

}  // namespace

std::shared_ptr<eng::ui::StyleBoxFlat> make_close_button_style(bool highlighted) {
    return highlighted ? eng::ui::make_flat_style({0.95f, 0.95f, 0.95f, 0.22f}, CORNER, 2, {1.0f, 1.0f, 1.0f, 0.8f})
                       : eng::ui::make_flat_style({0.2f, 0.2f, 0.25f, 0.85f}, CORNER, 2, {0.5f, 0.5f, 0.55f, 1.0f});
}

std::unique_ptr<eng::ui::Button> make_close_button() {
    auto button = std::make_unique<eng::ui::Button>("CloseButton", CLOSE_TEXT);
    button->tooltip_text = CLOSE_TOOLTIP;
    button->set_custom_minimum_size({CLOSE_SIZE, CLOSE_SIZE});
    button->set_size({CLOSE_SIZE, CLOSE_SIZE});
    button->focus_mode = eng::ui::FocusMode::None;
    button->mouse_filter = eng::ui::MouseFilter::Stop;
    button->set_font_size(CLOSE_FONT_SIZE);
    button->add_theme_stylebox_override("normal", make_close_button_style(false));
    button->add_theme_stylebox_override("hover", make_close_button_style(true));
    button->add_theme_stylebox_override("pressed", make_close_button_style(true));
    button->add_theme_stylebox_override("hover_pressed", make_close_button_style(true));
    button->add_theme_color_override("font_color", CLOSE_TEXT_COLOR);
    button->add_theme_color_override("font_hover_color", CLOSE_TEXT_HOVER);
    button->add_theme_color_override("font_pressed_color", CLOSE_TEXT_PRESSED);
    button->add_theme_color_override("font_hover_pressed_color", CLOSE_TEXT_PRESSED);
    return button;
}

void apply_action_button_style(eng::ui::Button& button) {
    button.add_theme_stylebox_override("normal", action_style(ACTION_FILL_NORMAL, 2, ACTION_BORDER));
    button.add_theme_stylebox_override("hover", action_style(ACTION_FILL_HOVER, 2, ACTION_BORDER));
    button.add_theme_stylebox_override("pressed", action_style(ACTION_FILL_PRESSED, 2, ACTION_BORDER));
    button.add_theme_stylebox_override("hover_pressed", action_style(ACTION_FILL_PRESSED, 2, ACTION_BORDER));
    button.add_theme_stylebox_override("disabled", action_style(ACTION_FILL_DISABLED, 1, ACTION_BORDER_DISABLED));
    button.add_theme_stylebox_override("focus", std::make_shared<eng::ui::StyleBoxEmpty>());
    button.add_theme_color_override("font_color", ACTION_TEXT);
    button.add_theme_color_override("font_focus_color", ACTION_TEXT);
    button.add_theme_color_override("font_hover_color", ACTION_TEXT_HOVER);
    button.add_theme_color_override("font_pressed_color", ACTION_TEXT_HOVER);
    button.add_theme_color_override("font_hover_pressed_color", ACTION_TEXT_HOVER);
    button.add_theme_color_override("font_disabled_color", ACTION_TEXT_DISABLED);
    button.add_theme_color_override("font_shadow_color", {0.0f, 0.0f, 0.0f, 0.5f});
    button.add_theme_constant_override("shadow_offset_x", 0);
    button.add_theme_constant_override("shadow_offset_y", 1);
}

void drop_keyboard_focus(eng::Node& root) {
    if (auto* control = dynamic_cast<eng::ui::Control*>(&root)) control->focus_mode = eng::ui::FocusMode::None;
    for (eng::Node* child : root.children()) drop_keyboard_focus(*child);
}

}  // namespace game::ui_widgets
