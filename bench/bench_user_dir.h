#pragma once
// What the benches that open the game's own screens share: a user folder of the program's
// own in which the player has already agreed to the legal texts (so the menu opens on its
// home screen), and a world scene opened on the shared offscreen context the way the game
// opens it there, with the software renderers' tier when the GL is Mesa's.

#include <filesystem>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "game/base/game_state.h"
#include "game/game_setup.h"
#include "game/settings/settings.h"
#include "game/startup/legal_consent.h"
#include "game/world/scene_portal.h"

namespace bench_support {

struct BenchUserDir {
    explicit BenchUserDir(const char* prefix) {
        path = eng::paths::make_temp_dir(prefix);
        eng::paths::set_user_dir(path);
        game::legal_consent::write_consent("1.0.0");
    }
    ~BenchUserDir() {
        eng::paths::set_user_dir("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

/// Sets the tree up as the game does (hero "male_a", seed 1, stored settings reset), tells it
/// the context's renderer and opens `path` (a deep forest cell when `cell` is given) for a
/// view of `size`; false when the scene does not open.
inline bool open_world_scene(eng::SceneTree& tree, const eng::RenderContext& ctx, const char* path,
                             glm::ivec2 size, const char* cell = nullptr) {
    game::settings::reset();
    eng::random::seed(1);
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    tree.service<eng::RenderService>().set_renderer_name(ctx.renderer_name());
    eng::Camera3D::set_viewport_size(glm::vec2(size));
    if (cell) game::scene_portal::set_pending_cell(cell);
    return tree.change_scene_to_file(path);
}

}  // namespace bench_support
