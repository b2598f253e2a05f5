#include "game/hud/auto_combat.h"

#include "game/player/player.h"

namespace game {

void AutoCombat::setup(Player* player) {
    player_ = player;
    target_.reset();
}

Player* AutoCombat::player_body() const { return dynamic_cast<Player*>(player_.get()); }

void AutoCombat::step_consumables() {}

std::optional<AutoCombatIntent> AutoCombat::step_action(double) { return AutoCombatIntent{}; }

}  // namespace game
