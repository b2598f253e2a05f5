#include "game/world/scene_types.h"

#include "engine/physics/physics_node_kinds.h"
#include "engine/scene/scene_files.h"
#include "game/startup/main_menu.h"

namespace game {

void register_scene_types() {
    eng::register_physics_node_kinds();
    // The game's script classes register here as their subsystems arrive.
    register_main_menu_script();
}

void install_scene_files(eng::SceneTree& tree) {
    register_scene_types();
    eng::scene_files::install(tree);
}

}  // namespace game
