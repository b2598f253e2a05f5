#pragma once
// The player body's HUD: the interface layer "HUD" under the body, filled with the rows of
// hud_rows.h in their order (a row added later lies above and takes presses first), the
// world map above the screens and buttons, then the death dialog; the world banner lies below
// every screen (see hud_layers.h for what stays above an open screen).
// Beside it, under the running scene, the build bar layer at 60 and the drag-preview layer
// at 100, and under the body the controls guide's layer at 200. Built once per body when it
// enters its scene; the composition root hands this builder to every body. The screens the
// player only reaches through their openers, and the build bar, are built at their first
// opening and kept.

#include "engine/core/node.h"
#include "engine/ui/types.h"

namespace game {
class Player;
}

namespace game::player_screens {

/// The layer's name under the body and its drawing order.
constexpr const char* HUD_LAYER_NAME = "HUD";
constexpr int HUD_LAYER = 10;
/// The control under the HUD layer that holds every row (`hud_rows`).
constexpr const char* HUD_ROOT_NAME = "HudRoot";
constexpr const char* BUILD_BAR_LAYER_NAME = "BuildBarLayer";
constexpr int BUILD_BAR_LAYER = 60;
constexpr int DRAG_PREVIEW_LAYER = 100;
/// Toast line: font sizes, and its top edge above the screen's bottom: the log's bottom
/// margin, the collapsed log, the gap and one line.
constexpr int TOAST_FONT_SIZE = 20;
constexpr int MINOR_TIMER_FONT_SIZE = 18;
constexpr int GOLD_FONT_SIZE = 18;
constexpr float TOAST_TOP = 200.0f;
/// The toast's backing: its fill and how far it reaches past the text.
constexpr eng::ui::Color TOAST_BACKING{0.05f, 0.05f, 0.08f, 0.78f};
constexpr float TOAST_BACKING_PAD_X = 14.0f;
constexpr float TOAST_BACKING_PAD_Y = 6.0f;

/// Builds the HUD of the body and fills its HUD fields, leaving out the screens marked to be
/// built at their first opening.
void build_hud(Player& player);
/// The screen `field` holds: the built one, else (for a screen left for its first opening)
/// built now in its row's place, drawn and hit in the order `build_hud` would have given it;
/// the build bar goes on its own layer.
/// @note Null when the field is no such row, has no factory or the body has no HUD yet.
eng::Node* build_screen_at_open(Player& player, eng::NodeRef<> Player::*field);

}  // namespace game::player_screens
