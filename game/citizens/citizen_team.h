#pragma once
// The citizen who follows the player as a companion: the outdoor scene drivers call
// `spawn_if_teamed` once the player stands at its arrival point.

namespace eng {
class Node;
}

namespace game::citizen_team {

/// Spawns the teamed citizen 1.6 m from the player and switches its following on.
/// @note Spawns nothing yet: citizens come with the town's people.
void spawn_if_teamed(eng::Node* scene_root, eng::Node* player);

}  // namespace game::citizen_team
