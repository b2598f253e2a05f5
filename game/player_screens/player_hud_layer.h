#pragma once
// The player body's HUD: the interface layer "HUD" under the body, filled in a fixed order
// (a widget added later lies above and takes presses first): the toast line, the minors'
// play-time label, the touch controls, the status bars, the compass, the camera distance
// slider, the gold label, the performance overlay, the message log, the screens, the action
// panel and the launcher, then the world map moved above them all. Beside it the drag-preview layer at 100 under the scene root and the
// controls guide on its own layer at 200 under the body. Built once per body when it enters
// its scene; the composition root hands this builder to every body.

namespace game {
class Player;
}

namespace game::player_screens {

/// The layer's name under the body and its drawing order.
constexpr const char* HUD_LAYER_NAME = "HUD";
constexpr int HUD_LAYER = 10;
constexpr int DRAG_PREVIEW_LAYER = 100;
/// Toast line: font size, colour, and its top above the screen's bottom edge.
constexpr int TOAST_FONT_SIZE = 20;
constexpr int MINOR_TIMER_FONT_SIZE = 18;
constexpr int GOLD_FONT_SIZE = 18;

/// Builds the HUD of the body and fills its HUD fields.
void build_hud(Player& player);

}  // namespace game::player_screens
