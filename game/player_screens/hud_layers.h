#pragma once
// What the player's HUD keeps above an open screen, and the room that leaves the screen: one
// table for the whole HUD, read by the stacking step the body runs every frame and by every
// screen that lays itself out on the view. Nothing above an open screen covers one of its
// controls:
// - the world banner draws above the world and the HUD's own widgets, beneath every screen
//   and dialog (its row lies below the screens' rows), and its line keeps clear of the
//   widgets beside it (the pet team on the left, the launcher on the right);
// - the launcher stays above every screen that keeps its band free with its first column
//   (背包, 技能), so the bag and the skills are one press away; its other columns fold while
//   any screen is open; a dim covers it as it covers everything beneath: it goes while a
//   dimming dialog is shown, while an open screen shows a layer over itself that takes every
//   press (the shop's buy-back list), and while a screen whose frame keeps no band (the
//   redeem screen) is open;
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
// - a screen lays itself out inside `screen_frame::free_area`, and one that still reaches out
//   of it on a small view is drawn shrunk to fit (`screen_frame::fit_screen`); its frame is
//   built by screen_frame.h, which keeps the launcher's band free.
// The rows' order itself is the row table's (hud_rows.h).

namespace eng::ui {
class Control;
}

namespace game {
class Player;
}

namespace game::hud_layers {

/// True while a dimming dialog is shown on the HUD: one of its rows, or a dialog of an open
/// screen.
bool dialog_shown(const eng::ui::Control& hud_root);
/// Puts the HUD's widgets where the rules above want them for what is open now: the action
/// panel's place, visibility and input, the launcher under a dialog, the toast on top.
void restack(Player& player);

}  // namespace game::hud_layers
