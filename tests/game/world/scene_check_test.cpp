/*
 * Runs scene_check::check_all over the repository's scenes and over small folders built in
 * temporary directories, then compares the reported problems with expected texts. Each test
 * registers the node kinds before its first check, because a kind that is not known counts as a
 * problem. Added rules outlive the check that uses them, so a test that adds one calls reset() at
 * its end; otherwise the rule would also judge the scenes of later tests in the same process.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "game/game_setup.h"
#include "game/world/scene_check.h"

namespace game::testing {
namespace {

TEST(SceneCheck, TheRepositorysScenesAllLoad) {
    game_setup::register_scene_types();
    scene_check::Report report = scene_check::check_all(GAME_SOURCE_ROOT);
    // ADD_FAILURE lets the loop go on, so one run names every problem and not just the first.
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
}

TEST(SceneCheck, ListsEveryBrokenFileAndWhatTheRulesFind) {
    std::string root = eng::paths::make_temp_dir("scene_check_test");
    ASSERT_TRUE(eng::files::make_dirs(root + "/scenes/caves"));
    eng::files::write_atomic(root + "/scenes/Good.json", R"({"root": {"name": "Good", "kind": "Node3D"}})");
    eng::files::write_atomic(root + "/scenes/caves/Bad.json", R"({"root": {"name": "Bad", "kind": "Rock"}})");
    eng::files::write_atomic(root + "/scenes/Broken.json", "{");
    // Without the .json ending the file is neither counted nor reported: the count below stays at
    // 3.
    eng::files::write_atomic(root + "/scenes/notes.txt", "not a scene");

    // The rule gets the path without its ending, here scenes/Good, and adds .json itself. It runs
    // on scenes that loaded: Bad.json has no Spawn either, yet gets only its unknown-kind problem.
    scene_check::add_rule([](const eng::Node& scene, const std::string& path, std::vector<std::string>& problems) {
        if (!scene.find_child("Spawn")) problems.push_back(path + ".json: no Spawn marker");
    });
    game_setup::register_scene_types();
    scene_check::Report report = scene_check::check_all(root);
    EXPECT_EQ(report.files, 3);
    ASSERT_EQ(report.problems.size(), 3u);
    // Only the start is compared; the text after it is left open. Problems come in byte order of
    // their paths, where the capitals of Broken and Good sort before the small c of caves.
    EXPECT_EQ(report.problems[0].rfind("scenes/Broken.json: not valid JSON", 0), 0u) << report.problems[0];
    EXPECT_EQ(report.problems[1], "scenes/Good.json: no Spawn marker");
    EXPECT_EQ(report.problems[2], "scenes/caves/Bad.json: node \"Bad\": unknown kind \"Rock\"");
    scene_check::reset();
}

TEST(SceneCheck, EverySceneHasATitleInTheTitlesOfTheRootChecked) {
    game_setup::register_scene_types();
    scene_check::add_rule(scene_check::check_title);
    std::string root = eng::paths::make_temp_dir("scene_check_test");
    ASSERT_TRUE(eng::files::make_dirs(root + "/scenes") && eng::files::make_dirs(root + "/data"));
    eng::files::write_atomic(root + "/scenes/Camp.json", R"({"root": {"name": "Camp", "kind": "Node3D"}})");
    eng::files::write_atomic(root + "/scenes/TownDemo.json", R"({"root": {"name": "TownDemo", "kind": "Node3D"}})");
    struct Case {
        const char* what;
        const char* titles;  ///< the titles file, or null for none
        std::vector<std::string> untitled;
    };
    const Case cases[] = {
        {"every scene titled", R"({"Camp": "营地", "TownDemo": "城镇演示"})", {}},
        {"a demo scene without one", R"({"Camp": "营地"})", {"TownDemo"}},
        {"an empty title is none", R"({"Camp": "", "TownDemo": "城镇演示"})", {"Camp"}},
        {"no titles file", nullptr, {"Camp", "TownDemo"}},
    };
    for (const Case& c : cases) {
        // Each case starts without a titles file, so the last one, with null titles, does not read
        // what the case before it wrote.
        eng::files::remove(root + "/data/scene_titles.json");
        if (c.titles) eng::files::write_atomic(root + "/data/scene_titles.json", c.titles);
        const scene_check::Report report = scene_check::check_all(root);
        std::vector<std::string> want;
        for (const std::string& id : c.untitled)
            want.push_back("scenes/" + id + ".json: no title for \"" + id + "\" in data/scene_titles.json");
        // Comparing the whole list also fails on an extra problem or another order. Without a
        // titles file the report has one problem for each scene, not one for the missing file.
        EXPECT_EQ(report.problems, want) << c.what;
    }
    // And the game's own scenes, the demos and the bodies' files among them.
    for (const std::string& p : scene_check::check_all(GAME_SOURCE_ROOT).problems) ADD_FAILURE() << p;
    scene_check::reset();
    std::filesystem::remove_all(root);
}

TEST(SceneCheck, AFolderWithNothingToCheckIsAProblemAndLinksKeepTheirOwnNames) {
    game_setup::register_scene_types();
    std::string root = eng::paths::make_temp_dir("scene_check_test");
    // No scenes folder (a mistyped root), then an empty one: neither passes as clean.
    scene_check::Report report = scene_check::check_all(root);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0], root + "/scenes: no such folder");
    ASSERT_TRUE(eng::files::make_dirs(root + "/scenes"));
    report = scene_check::check_all(root);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0], root + "/scenes: no scene files");

    // A link to a broken file outside the folder, a dangling link, and an instance
    // path with a NUL in it (which would otherwise open scenes/Good.json).
    ASSERT_TRUE(eng::files::make_dirs(root + "/elsewhere"));
    eng::files::write_atomic(root + "/elsewhere/Real.json", R"({"root": {"name": "Real", "kind": "Rock"}})");
    std::filesystem::create_symlink("../elsewhere/Real.json", root + "/scenes/Alias.json");
    std::filesystem::create_symlink("Nowhere.json", root + "/scenes/Dangling.json");
    eng::files::write_atomic(root + "/scenes/Good.json", R"({"root": {"name": "Good", "kind": "Node3D"}})");
    eng::files::write_atomic(root + "/scenes/Holder.json",
                             R"({"root": {"name": "H", "kind": "Node3D", "children": [{"name": "G", "instance": "scenes/Good\u0000.json"}]}})");
    report = scene_check::check_all(root);
    // Alias, Dangling, Good and Holder count. Real.json lies outside scenes and is reached only
    // through the link, so its problem carries the name Alias.json.
    EXPECT_EQ(report.files, 4);
    ASSERT_EQ(report.problems.size(), 3u);
    EXPECT_EQ(report.problems[0], "scenes/Alias.json: node \"Real\": unknown kind \"Rock\"");
    EXPECT_EQ(report.problems[1], "scenes/Dangling.json: file not found");
    EXPECT_EQ(report.problems[2].rfind("scenes/Holder.json: node \"H/G\": \"instance\" is neither a scene path", 0), 0u)
        << report.problems[2];
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace game::testing
