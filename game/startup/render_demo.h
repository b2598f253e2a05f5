#pragma once
// The renderer's demo scene, `scenes/RenderDemo`: a lit ground with stand-in
// trees, rocks, a house and a grave, a translucent shield bubble, a Chinese
// Label3D and a hero playing its walk. Built in code; `install` makes the path
// open through the tree's scene loader until the scene file itself exists.

#include <memory>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

namespace game::render_demo {

constexpr const char* SCENE_PATH = "scenes/RenderDemo";

/// A new demo scene tree.
std::unique_ptr<eng::Node> build();
/// Wraps the tree's scene loader so that SCENE_PATH opens the built demo; other paths go to the old loader.
void install(eng::SceneTree& tree);

}  // namespace game::render_demo
