/*
 * Builds the menu's labels, buttons, panel boxes and modal layers, so that screens using them
 * share one look and one way of treating the pointer. Buttons and modal panels take their boxes
 * from the same panel style and differ in the background colour they pass. A label or button is
 * handed to the caller to own, while a modal layer belongs to its parent at once and the caller
 * gets bare pointers into it.
 */
#include "game/startup/menu_widgets.h"

#include "engine/ui/texture_rect.h"

namespace game::menu_ui {

using namespace eng::ui;

std::unique_ptr<Label> _make_label(std::string text, int font_size, Color color, bool centered) {
    auto label = std::make_unique<Label>("", std::move(text));
    label->set_font_size(font_size);
    label->set_font_color(color);
    label->set_horizontal_alignment(centered ? HAlign::Center : HAlign::Left);
    label->mouse_filter = MouseFilter::Ignore;
    return label;
}

StyleBoxPtr _panel_style(Color background) {
    auto style = make_flat_style(background, 6.0f, 1.0f, Color(1.0f, 1.0f, 1.0f, 0.12f));
    style->content_margin[SIDE_LEFT] = style->content_margin[SIDE_RIGHT] = 10;
    style->content_margin[SIDE_TOP] = style->content_margin[SIDE_BOTTOM] = 6;
    return style;
}

std::unique_ptr<Button> _make_button(std::string text, float min_width, float min_height, int font_size) {
    auto button = std::make_unique<Button>("", std::move(text));
    button->set_custom_minimum_size({min_width, min_height});
    button->set_font_size(font_size);
    button->focus_mode = FocusMode::None;
    button->mouse_filter = MouseFilter::Stop;
    StyleBoxPtr normal = _panel_style(BUTTON_NORMAL);
    button->add_theme_stylebox_override("normal", normal);
    button->add_theme_stylebox_override("hover", _panel_style(BUTTON_HOVER));
    button->add_theme_stylebox_override("pressed", _panel_style(BUTTON_PRESSED));
    // Focus reuses the very object of the resting state, so a focused button looks like an idle
    // one, and a later change to that object would show in both.
    button->add_theme_stylebox_override("focus", normal);
    button->add_theme_color_override("font_color", COLOR_TEXT);
    button->add_theme_color_override("font_hover_color", COLOR_GOLD);
    button->add_theme_color_override("font_pressed_color", COLOR_GOLD);
    return button;
}

// Overwrites the three text colours that _make_button sets, so it has to run after the button is
// built. The boxes behind the text still change with the state.
void set_gold_text(Button& button) {
    for (const char* name : {"font_color", "font_hover_color", "font_pressed_color"})
        button.add_theme_color_override(name, COLOR_GOLD);
}

ModalLayer make_modal_layer(Control& parent, std::string name, float mask_opacity, glm::vec2 min_panel_size, int gap) {
    ModalLayer m;
    auto layer = std::make_unique<Control>(std::move(name));
    layer->set_full_rect();
    layer->mouse_filter = MouseFilter::Stop;
    // The parent owns the layer from here on; the pointers in the result stay valid only as long
    // as the layer lives.
    m.layer = parent.add_child(std::move(layer));

    // Added before the centre container, so the panel is drawn over the mask and not beneath it.
    auto* mask = m.layer->make_child<ColorRect>("Mask", Color(0, 0, 0, mask_opacity));
    mask->set_full_rect();
    mask->mouse_filter = MouseFilter::Stop;

    auto* center = m.layer->make_child<CenterContainer>("Center");
    center->set_full_rect();
    // The container spans the whole layer, so it must let the pointer through: a press beside the
    // panel then reaches the mask, which stops it.
    center->mouse_filter = MouseFilter::Ignore;

    m.panel = center->make_child<PanelContainer>("Panel");
    m.panel->set_custom_minimum_size(min_panel_size);
    m.panel->add_theme_stylebox_override("panel", _panel_style(COLOR_PANEL));
    m.panel->mouse_filter = MouseFilter::Stop;

    m.column = m.panel->make_child<VBoxContainer>("Column");
    m.column->set_separation(gap);
    m.column->mouse_filter = MouseFilter::Ignore;
    return m;
}

std::string hex(Color c) { return color_to_hex(c); }

}  // namespace game::menu_ui
