#pragma once
// What a body asks of the world when it sends the player to another scene: whether a path
// names a scene a teleport may open, whether a change is under way, the change itself, where
// the player stands when the next scene opens, and a portal to go to at random. The world
// answers it on a shared node under the root, found by name, so that no body includes the
// scene drivers; a tree without that node (a bare test tree) sends nobody anywhere.

#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class SceneTree;
}

namespace game {

class SceneTravel {
public:
    static constexpr std::string_view NODE_NAME = "SceneTravel";

    virtual ~SceneTravel() = default;

    /// A path a portal or a teleport may open: a scene path ("scenes/X") with a scene behind it.
    virtual bool is_scene_target(std::string_view path) const = 0;
    /// A change is under way or asked for this frame: no second one may start.
    virtual bool is_busy() const = 0;
    /// Changes the scene to `path` at the end of this frame, behind the overlay with `label`.
    virtual void teleport_deferred(eng::SceneTree& tree, std::string path, std::string label) = 0;
    /// The next scene places the player at `point`, and the player's portal contacts are
    /// ignored for `suppress_ms` from now.
    virtual void arrive_at(const glm::vec3& point, int64_t suppress_ms) = 0;
    /// { scene, pos }: a portal of a scene other than `exclude_scene`, chosen at random;
    /// empty when no scene qualifies.
    virtual eng::Dict random_portal(std::string_view exclude_scene) const = 0;
};

/// The tree's scene travel, or null for a missing tree or one without it.
SceneTravel* scene_travel_of(const eng::SceneTree* tree);

}  // namespace game
