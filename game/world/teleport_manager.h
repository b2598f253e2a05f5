#pragma once
// The scene teleport: every scene change during play that is not a portal crossing goes
// through `teleport_to_file`. A second request while one runs is dropped; a target
// without a scene behind it is refused with a warning, dropping the arrival that waited
// for it, so the player stays where they are.

#include <string>
#include <string_view>

namespace eng {
class SceneTree;
}

namespace game::teleport_manager {

constexpr std::string_view DEFAULT_TEXT = "传送中...";

/// A path a portal or a teleport may open: a scene path ("scenes/X") with a scene behind it.
bool is_scene_target(std::string_view path);

/// Changes the scene to `path` ("传送中..." is the label when `label` is empty).
/// @note The change itself happens at the tree's end of frame, as every scene change.
void teleport_to_file(eng::SceneTree& tree, const std::string& path, const std::string& label = {});
/// Asks for teleport_to_file at the end of this frame; the change counts as under way from now.
void teleport_deferred(eng::SceneTree& tree, std::string path, std::string label = {});

/// A scene change is under way.
bool is_teleporting();
/// A change is under way or asked for this frame: no second one may start.
bool is_busy();

/// Idle again (a new game, tests).
void reset();

}  // namespace game::teleport_manager
