#pragma once
// The pieces the town's screens share: a full-screen layer dimming what lies behind with
// a centred card, the card's header with its close button, word-wrapped texts, the
// standard action button, a row of button and description, and the toast through the
// player. Each screen builds itself from these once and rebuilds only its lists.

#include <functional>
#include <string>

#include "engine/ui/types.h"

namespace eng::ui {
class Button;
class ColorRect;
class Control;
class HBoxContainer;
class Label;
class PanelContainer;
class ScrollContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {
class Player;
}

namespace game::town_screen_parts {

constexpr eng::ui::Color TEXT_COLOR{0.92f, 0.94f, 0.98f, 1.0f};
constexpr eng::ui::Color TITLE_COLOR{1.0f, 0.86f, 0.5f, 1.0f};
constexpr eng::ui::Color HINT_COLOR{0.72f, 0.76f, 0.84f, 1.0f};
constexpr eng::ui::Color WARN_COLOR{1.0f, 0.55f, 0.5f, 1.0f};
constexpr float SCROLLBAR_W = 12.0f;
constexpr float SCROLLBAR_GUTTER = 22.0f;

struct Card {
    eng::ui::ColorRect* dim = nullptr;
    eng::ui::PanelContainer* card = nullptr;
    eng::ui::VBoxContainer* column = nullptr;
    eng::ui::Label* title = nullptr;
};

/// Makes `layer` cover the screen and take every press, dimmed black at `dim_alpha`, with a
/// centred card at least `min_width` wide whose column starts with a header: the title and
/// the close button, which calls `on_close`.
Card build_card(eng::ui::Control& layer, const std::string& title, float dim_alpha, float min_width,
                std::function<void()> on_close);
/// A word-wrapped text of the card's width.
eng::ui::Label* wrapped(eng::ui::Control& parent, const std::string& name, const std::string& text, int size,
                        eng::ui::Color color, float width);
/// A button in the action look, never taking keyboard focus.
eng::ui::Button* action_button(eng::ui::Control& parent, const std::string& text, float w, float h,
                               std::function<void()> on_press);
/// A vertical scroll view of fixed height that never scrolls sideways, with a bar of
/// SCROLLBAR_W (or none when `hidden_bar`).
eng::ui::ScrollContainer* scroll_view(eng::ui::Control& parent, const std::string& name, float height, bool hidden_bar);
/// Takes every child out of `parent` at once; they are destroyed at the end of the frame, so a
/// button may rebuild the list it stands in from its own press.
void clear_children(eng::ui::Control& parent);
/// The toast through the player, when there is one.
void toast(Player* player, const std::string& text);
/// Whether the player is there, in a tree and not on its way out.
bool live(const Player* player);

}  // namespace game::town_screen_parts
