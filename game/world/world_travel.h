#pragma once
// The world's answer to the bodies' scene travel: the scene teleport, the portals' arrival
// and the random teleport's table, on the shared node the bodies find by name.

#include "engine/core/node.h"
#include "game/base/scene_travel.h"

namespace game {

class WorldTravel : public eng::Node, public SceneTravel {
public:
    WorldTravel();

    bool is_scene_target(std::string_view path) const override;
    bool is_busy() const override;
    void teleport_deferred(eng::SceneTree& tree, std::string path, std::string label) override;
    void arrive_at(const glm::vec3& point, int64_t suppress_ms) override;
    eng::Dict random_portal(std::string_view exclude_scene) const override;
};

}  // namespace game
