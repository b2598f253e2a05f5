#pragma once
// The city sieges as modules holding a tree ask about them: whether a siege of the
// running scene, or of a given scene, is announced or fought. A siege in its warning or
// battle phase holds its target scene: the lords' and the town's doors close there, and
// so do its gates. The schedule itself is the SiegeSystem's (siege_system.h).

#include <string_view>

#include "game/siege/siege_system.h"

namespace eng {
class SceneTree;
}

namespace game::siege_state {

/// The tree's siege node, or null.
SiegeSystem* find(const eng::SceneTree* tree);
/// The tree's siege node, added under the root when missing; null without a tree.
SiegeSystem* get_system(eng::SceneTree* tree);
/// True while a siege of the running scene is announced or fought.
bool is_siege_active_here(const eng::SceneTree* tree);
/// True while a siege of the scene is announced or fought.
bool is_siege_active_for_scene(const eng::SceneTree* tree, std::string_view scene_path);

}  // namespace game::siege_state
