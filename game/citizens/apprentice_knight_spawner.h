#pragma once
// Brings the apprentice knight along when he is teamed with the player: the outdoor
// scene drivers call `spawn_if_teamed` once the player stands at its arrival point.

namespace eng {
class Node;
}

namespace game::apprentice_knight_spawner {

/// Spawns the teamed knight 1.6 m in front of the player, linked to the player.
/// @note Spawns nothing yet: the knight's unit state comes with the unique characters.
void spawn_if_teamed(eng::Node* scene_root, eng::Node* player);

}  // namespace game::apprentice_knight_spawner
