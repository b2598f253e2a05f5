#pragma once
// The portal at the bottom of the endless dungeon's well: a player who walked down the
// ramp goes to the next floor. Its save stands at the dungeon checkpoint in the outskirts.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include "game/world/scene_portal.h"

namespace game {

class DungeonDescendPortal : public ScenePortal {
public:
    /// The player position a crossing saves: the dungeon checkpoint.
    static constexpr glm::vec3 SAVE_POS{44.0f, 0.1f, -31.5f};

    DungeonDescendPortal();

    /// The floor this portal leaves.
    int64_t floor_n = 1;

    /// Leaves floor `n` for the dungeon scene, arriving at `arrival_point`.
    void setup(int64_t n, const glm::vec3& arrival_point, std::string hint_text);

    /// The player (once, after the arrival suppression) goes one floor deeper; anything
    /// else takes the plain portal's way.
    void _on_body_entered(eng::CollisionObject3D* body) override;
    glm::vec3 _save_pos_clear_of_gate(const eng::Node3D& body) const override;
};

}  // namespace game
