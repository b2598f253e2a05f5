#pragma once
// The town's citizens in the scenes they call home.

#include <string_view>
#include <vector>

namespace eng {
class Node;
}

namespace game::citizen_system {

/// Spawns every citizen whose home is `scene_path` and who is not in the tree yet; the bodies spawned.
/// @note Nobody yet: citizens come with the town's people.
std::vector<eng::Node*> rebuild_for_scene(eng::Node* scene_root, eng::Node* player, std::string_view scene_path);

}  // namespace game::citizen_system
