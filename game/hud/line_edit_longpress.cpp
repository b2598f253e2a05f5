/*
 * Adds a paste, select-all and clear menu to a text field by listening to the field's
 * `long_pressed`. `serve` hooks the GUI's focus signal and gives a field its companion on first
 * focus; `setup` then builds the menu as the field's child, `_on_hold` places and opens it, and
 * `choose` runs the picked item and returns the focus to the field.
 */
#include "game/hud/line_edit_longpress.h"

#include <algorithm>

#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/style_box.h"

namespace game {

// The GUI itself times a held press (0.45 s, cancelled by a move of more than 14 px or a
// release) and reports it as the field's `long_pressed`; the companion only listens.
static_assert(LineEditLongpress::HOLD_SEC == eng::ui::GuiService::LONG_PRESS_SECONDS);
static_assert(LineEditLongpress::SLOP_PX == eng::ui::GuiService::LONG_PRESS_SLOP_PX);

// The first field wins: a later call, or one with null, changes nothing.
void LineEditLongpress::attach(eng::ui::LineEdit* field) {
    if (field_ || !field) return;
    field_ = field;
    setup();
}

void LineEditLongpress::serve(eng::ui::GuiService& gui, const eng::Node* owner) {
    gui.text_field_focused.connect([](eng::ui::Control* focused) {
        auto* field = dynamic_cast<eng::ui::LineEdit*>(focused);
        if (!field) return;
        for (eng::Node* child : field->children())
            if (dynamic_cast<LineEditLongpress*>(child)) return;
        field->make_child<LineEditLongpress>()->attach(field);
    }, owner);
}

void LineEditLongpress::_enter_tree() {
    eng::Node::_enter_tree();
    setup();
}

// Called from both `attach` and `_enter_tree`; whichever comes second finds a field and a tree and
// does the work. Until then `set_up_` stays false, and afterwards it prevents a second menu and a
// second connection.
void LineEditLongpress::setup() {
    eng::ui::LineEdit* field = field_.get();
    if (set_up_ || !field || !is_inside_tree()) return;
    set_up_ = true;
    auto* menu = field->make_child<eng::ui::PopupMenu>("LongPressMenu");
    menu->add_theme_font_size_override("font_size", MENU_FONT_SIZE);
    // The items' hover box keeps half the separation above and below each text.
    menu->add_theme_stylebox_override(
        "hover", eng::ui::make_flat_style({0.32f, 0.3f, 0.2f, 0.98f}, 3, 0, {}, 8, MENU_SEPARATION / 2.0f));
    menu->add_item("粘贴", PASTE);
    menu->add_item("全选", SELECT_ALL);
    menu->add_item("清空", CLEAR);
    menu->hide();
    menu->id_pressed.connect([this](int id) { choose(id); }, this);
    menu_ = menu;
    field->long_pressed.connect([this](glm::vec2) { _on_hold(); }, this);
}

void LineEditLongpress::_on_hold() {
    eng::ui::LineEdit* field = field_.get();
    eng::ui::PopupMenu* menu = menu_.get();
    if (!field || !menu || !field->is_visible_in_tree() || !field->has_focus()) return;
    const bool empty = field->get_text().empty();
    menu->set_item_disabled(menu->get_item_index(SELECT_ALL), empty);
    menu->set_item_disabled(menu->get_item_index(CLEAR), empty);
    const glm::vec2 size = menu->get_combined_minimum_size();
    const eng::ui::Rect2 r = field->get_global_rect();
    eng::ui::GuiService* gui = eng::ui::GuiService::of(field);
    // Without a GUI the huge size rules out the flip and the far-edge limits.
    const glm::vec2 screen = gui ? gui->canvas_size() : glm::vec2(1e9f);
    glm::vec2 at(r.position.x, r.end().y + MENU_GAP);
    // The flip above the field comes before the clamps, so a menu too tall for that side is still
    // pulled back to the top margin.
    if (at.y + size.y > screen.y) at.y = r.position.y - MENU_GAP - size.y;
    // The inner `max` keeps the upper bound from falling below the lower one, which `std::clamp`
    // forbids: a 310 px menu on a 300 px screen gives −14, raised to 4.
    at.x = std::clamp(at.x, MENU_GAP, std::max(MENU_GAP, screen.x - size.x - MENU_GAP));
    at.y = std::clamp(at.y, MENU_GAP, std::max(MENU_GAP, screen.y - size.y - MENU_GAP));
    menu->popup(at);
}

void LineEditLongpress::choose(int id) {
    eng::ui::LineEdit* field = field_.get();
    if (!field) return;
    switch (id) {
        case PASTE: field->paste(); break;
        case SELECT_ALL: field->select_all(); break;
        case CLEAR: field->clear(); break;
        default: return;
    }
    field->grab_focus();
}

}  // namespace game
