/*
 * Registers the placer in its group, fills in its scene path on entering the tree and finds it
 * again by name.
 */
#include "game/town/build_placer.h"

#include "engine/core/scene_tree.h"

namespace game {

BuildPlacer::BuildPlacer() : eng::Node(NODE_NAME) { add_to_group(GROUP); }

void BuildPlacer::_enter_tree() {
    // A path set before entering the tree is kept.
    if (scene_path.empty() && tree()) scene_path = tree()->current_scene_path();
}

void BuildPlacer::_spawn_real(std::string_view, const glm::vec3&, double, std::string_view) {}

namespace build_placer_ref {

BuildPlacer* get_placer(const eng::SceneTree* tree) {
    eng::Node* scene = tree ? tree->current_scene() : nullptr;
    return scene ? dynamic_cast<BuildPlacer*>(scene->find_child(BuildPlacer::NODE_NAME, false)) : nullptr;
}

}  // namespace build_placer_ref

}  // namespace game
