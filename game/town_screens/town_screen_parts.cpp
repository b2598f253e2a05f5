/*
 * Assembles the widgets that the town's screens are made of and guards the two delicate points
 * they share: which layer receives a press, and how a list may be emptied from one of its own
 * buttons. The builders return plain pointers to nodes owned by their parents, so a pointer is
 * good only while its node stays in place.
 */
#include "game/town_screens/town_screen_parts.h"

#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"

namespace game::town_screen_parts {

using namespace eng::ui;

Card build_card(Control& layer, const std::string& title, float dim_alpha, float min_width, std::function<void()> on_close) {
    Card out;
    layer.set_full_rect();
    // The layer and the card stop the mouse, while the dim and the centring container ignore it. A
    // press beside the card thus reaches the layer's own _gui_input, and one on the card does not.
    layer.mouse_filter = MouseFilter::Stop;
    out.dim = layer.make_child<ColorRect>("Dim", Color(0.0f, 0.0f, 0.0f, dim_alpha));
    out.dim->set_full_rect();
    out.dim->mouse_filter = MouseFilter::Ignore;
    auto* center = layer.make_child<CenterContainer>("Center");
    center->set_full_rect();
    center->mouse_filter = MouseFilter::Ignore;
    out.card = center->make_child<PanelContainer>("Card");
    out.card->mouse_filter = MouseFilter::Stop;
    // Only the width has a minimum; the height of 0 lets the card grow with its column.
    out.card->set_custom_minimum_size({min_width, 0});
    out.card->add_theme_stylebox_override("panel", make_flat_style({0.1f, 0.11f, 0.14f, 0.98f}, 8, 2, {0.9f, 0.75f, 0.4f, 1.0f}));
    auto* margin = out.card->make_child<MarginContainer>("Margin");
    margin->set_margin_all(16);
    out.column = margin->make_child<VBoxContainer>("Column");
    out.column->set_separation(8);
    auto* header = out.column->make_child<HBoxContainer>("Header");
    out.title = ui_widgets::add_label(*header, "Title", title, 22, TITLE_COLOR);
    // The title takes all spare width, which pushes the close button to the right edge.
    out.title->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* close = header->add_child(ui_widgets::make_close_button());
    close->set_name("CloseButton");
    close->pressed.connect(std::move(on_close), &layer);
    return out;
}

Label* wrapped(Control& parent, const std::string& name, const std::string& text, int size, Color color, float width) {
    Label* label = ui_widgets::add_label(parent, name, text, size, color);
    // Breaking between characters suits Chinese text, which has no spaces to break at. The minimum
    // width below gives the lines their length.
    label->set_autowrap_mode(AutowrapMode::Char);
    label->set_custom_minimum_size({width, 0});
    return label;
}

// A w of 0 sets no minimum width; the bed list uses that and lets its buttons expand to fill the
// row.
Button* action_button(Control& parent, const std::string& text, float w, float h, std::function<void()> on_press) {
    auto* button = parent.make_child<Button>();
    button->set_text(text);
    button->set_custom_minimum_size({w, h});
    button->focus_mode = FocusMode::None;
    apply_action_button_style(*button);
    button->pressed.connect(std::move(on_press), &parent);
    return button;
}

ScrollContainer* scroll_view(Control& parent, const std::string& name, float height, bool hidden_bar) {
    auto* scroll = parent.make_child<ScrollContainer>(name);
    scroll->set_custom_minimum_size({0, height});
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    // A hidden bar is NeverShow, not Disabled, so the view still scrolls vertically.
    scroll->vertical_scroll_mode = hidden_bar ? ScrollMode::NeverShow : ScrollMode::Auto;
    scroll->add_theme_constant_override("scrollbar_width", int(SCROLLBAR_W));
    scroll->add_theme_stylebox_override("scroll", make_flat_style({1.0f, 1.0f, 1.0f, 0.08f}, 4));
    scroll->add_theme_stylebox_override("grabber", make_flat_style({0.85f, 0.88f, 0.95f, 0.8f}, 4));
    scroll->add_theme_stylebox_override("grabber_highlight", make_flat_style({0.85f, 0.88f, 0.95f, 0.8f}, 4));
    return scroll;
}

void clear_children(Control& parent) {
    // The children are copied first because remove_child changes the list being walked.
    std::vector<eng::Node*> kids(parent.children().begin(), parent.children().end());
    for (eng::Node* child : kids) {
        // A shared_ptr lets the empty callback be copied along with the child it holds. The child
        // lives until that callback is dropped, so a pressed button outlasts its own handler.
        // Outside a tree nothing defers it, and it is destroyed at the end of this pass.
        std::shared_ptr<eng::Node> held(parent.remove_child(child).release());
        if (eng::SceneTree* tree = parent.is_inside_tree() ? parent.tree() : nullptr) tree->call_deferred([held] {});
    }
}

// The null test must come first, as the other two read the player. A player queued for deletion
// can still be in the tree, so both are asked.
bool live(const Player* player) { return player && player->is_inside_tree() && !player->is_queued_for_deletion(); }

void toast(Player* player, const std::string& text) {
    // Without a live player the message is dropped silently, so callers need no check of their
    // own.
    if (live(player)) player->_show_toast(text);
}

}  // namespace game::town_screen_parts
