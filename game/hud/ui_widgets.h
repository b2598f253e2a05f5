#pragma once
// The small pieces every screen shares so that all of them look and behave alike: the
// standard close button "×", the framed blue look of action buttons, and (from
// game/base/hp_display.h) the rule by which hit-point and shield numbers are shown.

#include <memory>

#include "engine/ui/style_box.h"
#include "game/base/hp_display.h"

namespace eng {
class Node;
}
namespace eng::ui {
class BaseButton;
class Button;
}  // namespace eng::ui

namespace game::ui_widgets {

constexpr const char* CLOSE_TEXT = "×";
constexpr const char* CLOSE_TOOLTIP = "关闭";
constexpr float CLOSE_SIZE = 44;
constexpr int CLOSE_FONT_SIZE = 26;
constexpr eng::ui::Color CLOSE_TEXT_COLOR{1.0f, 1.0f, 1.0f, 0.8f};
constexpr eng::ui::Color CLOSE_TEXT_HOVER{1.0f, 1.0f, 1.0f, 1.0f};
constexpr eng::ui::Color CLOSE_TEXT_PRESSED{1.0f, 0.85f, 0.4f, 1.0f};

/// The action button look, state by state.
constexpr eng::ui::Color ACTION_FILL_NORMAL{0.24f, 0.32f, 0.45f, 0.98f};
constexpr eng::ui::Color ACTION_FILL_HOVER{0.32f, 0.45f, 0.63f, 1.0f};
constexpr eng::ui::Color ACTION_FILL_PRESSED{0.4f, 0.55f, 0.76f, 1.0f};
constexpr eng::ui::Color ACTION_FILL_DISABLED{0.16f, 0.18f, 0.22f, 0.9f};
constexpr eng::ui::Color ACTION_BORDER{0.7f, 0.8f, 0.98f, 1.0f};
constexpr eng::ui::Color ACTION_BORDER_DISABLED{0.42f, 0.45f, 0.52f, 1.0f};
constexpr eng::ui::Color ACTION_TEXT{0.97f, 0.98f, 1.0f, 1.0f};
constexpr eng::ui::Color ACTION_TEXT_HOVER{1.0f, 1.0f, 1.0f, 1.0f};
constexpr eng::ui::Color ACTION_TEXT_DISABLED{0.6f, 0.63f, 0.69f, 1.0f};

/// The close button's frame: dark and grey-bordered, or light and white-bordered when highlighted.
std::shared_ptr<eng::ui::StyleBoxFlat> make_close_button_style(bool highlighted);
/// A new, unattached "×" button (44 × 44, never focused, takes presses); the screen places
/// it and connects it to its own close handler.
std::unique_ptr<eng::ui::Button> make_close_button();
/// Gives a button the framed blue look of the game's action buttons in all four states.
void apply_action_button_style(eng::ui::Button& button);
/// No control under `root` (itself included) takes keyboard focus: for screens that a
/// pointer or a finger alone works, where a focused button would swallow the game's keys.
void drop_keyboard_focus(eng::Node& root);

}  // namespace game::ui_widgets
