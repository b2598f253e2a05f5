/*
 * Builds a modal board once in the constructor and refills its rows from a body text split at
 * newlines. show_board sets the title at once and stores the body; inside a scene tree _fill_lines
 * runs deferred, outside one immediately. rows and title read back from the labels, so they report
 * what the widgets hold and not the stored body. The close button and Escape both end in _close,
 * which asks the player to shut the board and hides nothing itself.
 */
#include "game/player_screens/world_boss_board_ui.h"

#include <SDL_keycode.h>

#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/style_box.h"
#include "game/base/action_button_style.h"
#include "game/hud/screen_frame.h"
#include "game/player/player.h"

namespace game {

WorldBossBoardUI::WorldBossBoardUI() : eng::ui::Control(NODE_NAME) {
    set_full_rect();
    mouse_filter = eng::ui::MouseFilter::Stop;
    hide();

    auto* backdrop = make_child<eng::ui::ColorRect>("Backdrop", eng::ui::Color(0, 0, 0, 0.55f));
    backdrop->set_full_rect();
    backdrop->mouse_filter = eng::ui::MouseFilter::Stop;
    auto* centre = make_child<eng::ui::CenterContainer>("Centre");
    centre->set_full_rect();
    centre->mouse_filter = eng::ui::MouseFilter::Ignore;
    auto* panel = centre->make_child<eng::ui::PanelContainer>("Panel");
    panel->set_custom_minimum_size({PANEL_W, PANEL_H});
    // The frame's own opaque panel, with its margin: the lines keep off the border, and the
    // banner scrolling behind does not show through the first of them.
    auto style = eng::ui::make_flat_style(screen_frame::FILL, 10, 2, screen_frame::BORDER);
    style->set_content_margin_all(PANEL_PADDING);
    panel->add_theme_stylebox_override("panel", style);
    auto* column = panel->make_child<eng::ui::VBoxContainer>("Column");
    column->set_separation(10);
    _title = column->make_child<eng::ui::Label>("Title");
    _title->set_font_size(24);
    _title->set_horizontal_alignment(eng::ui::HAlign::Center);
    column->make_child<eng::ui::HSeparator>("Separator");
    auto* scroll = column->make_child<eng::ui::ScrollContainer>("Scroll");
    scroll->horizontal_scroll_mode = eng::ui::ScrollMode::Disabled;
    // With the constants at 620 by 460 this asks for 600 by 340: the width less 10 on each side,
    // and a height that leaves room for title, separator and button.
    scroll->set_custom_minimum_size({PANEL_W - 20.0f, PANEL_H - 120.0f});
    _lines = scroll->make_child<eng::ui::VBoxContainer>("Lines");
    _lines->set_separation(6);
    _lines->set_custom_minimum_size({PANEL_W - 40.0f, 0.0f});
    auto* close = column->make_child<eng::ui::Button>("Close", "关闭");
    apply_action_button_style(*close);
    close->set_custom_minimum_size({120.0f, 36.0f});
    close->set_h_size_flags(eng::ui::SIZE_SHRINK_CENTER);
    close->pressed.connect([this] { _close(); }, this);
}

void WorldBossBoardUI::show_board(const std::string& title, const std::string& body) {
    _title->set_text(title);
    // Rows already queued for deletion are skipped by rows(), so between this call and a deferred
    // fill it returns an empty list.
    for (eng::Node* line : _lines->children()) line->queue_free();
    _pending_body = body;
    // Filled at the end of the frame: of two showings in one frame only the last body stays.
    if (eng::SceneTree* t = is_inside_tree() ? tree() : nullptr) {
        // The board may be freed before the deferred call runs; the reference then gives null and
        // the fill is skipped.
        const eng::NodeRef<WorldBossBoardUI> self(this);
        t->call_deferred([self] {
            if (WorldBossBoardUI* board = self.get()) board->_fill_lines();
        });
    } else {
        _fill_lines();
    }
}

void WorldBossBoardUI::_fill_lines() {
    // Cleared again because two showings in one frame queue two fills, and the second would
    // otherwise repeat the rows of the first.
    for (eng::Node* line : _lines->children()) line->queue_free();
    size_t at = 0;
    int n = 0;
    // The test includes equality so that a body ending in a newline gets one last pass with an
    // empty line, which is skipped. "A\n\nB" gives Line0 "A" and Line1 "B".
    while (at <= _pending_body.size()) {
        const size_t nl = _pending_body.find('\n', at);
        const std::string line = _pending_body.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        if (!line.empty()) {
            auto* label = _lines->make_child<eng::ui::Label>("Line" + std::to_string(n++), line);
            label->set_autowrap_mode(eng::ui::AutowrapMode::Word);
            label->set_font_size(18);
            label->set_h_size_flags(eng::ui::SIZE_EXPAND_FILL);
        }
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
}

std::vector<std::string> WorldBossBoardUI::rows() const {
    std::vector<std::string> out;
    for (eng::Node* child : _lines->children())
        if (auto* label = dynamic_cast<eng::ui::Label*>(child); label && !child->is_queued_for_deletion())
            out.push_back(label->get_text());
    return out;
}

std::string WorldBossBoardUI::title() const { return _title->get_text(); }

void WorldBossBoardUI::_unhandled_input(eng::InputEvent& event) {
    if (!is_visible() || event.kind != eng::InputEvent::Kind::Key) return;
    // The cast is valid only because the kind was tested above.
    const auto& key = static_cast<const eng::KeyEvent&>(event);
    if (!key.pressed || key.echo || key.keycode != SDLK_ESCAPE) return;
    event.handled = true;
    _close();
}

void WorldBossBoardUI::_close() {
    if (player) player->set_world_boss_board_open(false);
}

}  // namespace game
