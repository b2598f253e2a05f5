#pragma once
// The apprentice knight, the one unique character who may be brought back from anywhere.
// The outdoor scene drivers call `spawn_if_teamed` once the player stands at its arrival
// point; the revival talisman asks `revive_knight_anywhere` when no scene driver revives
// characters.

namespace eng {
class Node;
}

namespace game::apprentice_knight_spawner {

constexpr const char* KNIGHT_TYPE = "apprentice_knight";

/// Spawns the teamed knight 1.6 m in front of the player, linked to the player.
/// @note Spawns nothing yet: the knight's unit state comes with the unique characters.
void spawn_if_teamed(eng::Node* scene_root, eng::Node* player);

/// When the apprentice knight is marked slain, clears the mark and answers true; else false.
bool revive_knight_anywhere();

}  // namespace game::apprentice_knight_spawner
