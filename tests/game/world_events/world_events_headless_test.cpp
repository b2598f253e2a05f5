// The two boss schedulers in the whole game, headless on a fast run's clock at the main menu.

#include <gtest/gtest.h>

#include <string>

#include "engine/app/headless_loop.h"
#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "game/codex/codex_state.h"
#include "game/game_setup.h"
#include "game/world_events/demon_lord.h"
#include "game/world_events/world_announcement.h"
#include "game/world_events/world_boss.h"
#include "support/game_data_fixture.h"

namespace {

// Fixture for whole runs: a test may lay down a state file, lets the game run, and then judges
// only by the files left on disk.
class WorldEventsHeadless : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        game::WorldAnnounce::reset_class_state();
        // Keeps the run off the network, since the installed game brings the announcement queue
        // with it.
        game::WorldAnnounce::POLL_ENABLED = false;
    }
    void TearDown() override {
        // A fast run works on a clock of its own, which must not reach the tests that follow.
        eng::clock::use_real_clock();
        game::WorldAnnounce::reset_class_state();
        GameDataTest::TearDown();
    }
    static void run_main_menu() {
        // The tree lives only inside this function, so the whole game is gone before a test reads
        // its files.
        eng::SceneTree tree;
        game::game_setup::install(tree);
        ASSERT_TRUE(tree.change_scene_to_file("scenes/MainMenu"));
        eng::HeadlessOptions options;
        // Sixty frames are enough for both schedulers to load and act. A failed ASSERT in here
        // leaves only this helper, and the test goes on to its own checks.
        options.frames = 60;
        options.fast = true;
        EXPECT_EQ(eng::run_headless_loop(tree, options), 0);
    }
    // A file that was not written reads as an empty Dict, which is what the check for a missing
    // world-boss file relies on.
    static eng::Dict read(std::string_view path) {
        const auto text = eng::files::read_file(eng::paths::resolve(path));
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
};

TEST_F(WorldEventsHeadless, AFirstStartBringsTheDemonLordButNoWorldBoss) {
    run_main_menu();
    const eng::Dict lord = read(game::DemonLord::DEFAULT_STATE_PATH);
    EXPECT_TRUE(eng::flag(lord, "active"));
    EXPECT_TRUE(game::codex_state::is_demon_lord(eng::text(lord, "lord_type")));
    const std::string scene = eng::text(lord, "scene_path");
    // The place is drawn from a fixed list, so the test checks membership and not one scene.
    EXPECT_TRUE(std::find(game::DemonLord::EMPTY_SCENES.begin(), game::DemonLord::EMPTY_SCENES.end(), scene) !=
                game::DemonLord::EMPTY_SCENES.end())
        << scene;
    // There is no player at the main menu to take a level from, so it stays 0 although the demon
    // lord is already active.
    EXPECT_EQ(eng::whole(lord, "lord_level"), 0);
    // A turn lasts two hours.
    EXPECT_DOUBLE_EQ(eng::num(lord, "expire_time") - eng::num(lord, "spawn_time"), 7200.0);
    EXPECT_TRUE(read(game::WorldBoss::DEFAULT_STATE_PATH).empty()) << "no player of level 11: nothing to write";
}

TEST_F(WorldEventsHeadless, ALegacyWorldBossFileIsRewrittenInRegions) {
    // The fast clock starts here, so the times below are relative to it: a turn begun 20 minutes
    // ago with 10 left, saved 5 s before the start and so not in the future.
    const double now = eng::FAST_START_UNIX;
    eng::files::write_atomic(eng::paths::resolve(game::WorldBoss::DEFAULT_STATE_PATH),
                             eng::json::print(eng::Dict{{"active", true}, {"boss_type", "green_blob_worldboss"},
                                                        {"scene_path", "scenes/Cave05"}, {"spawn_time", now - 1200},
                                                        {"expire_time", now + 600}, {"boss_level", 30}, {"saved_at", now - 5}}));
    run_main_menu();
    const eng::Dict file = read(game::WorldBoss::DEFAULT_STATE_PATH);
    // Nothing here asks for a save, so loading the old layout must itself lead to the new one
    // being written.
    EXPECT_EQ(eng::whole(file, "version"), 2);
    const eng::Dict regions = eng::dict_of(file, "regions");
    const eng::Dict green = eng::dict_of(regions, "green");
    EXPECT_TRUE(eng::flag(green, "active"));
    EXPECT_EQ(eng::text(green, "scene_path"), "scenes/Cave05");
    // The regions missing from the old file begin their wait at load time. The two seconds of
    // tolerance cover the game time that passes before that.
    for (const char* r : {"maple", "northwaste", "frost"})
        EXPECT_NEAR(eng::num(eng::dict_of(regions, r), "last_spawn_time"), now, 2.0) << r;
}

}  // namespace
