#pragma once
// What the player's HUD keeps above an open screen, and the room that leaves the screen: one
// table for the whole HUD, read by the stacking step the body runs every frame and by every
// screen that lays itself out on the view. Nothing above an open screen covers one of its
// controls:
// - the world banner draws above the world and the HUD's own widgets, beneath every screen
//   and dialog (its row lies below the screens' rows), and its line keeps clear of the
//   widgets beside it (the pet team on the left, the launcher on the right);
// - the launcher stays above every screen with its first column (背包, 技能), so the bag and
//   the skills are one press away; its other columns fold while any screen is open, and it
//   goes while a dimming dialog is shown;
// - the action panel stays above the world map (play goes on under it), which keeps its
//   box free; over the bag and the learned skills it shows while a bag item or a skill is
//   dragged, to take the drop on a quick slot; under the settings (which move it) it lies
//   beneath their dimming; it lies below every dimming dialog of the HUD, goes while a
//   screen shows a dimming dialog of its own, and is hidden under every other screen;
// - a toast draws above everything on the HUD, dimming included;
// - world labels (names, hit points, bubbles) draw beneath the whole HUD, at most
//   `OVERHEAD_LABEL_MAX_PX` tall, and not where they would cross the launcher or the message
//   log;
// - an open screen takes every press that lands on it, its dimmed backdrop included: none
//   reaches the HUD or the world beneath;
// - a screen lays itself out inside `free_area`, and one that still reaches out of it on a
//   small view is drawn shrunk to fit (`fit_screen`).
// The rows' order itself is the row table's (hud_rows.h).

#include <string_view>

#include <glm/vec2.hpp>

#include "engine/ui/types.h"

namespace eng::ui {
class Control;
}

namespace game {
class Player;
}

namespace game::hud_layers {

/// The view the screens are made for; on a smaller one a screen that does not fit is shrunk.
constexpr glm::vec2 DESIGN_VIEW{1280.0f, 720.0f};
/// The smallest scale a screen is drawn at to fit its room.
constexpr float MIN_FIT_SCALE = 0.5f;

/// True for the rows of the screens the action panel stays above (and that keep its box free).
bool under_action_panel(std::string_view row_key);
/// What a screen keeps free at the right edge of the view: the launcher's folded band.
float right_inset();
/// The part of a `view`-sized canvas a screen of row `row_key` lays itself out in: the view
/// less the launcher's band on the right, and, for a screen the action panel stays above,
/// less the columns the action panel takes at the right where what is left is still
/// `min_width` wide (else the screen keeps the band alone).
eng::ui::Rect2 free_area(glm::vec2 view, std::string_view row_key, float min_width = 0.0f);
/// True while a dimming dialog is shown on the HUD: one of its rows, or a dialog of an open
/// screen.
bool dialog_shown(const eng::ui::Control& hud_root);
/// Draws `screen` (a full-view control) shrunk, laid out on a larger view, when what it shows
/// reaches out of `free` on a `view`-sized canvas (a small window); back at its own size once
/// it fits or the view changes.
void fit_screen(eng::ui::Control& screen, glm::vec2 view, const eng::ui::Rect2& free);
/// Puts the HUD's widgets where the rules above want them for what is open now: the action
/// panel's place, visibility and input, the launcher under a dialog, the toast on top.
void restack(Player& player);

}  // namespace game::hud_layers
