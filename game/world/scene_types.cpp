#include "game/world/scene_types.h"

#include "engine/physics/physics_node_kinds.h"
#include "engine/scene/scene_files.h"

namespace game {

void register_scene_types() {
    eng::register_physics_node_kinds();
    // The game's script classes register here as their subsystems arrive.
}

void install_scene_files(eng::SceneTree& tree) {
    register_scene_types();
    eng::scene_files::install(tree);
}

}  // namespace game
