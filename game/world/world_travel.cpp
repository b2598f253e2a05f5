/*
 * Hands each travel request on to the teleport, arrival and portal-table functions, so callers
 * holding the SceneTravel interface need none of those headers. It keeps no state of its own.
 */
#include "game/world/world_travel.h"

#include "game/world/portal_registry.h"
#include "game/world/scene_portal.h"
#include "game/world/teleport_manager.h"

namespace game {

WorldTravel::WorldTravel() : eng::Node(std::string(NODE_NAME)) {}

bool WorldTravel::is_scene_target(std::string_view path) const { return teleport_manager::is_scene_target(path); }

bool WorldTravel::is_busy() const { return teleport_manager::is_busy(); }

void WorldTravel::teleport_deferred(eng::SceneTree& tree, std::string path, std::string label) {
    teleport_manager::teleport_deferred(tree, std::move(path), std::move(label));
}

void WorldTravel::arrive_at(const glm::vec3& point, int64_t suppress_ms) {
    // The point goes in before the flag, so code that sees a pending arrival finds its point
    // already set.
    scene_portal::set_pending_arrival(point);
    scene_portal::set_has_pending_arrival(true);
    scene_portal::suppress_arrival(suppress_ms);
}

eng::Dict WorldTravel::random_portal(std::string_view exclude_scene) const {
    return portal_registry::random_portal(exclude_scene);
}

}  // namespace game
