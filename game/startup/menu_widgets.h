#pragma once
// The main menu's palette and building blocks, shared by its home screen, gates,
// dialogs and the character select: labels that let pointer input through,
// buttons that never take keyboard focus, panel styles and modal layers.

#include <string>
#include <string_view>

#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box.h"
#include "engine/ui/types.h"

namespace game::menu_ui {

using eng::ui::Color;

constexpr Color COLOR_BG{0.11f, 0.13f, 0.18f, 1.0f};
constexpr Color COLOR_PANEL{0.16f, 0.18f, 0.24f, 0.95f};
constexpr Color COLOR_CARD{0.2f, 0.22f, 0.29f, 0.95f};
constexpr Color COLOR_CARD_SEL{0.3f, 0.27f, 0.16f, 0.98f};
constexpr Color COLOR_GOLD{1.0f, 0.85f, 0.3f, 1.0f};
constexpr Color COLOR_TEXT{0.92f, 0.94f, 0.98f, 1.0f};
constexpr Color COLOR_DIM{0.66f, 0.7f, 0.78f, 1.0f};

constexpr Color BUTTON_NORMAL{0.22f, 0.24f, 0.31f, 0.95f};
constexpr Color BUTTON_HOVER{0.32f, 0.3f, 0.2f, 0.98f};
constexpr Color BUTTON_PRESSED{0.4f, 0.36f, 0.22f, 1.0f};

/// A text line that lets pointer input pass through.
std::unique_ptr<eng::ui::Label> _make_label(std::string text, int font_size, Color color, bool centered = true);
/// A button that never takes keyboard focus and stops pointer input; gold text on hover and press.
std::unique_ptr<eng::ui::Button> _make_button(std::string text, float min_width, float min_height, int font_size);
/// A 1 px border of white at 12 % opacity, corner radius 6, content margins 10 left and right, 6 top and bottom.
eng::ui::StyleBoxPtr _panel_style(Color background);
/// Turns a button's text gold in every state.
void set_gold_text(eng::ui::Button& button);

/// A full-window layer that stops pointer input to everything beneath it: a black
/// mask of `mask_opacity` and a centred panel in COLOR_PANEL holding `column`.
struct ModalLayer {
    eng::ui::Control* layer = nullptr;
    eng::ui::PanelContainer* panel = nullptr;
    eng::ui::VBoxContainer* column = nullptr;
};
/// Builds the layer as the last child of `parent` (layers added later lie above).
ModalLayer make_modal_layer(eng::ui::Control& parent, std::string name, float mask_opacity, glm::vec2 min_panel_size,
                            int gap);

/// Colours written into rich text: six hexadecimal digits, no '#'.
std::string hex(Color c);

}  // namespace game::menu_ui
