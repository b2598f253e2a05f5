#pragma once
// The small pieces every screen shares so that all of them look and behave alike: the
// standard close button "×", and (from game/base) the framed blue look of action buttons
// and the rule by which hit-point and shield numbers are shown.

#include <memory>
#include <string>

#include "engine/core/var.h"
#include "engine/ui/style_box.h"
#include "game/base/action_button_style.h"
#include "game/base/hp_display.h"

namespace eng {
class Node;
}
namespace eng::ui {
class Control;
class Label;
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

/// The action button look lives with the scenes' prompts below this layer; screens keep
/// naming it here.
using game::ACTION_BORDER;
using game::ACTION_BORDER_DISABLED;
using game::ACTION_FILL_DISABLED;
using game::ACTION_FILL_HOVER;
using game::ACTION_FILL_NORMAL;
using game::ACTION_FILL_PRESSED;
using game::ACTION_TEXT;
using game::ACTION_TEXT_DISABLED;
using game::ACTION_TEXT_HOVER;
using game::apply_action_button_style;

/// The close button's frame: dark and grey-bordered, or light and white-bordered when highlighted.
std::shared_ptr<eng::ui::StyleBoxFlat> make_close_button_style(bool highlighted);
/// A new, unattached "×" button (44 × 44, never focused, takes presses); the screen places
/// it and connects it to its own close handler.
std::unique_ptr<eng::ui::Button> make_close_button();
/// No control under `root` (itself included) takes keyboard focus, text fields apart: for
/// screens that a pointer or a finger alone works, where a focused button would swallow the
/// game's keys.
void drop_keyboard_focus(eng::Node& root);
/// A label under `parent` with its text, font size and colour; an empty `name` lets the
/// engine name it.
eng::ui::Label* add_label(eng::ui::Control& parent, const std::string& name, std::string text, int font_size,
                          eng::ui::Color color);
/// The text entries of a list, one per line; other entries are left out.
std::string lines_text(const eng::Array& lines);
/// Takes every child of `parent` off the screen at once and frees them at the end of the
/// frame (at once outside a tree): a screen that rebuilds its rows from a row's own press
/// must not free the button whose press is still running.
void retire_children(eng::ui::Control& parent);
/// A whole number a drag record holds under `key` (an integer, or a finite real without a
/// fraction); -1 for anything else.
int64_t whole_index(const eng::Dict& data, const char* key);
/// An item as the footers of the item-moving screens describe it: its catalogue name, then
/// "  Lv.%d" for a stats level above 0, "  ×%d" for a count above 1, and an ideographic space
/// with the catalogue description when it has one.
std::string item_line(const std::string& type, const eng::Dict& stats, int64_t count);

}  // namespace game::ui_widgets
