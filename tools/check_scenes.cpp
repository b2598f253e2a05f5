// Loads every scene file under scenes/ and lists its problems; the exit status is 1
// when any file has one. Usage: check_scenes [DATA_ROOT] (default: the game's data root).

#include <cstdio>
#include <string>

#include "engine/core/paths.h"
#include "game/game_setup.h"
#include "game/world/scene_check.h"
#include "game/world/scene_layout.h"

int main(int argc, char** argv) {
    std::string root = argc > 1 ? argv[1] : eng::paths::data_root();
    game::game_setup::register_scene_types();
    game::scene_layout::register_rules();
    game::scene_check::add_rule(game::scene_check::check_title);
    game::scene_check::Report report = game::scene_check::check_all(root);
    for (const std::string& problem : report.problems) std::printf("%s\n", problem.c_str());
    std::printf("check-scenes: %d scene file%s checked under %s/scenes, %zu problem%s\n", report.files,
                report.files == 1 ? "" : "s", root.c_str(), report.problems.size(), report.problems.size() == 1 ? "" : "s");
    return report.problems.empty() ? 0 : 1;
}
