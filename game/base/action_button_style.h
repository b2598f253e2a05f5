#pragma once
// The framed look of action buttons, shared by the heads-up display, the screens and the
// prompts that scenes open.

#include "engine/ui/style_box.h"

namespace eng::ui {
class Button;
}

namespace game {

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

/// Gives a button the framed blue look of the game's action buttons in all four states:
/// corner radius 6, margins 12 × 5, lighter when hovered and pressed, grey when disabled,
/// light text with a shadow one pixel down, and no frame of its own when focused.
void apply_action_button_style(eng::ui::Button& button);

}  // namespace game
