#include "game/hud/ui_widgets.h"

#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"

namespace game::ui_widgets {

namespace {

constexpr float CORNER = 6;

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

void drop_keyboard_focus(eng::Node& root) {
    if (auto* control = dynamic_cast<eng::ui::Control*>(&root)) control->focus_mode = eng::ui::FocusMode::None;
    for (eng::Node* child : root.children()) drop_keyboard_focus(*child);
}

eng::ui::Label* add_label(eng::ui::Control& parent, const std::string& name, std::string text, int font_size,
                          eng::ui::Color color) {
    auto* label = parent.make_child<eng::ui::Label>(name);
    label->set_text(std::move(text));
    label->set_font_size(font_size);
    label->set_font_color(color);
    return label;
}

CentredCard add_centred_card(eng::ui::Control& root, float dim, eng::ui::Color fill, eng::ui::Color border, float width,
                             const std::string& title, int title_font, eng::ui::Color title_color) {
    using namespace eng::ui;
    root.set_full_rect();
    root.mouse_filter = MouseFilter::Stop;
    auto* backdrop = root.make_child<ColorRect>("Backdrop", Color(0, 0, 0, dim));
    backdrop->set_full_rect();
    backdrop->mouse_filter = MouseFilter::Ignore;
    auto* center = root.make_child<CenterContainer>("Center");
    center->set_full_rect();
    center->mouse_filter = MouseFilter::Ignore;
    auto* panel = center->make_child<PanelContainer>("Panel");
    panel->mouse_filter = MouseFilter::Stop;
    panel->add_theme_stylebox_override("panel", make_flat_style(fill, 8, 2, border));
    auto* margin = panel->make_child<MarginContainer>("Margin");
    margin->set_margin_all(16);
    CentredCard card;
    card.column = margin->make_child<VBoxContainer>("Column");
    card.column->set_separation(10);
    card.column->set_custom_minimum_size({width, 0});
    auto* header = card.column->make_child<HBoxContainer>("Header");
    header->mouse_filter = MouseFilter::Pass;
    card.title = add_label(*header, "Title", title, title_font, title_color);
    card.title->set_h_size_flags(SIZE_FILL | SIZE_EXPAND);
    card.close = header->add_child(make_close_button());
    return card;
}

std::string lines_text(const eng::Array& lines) {
    std::string out;
    for (const eng::Var& line : lines) {
        if (!line.is_text()) continue;
        if (!out.empty()) out += '\n';
        out += line.as_text();
    }
    return out;
}

void retire_children(eng::ui::Control& parent) {
    std::vector<std::shared_ptr<eng::Node>> retired;
    while (parent.child_count() > 0) retired.push_back(parent.remove_child(parent.child(parent.child_count() - 1)));
    if (eng::SceneTree* tree = parent.tree()) tree->call_deferred([retired = std::move(retired)] {});
}

}  // namespace game::ui_widgets
