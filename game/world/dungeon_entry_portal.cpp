/*
 * Picks the floor for a dungeon visit from the saved record before ScenePortal handles the
 * crossing, so a save made on the way already holds that floor.
 */
#include "game/world/dungeon_entry_portal.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "game/base/game_state.h"
#include "game/base/save_system.h"
#include "game/world/dungeon_floor.h"

namespace game {

static_assert(DungeonEntryPortal::SAVE_POS == save_system::DUNGEON_CHECKPOINT_POS);

DungeonEntryPortal::DungeonEntryPortal() {
    set_name("DungeonEntryPortal");
    set_collision_layer(0);
    set_collision_mask(1);
}

void DungeonEntryPortal::_on_body_entered(eng::CollisionObject3D* body) {
    if (body && !_fired && body->is_in_group("player") && eng::clock::ticks_msec() >= scene_portal::arrival_suppress_ms()) {
        // Record 0 gives floor 1; a record at MAX_FLOOR is held one lower, so the last floor is
        // played again.
        const int64_t record = std::clamp<int64_t>(game_state::dungeon_record(), 0, DungeonFloor::MAX_FLOOR - 1);
        game_state::set_dungeon_floor(record + 1);
    }
    ScenePortal::_on_body_entered(body);
}

glm::vec3 DungeonEntryPortal::_save_pos_clear_of_gate(const eng::Node3D&) const { return SAVE_POS; }

}  // namespace game
