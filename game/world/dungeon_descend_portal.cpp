/*
 * Moves the game state one floor deeper when the player enters, then hands the crossing to
 * ScenePortal. The floor to leave comes from setup(); on the deepest floor the minimum holds the
 * number at MAX_FLOOR, so the portal leads back to that floor.
 */
#include "game/world/dungeon_descend_portal.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/world/dungeon_floor.h"

namespace game {

static_assert(DungeonDescendPortal::SAVE_POS == save_system::DUNGEON_CHECKPOINT_POS);

DungeonDescendPortal::DungeonDescendPortal() {
    set_name("DungeonDescendPortal");
    set_collision_layer(0);
    set_collision_mask(1);
}

void DungeonDescendPortal::setup(int64_t n, const glm::vec3& arrival_point, std::string hint_text) {
    floor_n = n;
    target_scene = std::string(DungeonFloor::SCENE_PATH);
    arrival = arrival_point;
    hint = std::move(hint_text);
}

void DungeonDescendPortal::_on_body_entered(eng::CollisionObject3D* body) {
    const bool leaves = body && !_fired && body->is_in_group("player") &&
                        eng::clock::ticks_msec() >= scene_portal::arrival_suppress_ms();
    if (!leaves) {
        ScenePortal::_on_body_entered(body);
        return;
    }
    // Raised before the crossing, so its save carries the floor the player goes to.
    game_state::set_dungeon_floor(std::min(floor_n + 1, DungeonFloor::MAX_FLOOR));
    ScenePortal::_on_body_entered(body);
    // Holds off portals that check the arrival time for two seconds, so landing on one does not
    // set off another crossing.
    scene_portal::suppress_arrival(2000);
}

glm::vec3 DungeonDescendPortal::_save_pos_clear_of_gate(const eng::Node3D&) const { return SAVE_POS; }

}  // namespace game
