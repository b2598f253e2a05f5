#include "game/game_setup.h"

#include "engine/physics/physics_node_kinds.h"
#include "engine/render/render_node_kinds.h"
#include "engine/scene/scene_files.h"
#include "engine/scene/script_registry.h"
#include "game/settings/sun_shadow_mobile.h"
#include "game/startup/main_menu.h"
#include "game/world/demo_walker.h"

namespace game::game_setup {

void register_scene_types() {
    eng::register_physics_node_kinds();
    eng::register_render_node_kinds();
    // The game's script classes, by the script paths its scene files name them with.
    register_main_menu_script();
    eng::scripts::register_script(SunShadowMobile::SCRIPT_PATH, [](const eng::Dict&) { return std::make_unique<SunShadowMobile>(); });
    eng::scripts::register_class<DemoWalker>(DemoWalker::SCRIPT_PATH);
}

void install_scene_files(eng::SceneTree& tree) {
    register_scene_types();
    eng::scene_files::install(tree);
}

}  // namespace game::game_setup
