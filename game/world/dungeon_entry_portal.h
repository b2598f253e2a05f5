#pragma once
// The portal on the floor of the outskirts pit: the player goes to the endless dungeon's
// floor after the record, and the save made on the way stands at the checkpoint beside
// the gatekeeper's post, never in the pit.

#include <glm/vec3.hpp>

#include "game/world/scene_portal.h"

namespace game {

class DungeonEntryPortal : public ScenePortal {
public:
    static constexpr glm::vec3 SAVE_POS{44.0f, 0.1f, -31.5f};

    DungeonEntryPortal();

    /// The player (once, after the arrival suppression) sets the floor to the record + 1,
    /// then every body takes the plain portal's way.
    void _on_body_entered(eng::CollisionObject3D* body) override;
    glm::vec3 _save_pos_clear_of_gate(const eng::Node3D& body) const override;
};

}  // namespace game
