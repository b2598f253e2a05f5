#include "app/game_app.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/app/app_loop.h"
#include "engine/app/headless_loop.h"
#include "engine/audio/audio_server.h"
#include "engine/core/command_line.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/compose_cache.h"
#include "engine/platform/gl_preload.h"
#include "engine/platform/os.h"
#include "engine/text/font.h"
#include "engine/ui/gui.h"
#include "game/base/launch_options.h"
#include "game/game_setup.h"
#include "game/startup/folder_in_use.h"
#include "game/startup/main_menu.h"

namespace game_app {

int run() {
    if (eng::cmdline::help()) {
        std::fputs(game::launch_options::usage().c_str(), stdout);
        return 0;
    }
    // A mistyped option must not start a run that does something else (a smoke run that never ends).
    if (std::string why; !game::launch_options::check(&why)) {
        eng::log::error(why);
        std::fputs(game::launch_options::usage().c_str(), stderr);
        return 2;
    }
    // Before anything is built, so every generator of the run follows the seed.
    const std::optional<uint64_t> seed = eng::cmdline::seed();
    if (seed) eng::random::seed(*seed);
    if (auto dir = eng::cmdline::user_dir()) eng::paths::set_user_dir(*dir);
    // A second game in one user folder would write over the first one's progress: it does
    // not start. Headless, the line and the status say so; in a window, the notice does.
    if (const std::string busy = game::launch_options::folder_in_use_message(); !busy.empty()) {
        eng::log::error("[Main] " + busy);
        if (eng::cmdline::headless()) return game::launch_options::FOLDER_IN_USE_STATUS;
        if (eng::cmdline::screenshot()) eng::os::use_offscreen_video_without_desktop();
        eng::fonts::FontLibrary::discover_in_background();
        eng::SceneTree tree;
        game::open_folder_in_use_notice(tree, busy, game::launch_options::FOLDER_IN_USE_STATUS);
        eng::AppLoopOptions options = eng::app_loop_options_from_command_line();
        options.title = "夜巡手札";
        return eng::run_app_loop(tree, options);
    }
    // A screenshot needs no screen: SDL's offscreen driver gives a GL context on Mesa.
    if (eng::cmdline::screenshot()) eng::os::use_offscreen_video_without_desktop();
    // The GL driver and the fonts load beside the rest of the start (the display
    // connection, the window); the first frame finds them ready. The driver itself waits
    // until the main menu is open (a millisecond: its data files' reader would otherwise
    // wait for the driver on the loader's lock); a scene named on the command line takes
    // far longer to open, and the driver loads beside it.
    const bool windowed = !eng::cmdline::headless();
    const std::optional<std::string> first_scene = eng::cmdline::scene();
    if (windowed) {
        // First, while this is the only thread: it names a folder in the environment.
        if (!eng::cmdline::screenshot()) eng::compose_cache::use_for(std::string(eng::paths::GAME_ID));
        eng::gl_preload::start();
        if (first_scene) eng::gl_preload::release();
        eng::fonts::FontLibrary::discover_in_background();
    }

    eng::SceneTree tree;
    // Scene types, save sections and the shared nodes that live across scene changes.
    game::game_setup::install(tree);
    eng::log::print(std::string("[Main] 夜巡手札 ") + GAME_VERSION + (eng::cmdline::headless() ? " (headless)" : "") +
                    (eng::cmdline::fast() ? " (fast)" : "") +
                    (eng::cmdline::mobile() ? " (mobile)" : "") + (seed ? " 随机种子 " + std::to_string(*seed) : ""));

    if (!game::game_setup::open_first_scene(tree, first_scene)) return 1;
    // The main menu opens in a millisecond; the driver's data files wait for it no longer.
    if (!first_scene) eng::gl_preload::release();

    if (eng::cmdline::headless()) {
        if (auto size = eng::cmdline::window_size())
            eng::ui::GuiService::of(tree).set_viewport_size(glm::vec2(size->first, size->second));
        return eng::run_headless_loop(tree, eng::headless_options_from_command_line());
    }
    eng::AppLoopOptions options = eng::app_loop_options_from_command_line();
    options.title = "夜巡手札";
    // Headless runs and screenshots keep the silent audio backend, which keeps the same state.
    // The device opens once the first frame is shown: opening it costs the start tens of
    // milliseconds, and sounds started before carry over.
    if (!eng::cmdline::screenshot()) options.after_first_frame = [] { eng::audio_server().open_device(); };
    return eng::run_app_loop(tree, options);
}

}  // namespace game_app
