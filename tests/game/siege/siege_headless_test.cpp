// The siege scheduler in the whole game, headless on a fast run's clock: a state file left
// in its warning settles at the main menu, and a file from the future is refused.

#include <gtest/gtest.h>

#include <string>

#include "engine/app/headless_loop.h"
#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "game/game_setup.h"
#include "game/siege/siege_system.h"
#include "game/world_events/world_announcement.h"
#include "support/game_data_fixture.h"

namespace {

using game::SiegeSystem;

// Plays a hand-written schedule through the installed game and hands back what the game left on
// disk. The announcement board's class state and the clock are process-wide, so both are put back
// after each test.
class SiegeHeadless : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        game::WorldAnnounce::reset_class_state();
        game::WorldAnnounce::POLL_ENABLED = false;
    }
    void TearDown() override {
        eng::clock::use_real_clock();
        game::WorldAnnounce::reset_class_state();
        GameDataTest::TearDown();
    }
    static std::string path() { return eng::paths::resolve(SiegeSystem::DEFAULT_STATE_PATH); }
    /// The main menu for a second of a fast run; the state file as it is left.
    static eng::Dict run_main_menu(const eng::Dict& file) {
        // Written before the tree exists, so the game's own start-up finds it like a file from an
        // earlier session.
        EXPECT_TRUE(eng::files::write_atomic(path(), eng::json::print(file)));
        {
            // The tree lives only in this block: it is gone before the file is read back, so a
            // write made while it closes counts too.
            eng::SceneTree tree;
            game::game_setup::install(tree);
            EXPECT_TRUE(tree.change_scene_to_file("scenes/MainMenu"));
            eng::HeadlessOptions options;
            options.frames = 60;
            options.fast = true;
            EXPECT_EQ(eng::run_headless_loop(tree, options), 0);
        }
        const auto text = eng::files::read_file(path());
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
};

TEST_F(SiegeHeadless, AWarningThatRanOutWhileClosedSettlesAtTheMainMenu) {
    const double start = eng::FAST_START_UNIX;
    // The warning began 400 s before the clock's start and lasts 180 s, so it is over at the first
    // tick. The wave holds one entry and nobody lives in the city, which gives the report's 1
    // attacker and 0 defenders.
    const eng::Dict left = run_main_menu(eng::Dict{
        {"version", 2}, {"saved_at", start - 200}, {"next_time", start - 500}, {"phase", "warn"}, {"warn_start", start - 400},
        {"target_scene", "scenes/GreenCity"}, {"wave", eng::Array{eng::Dict{{"type", "green_blob"}, {"level", 4}}}},
        {"announce_mask", 1}, {"siege_count", 1}});
    EXPECT_EQ(eng::text(left, "phase"), "idle");
    const eng::Dict report = eng::dict_of(left, "last_report");
    EXPECT_EQ(eng::text(report, "mode"), "live_fallback");
    const std::string text = eng::text(report, "text");
    EXPECT_NE(text.find("\n守军 0 人（守卫 0 / 平民 0）· 来敌 1 只（歼灭 0）\n无守卫驻防，全员直接迎敌\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n结果：城邦沦陷")) << text;
}

TEST_F(SiegeHeadless, AFileStampedADayAheadIsRefusedAndRewrittenWithAnHoursBuffer) {
    eng::log::Capture log;
    const double start = eng::FAST_START_UNIX;
    // The stamp is 86400 s ahead. Both the siege_count of 4 and the due time 90000 s away would
    // show in the result if the file were believed; a blank schedule gives 0 and 3600 s instead.
    const eng::Dict left = run_main_menu(eng::Dict{{"version", 2}, {"saved_at", start + 86400}, {"next_time", start + 90000},
                                                   {"phase", "idle"}, {"siege_count", 4}});
    EXPECT_TRUE(log.contains(SiegeSystem::FUTURE_FILE_WARNING, eng::log::Level::Warning));
    EXPECT_EQ(eng::whole(left, "siege_count"), 0);
    EXPECT_NEAR(eng::num(left, "next_time") - eng::num(left, "saved_at"), 3600.0, 1.0);
    // Ties the due time to the run's clock as well; the 2 s of slack cover the second the loop
    // runs.
    EXPECT_NEAR(eng::num(left, "next_time"), start + 3600, 2.0);
}

}  // namespace
