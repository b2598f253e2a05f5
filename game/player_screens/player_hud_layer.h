#pragma once
// The player body's HUD layer: a canvas layer under the body holding the status bars,
// the message log, the toast line and the minors' play-time label (the screens of the
// player join it as their subsystems arrive). Built once per body when it enters its
// scene; the composition root hands this builder to every body.

namespace game {
class Player;
}

namespace game::player_screens {

/// The layer's name under the body and its drawing order.
constexpr const char* HUD_LAYER_NAME = "HudLayer";
constexpr int HUD_LAYER = 10;
/// Toast line: font size, colour, and its top above the screen's bottom edge.
constexpr int TOAST_FONT_SIZE = 20;
constexpr int MINOR_TIMER_FONT_SIZE = 18;

/// Builds the HUD layer of the body and fills its HUD fields (`_hud_layer`, `_hud_bars`,
/// `_msg_log`, `_toast_label`, `_minor_timer_label`).
void build_hud(Player& player);

}  // namespace game::player_screens
