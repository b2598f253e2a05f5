#pragma once
// The automatic-combat controller (`AutoCombat`, a child of the player body): the body
// asks it for potions and for a move, a facing and a target in every physics step.
// While it is off every step gives nothing. Targeting, kiting, the skill rotation and the
// patrol are the controller's brain, which comes with the automatic-combat screen; until
// then it has no intent of its own, on or off.

#include "engine/core/node.h"
#include "game/player/player_hud.h"

namespace game {

class Player;

class AutoCombat : public eng::Node, public AutoCombatControl {
public:
    AutoCombat() : eng::Node("AutoCombat") {}
    const char* kind() const override { return "AutoCombat"; }

    void setup(Player* player) override;
    void set_enabled(bool enabled) override { enabled_ = enabled; }
    bool is_enabled() const { return enabled_; }
    void step_consumables() override;
    std::optional<AutoCombatIntent> step_action(double delta) override;
    void manual_override() override {}
    eng::Node* current_target() const override { return target_.get(); }

    Player* player_body() const;

private:
    eng::NodeRef<> player_;
    eng::NodeRef<> target_;
    bool enabled_ = false;
};

}  // namespace game
