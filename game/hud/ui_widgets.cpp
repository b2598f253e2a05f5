/*
 * Shared helpers for building and clearing HUD widgets and for turning item data into display
 * text. They keep no state between calls: each works only on the nodes or values passed in, with
 * item names and descriptions looked up in `item_db`.
 */
#include "game/hud/ui_widgets.h"

#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "game/items/item_db.h"

namespace game::ui_widgets {

namespace {

constexpr float CORNER = 6;

}  // namespace

// Each call makes a new style box, so changing one button's style leaves the others alone.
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

// Walks the whole subtree, root included. Nodes that are not controls are left as they are, but
// their children are still visited.
void drop_keyboard_focus(eng::Node& root) {
    // A text field is typed into only once a press has focused it.
    if (auto* control = dynamic_cast<eng::ui::Control*>(&root); control && !control->wants_text_input())
        control->focus_mode = eng::ui::FocusMode::None;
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

// Joins the text entries with newlines and skips other values. The break depends on the output so
// far, so leading empty strings add no blank line while later ones do: "", "a", 5, "", "b" gives
// "a", a blank line, then "b".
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
    // The empty callback exists only to own the removed nodes until the deferred call has run. A
    // child whose own handler triggers the clearing therefore outlives that handler. With no tree,
    // the nodes lose this hold as soon as the function returns.
    if (eng::SceneTree* tree = parent.tree()) tree->call_deferred([retired = std::move(retired)] {});
}

// Level and count appear only when they say something: level 3 and count 2 add "  Lv.3  ×2" after
// the name, while level 0 and count 1 add nothing. A description follows after a full-width space.
std::string item_line(const std::string& type, const eng::Dict& stats, int64_t count) {
    std::string out = item_db::get_equip_name(type);
    const int64_t level = eng::whole(stats, "level", 0);
    if (level > 0) out += eng::format("  Lv.%d", level);
    if (count > 1) out += eng::format("  ×%d", count);
    const std::string desc = item_db::get_equip_desc(type);
    if (!desc.empty()) out += "\u3000" + desc;
    return out;
}

// Reads a whole number stored as either an integer or a real: 3 and 3.0 both give 3, while 3.5,
// NaN, infinity or text give -1. A negative integer passes through unchanged, so callers still
// have to check the range.
int64_t whole_index(const eng::Dict& data, const char* key) {
    const eng::Var v = data.get(key);
    if (v.is_int()) return v.as_int();
    if (v.is_real() && std::isfinite(v.as_real()) && v.as_real() == std::floor(v.as_real())) return int64_t(v.as_real());
    return -1;
}

}  // namespace game::ui_widgets
