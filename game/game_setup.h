#pragma once
// The composition root: the one place that knows every subsystem. It makes the
// scene files' node kinds and script classes known, and readies a tree for the game.
// The executable and the tools call it; no module of the game includes it.

#include "engine/core/scene_tree.h"

namespace game::game_setup {

/// Registers every node kind and script class the game's scene files use (repeating is harmless).
void register_scene_types();
/// Registers them and makes the scene-file loader the tree's loader.
void install_scene_files(eng::SceneTree& tree);

}  // namespace game::game_setup
