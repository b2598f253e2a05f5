#pragma once
// What scene files may name: the engine's node kinds and the game's script classes.

#include "engine/core/scene_tree.h"

namespace game {

/// Registers every node kind and script class the game's scene files use (repeating is harmless).
void register_scene_types();
/// Registers them and makes the scene-file loader the tree's loader.
void install_scene_files(eng::SceneTree& tree);

}  // namespace game
