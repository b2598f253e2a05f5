#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/game_setup.h"
#include "game/world/scene_check.h"

namespace game::testing {
namespace {

TEST(SceneCheck, TheRepositorysScenesAllLoad) {
    game_setup::register_scene_types();
    scene_check::Report report = scene_check::check_all(GAME_SOURCE_ROOT);
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
}

TEST(SceneCheck, ListsEveryBrokenFileAndWhatTheRulesFind) {
    std::string root = eng::paths::make_temp_dir("scene_check_test");
    ASSERT_TRUE(eng::files::make_dirs(root + "/scenes/caves"));
    eng::files::write_atomic(root + "/scenes/Good.json", R"({"root": {"name": "Good", "kind": "Node3D"}})");
    eng::files::write_atomic(root + "/scenes/caves/Bad.json", R"({"root": {"name": "Bad", "kind": "Rock"}})");
    eng::files::write_atomic(root + "/scenes/Broken.json", "{");
    eng::files::write_atomic(root + "/scenes/notes.txt", "not a scene");

    scene_check::add_rule([](const eng::Node& scene, const std::string& path, std::vector<std::string>& problems) {
        if (!scene.find_child("Spawn")) problems.push_back(path + ".json: no Spawn marker");
    });
    game_setup::register_scene_types();
    scene_check::Report report = scene_check::check_all(root);
    EXPECT_EQ(report.files, 3);
    ASSERT_EQ(report.problems.size(), 3u);
    EXPECT_EQ(report.problems[0].rfind("scenes/Broken.json: not valid JSON", 0), 0u) << report.problems[0];
    EXPECT_EQ(report.problems[1], "scenes/Good.json: no Spawn marker");
    EXPECT_EQ(report.problems[2], "scenes/caves/Bad.json: node \"Bad\": unknown kind \"Rock\"");
    scene_check::reset();
}

}  // namespace
}  // namespace game::testing
