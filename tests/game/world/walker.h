#pragma once
// A walking body that runs the game's per-step order: wanted move, snap, slide, step-up.

#include "engine/physics/character_body_3d.h"
#include "game/base/ground_snap.h"

namespace game::testing {

class Walker : public eng::CharacterBody3D {
public:
    glm::vec3 wish{0.0f};  ///< horizontal velocity the "input" asks for
    bool climbs = true;
    float lowest_y = 1e9f, highest_y = -1e9f, fastest_fall = 0.0f;

    void _physics_process(double delta) override {
        velocity.x = wish.x;
        velocity.z = wish.z;
        glm::vec3 wanted(velocity.x, 0.0f, velocity.z);
        ground_snap::apply(*this, delta);
        fastest_fall = std::max(fastest_fall, -velocity.y);
        move_and_slide();
        if (climbs) ground_snap::step_up(*this, wanted);
        lowest_y = std::min(lowest_y, global_position().y);
        highest_y = std::max(highest_y, global_position().y);
    }
};

}  // namespace game::testing
