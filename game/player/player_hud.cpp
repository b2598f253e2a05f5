/*
 * Passes each request of the player body on to a builder held in one shared set. set_builders has
 * to run first, because a request whose builder is empty does nothing or returns null.
 */
#include "game/player/player_hud.h"

#include "engine/core/node.h"

namespace game::player_hud {

namespace {

Builders g_builders;

}  // namespace

// Replaces the whole set, so a builder left empty here drops an earlier one.
void set_builders(Builders builders) { g_builders = std::move(builders); }

void register_quick_actions() {
    if (g_builders.register_quick_actions) g_builders.register_quick_actions();
}

std::unique_ptr<eng::Node> make_auto_combat() {
    return g_builders.make_auto_combat ? g_builders.make_auto_combat() : nullptr;
}

void build_hud(Player& player) {
    if (g_builders.build_hud) g_builders.build_hud(player);
}

void build_net_kick_dialog(Player& player) {
    if (g_builders.build_net_kick_dialog) g_builders.build_net_kick_dialog(player);
}

eng::Node* build_screen(Player& player, eng::NodeRef<> Player::*field) {
    return g_builders.build_screen ? g_builders.build_screen(player, field) : nullptr;
}

void restack(Player& player) {
    if (g_builders.restack) g_builders.restack(player);
}

}  // namespace game::player_hud
