#pragma once
// What the player body asks of the heads-up display it lives with, without knowing the
// screens: the message log it writes lines to, the status bars it refreshes, the two
// screens it asks to redraw (the swap dialog, the time capsule), the automatic-combat
// controller it steers by, and the screens it has built when they are first opened. The
// HUD and its widgets are built above the body (game/hud, game/player_screens); the
// composition root hands the body the builders here, and the body finds the built pieces
// through these roles.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace game {

class Player;

/// The message log: one line of a kind ("item", "exp", "level", "use", "info").
class MessageLogView {
public:
    virtual ~MessageLogView() = default;
    /// Appends a line; an empty text is ignored.
    virtual void add(std::string_view kind, std::string_view text) = 0;
};

/// The status bars of hit points, mana, experience and level.
class StatusBarsView {
public:
    virtual ~StatusBarsView() = default;
    /// Redraws every bar and text from the player.
    virtual void refresh() = 0;
    /// Shows the automatic-combat switch as the player's `auto_combat_enabled` says.
    virtual void refresh_auto_controls() {}
};

/// The settings screen's character-swap dialog.
class CharSwapPopupView {
public:
    virtual ~CharSwapPopupView() = default;
    /// Redraws the swaps left and the ad button's state.
    virtual void refresh_char_swap_popup() = 0;
};

/// The time-capsule screen.
class TimeCapsuleView {
public:
    virtual ~TimeCapsuleView() = default;
    /// Redraws every cell from the capsule.
    virtual void refresh() = 0;
};

/// What the automatic-combat controller wants of the body in one physics step.
struct AutoCombatIntent {
    glm::vec3 move{0.0f};
    glm::vec3 face{0.0f};
    eng::Node* target = nullptr;
};

/// The automatic-combat controller, a child of the body.
class AutoCombatControl {
public:
    virtual ~AutoCombatControl() = default;
    /// Takes the body as its player and forgets its run-time state.
    virtual void setup(Player* player) = 0;
    /// The body's switch changed.
    virtual void set_enabled(bool enabled) = 0;
    /// The body's config changed: a patrol walk stops when patrolling is now off.
    virtual void on_config_changed() {}
    /// Drinks a potion when the thresholds say so (nothing while off).
    virtual void step_consumables() = 0;
    /// The wanted move and facing; all zero while off; none when the controller has no intent.
    virtual std::optional<AutoCombatIntent> step_action(double delta) = 0;
    /// The player steers by hand: a patrol walk in progress stops.
    virtual void manual_override() = 0;
    /// The target the controller fights, or null.
    virtual eng::Node* current_target() const = 0;
};

namespace player_hud {

/// What the HUD's subsystems build for every new body; a missing one leaves the body
/// without that piece.
struct Builders {
    /// Creates the quick-slot input actions (the action buttons' keys 1 to 9).
    std::function<void()> register_quick_actions;
    /// Makes an automatic-combat controller node (it answers AutoCombatControl).
    std::function<std::unique_ptr<eng::Node>()> make_auto_combat;
    /// Builds the body's HUD layer and fills its HUD fields.
    std::function<void(Player& player)> build_hud;
    /// Builds the network-error dialog on its own layer and fills `_net_kick_dialog`.
    std::function<void(Player& player)> build_net_kick_dialog;
    /// The screen a HUD field holds, built now when the HUD left it for its first opening.
    std::function<eng::Node*(Player& player, eng::NodeRef<> Player::*field)> build_screen;
    /// Puts the HUD's widgets in the places its layer table gives them for what is open now.
    std::function<void(Player& player)> restack;
};

/// The builders every new body uses from now on.
void set_builders(Builders builders);
void register_quick_actions();
/// A new controller node, or null without a maker.
std::unique_ptr<eng::Node> make_auto_combat();
void build_hud(Player& player);
void build_net_kick_dialog(Player& player);
/// The screen of `field`, built first when it waits for its first opening; null without one.
eng::Node* build_screen(Player& player, eng::NodeRef<> Player::*field);
void restack(Player& player);

}  // namespace player_hud

}  // namespace game
