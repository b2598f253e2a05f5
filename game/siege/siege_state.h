#pragma once
// What the rest of the game asks of the city sieges before the siege schedule exists:
// whether a siege holds the running scene (its warning or battle phase), which closes
// the lords' and the town's doors.

namespace eng {
class SceneTree;
}

namespace game::siege_state {

/// True while a siege of the running scene is announced or fought.
/// @note No siege is scheduled yet: always false.
bool is_siege_active_here(const eng::SceneTree* tree);

}  // namespace game::siege_state
