/*
 * Looks up the shared node by name; a node of another type gives null too.
 */
#include "game/base/scene_travel.h"

#include "engine/core/scene_tree.h"

namespace game {

SceneTravel* scene_travel_of(const eng::SceneTree* tree) {
    return tree ? dynamic_cast<SceneTravel*>(tree->shared_node(SceneTravel::NODE_NAME)) : nullptr;
}

}  // namespace game
