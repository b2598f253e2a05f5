#pragma once
// The touch trigger under a citizen's body ("CitizenInteract"): when the player walks
// within 2.2 m (on the ground plane) with no screen open, it asks the player to show the
// citizen's card once, and arms again when the player has walked away with no screen
// open. A trigger made within reach (a companion set down beside the player) fires on
// its first step; following does not switch it off.

#include <string>

#include "engine/core/node.h"
#include "engine/scene/node3d.h"

namespace game {

class CitizenInteract : public eng::Node3D {
public:
    static constexpr const char* NODE_NAME = "CitizenInteract";
    static constexpr double TOUCH_RADIUS = 2.2;

    CitizenInteract() : eng::Node3D(NODE_NAME) {}

    eng::NodeRef<eng::Node3D> npc;
    eng::NodeRef<eng::Node3D> player;
    std::string citizen_uid;
    bool armed = true;

    /// One step of the rule (the physics step calls it).
    void check();

protected:
    void _physics_process(double) override { check(); }
};

}  // namespace game
