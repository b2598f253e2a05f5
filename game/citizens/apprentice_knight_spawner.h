#pragma once
// The apprentice knight as companion. His home post is the forest camp, which spawns him
// there; once teamed (from level 15, through his panel and the companion slot) he is
// brought beside the player after every scene change elsewhere. A slain knight is
// revived from anywhere by the revival talisman and comes back at his home post.
// It keeps no state: the knight's `teamed` flag and level are his unit state in the game
// state, the slain mark the game state's too.

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game::apprentice_knight_spawner {

constexpr const char* KNIGHT_TYPE = "apprentice_knight";
constexpr const char* KNIGHT_SCENE_PATH = "scenes/NPC";
/// Metres in front of the player the knight is set down.
constexpr double SPAWN_GAP = 1.6;

/// The knight's stored `teamed` flag; false when nothing is stored.
bool knight_teamed();
/// The first living body of the group "npc" of the knight's type; null for none.
eng::Node* live_knight(const eng::SceneTree* tree);
/// On scene entry: a teamed, living knight not yet in the scene is made 1.6 m in front of
/// the player (his stored state restores level, gear and following), with his quest giver.
/// @note Nothing without a root or a valid player, for an unteamed or slain knight, or
///       without the character scene.
void spawn_if_teamed(eng::Node* scene_root, eng::Node* player);
/// When the apprentice knight is marked slain, clears the mark and answers true; else false.
bool revive_knight_anywhere();

}  // namespace game::apprentice_knight_spawner
