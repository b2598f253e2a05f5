#pragma once
// The framed look of action buttons, shared by the heads-up display, the screens and the
// prompts that scenes open.

namespace eng::ui {
class Button;
}

namespace game {

/// Gives the button the action-button look: blue fill with a light border, corner radius 6,
/// margins 12 × 5, lighter when hovered and pressed, grey when disabled, light text.
void apply_action_button_style(eng::ui::Button& button);

}  // namespace game
