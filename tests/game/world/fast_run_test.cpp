#include <gtest/gtest.h>

#include <string>

#include "engine/app/headless_loop.h"
#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/state_digest.h"
#include "game/game_setup.h"
#include "support/reset_run.h"

namespace {

constexpr int FRAMES = 3600;

// What `--scene scenes/RenderDemo --fast --seed N --quit-after-frames 3600` does, in-process.
std::string run_scene_fast(const std::string& scene, uint64_t seed) {
    eng::random::seed(seed);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    // A run starts from a program's start: what the last run left (the knight's stored
    // state after his fights, quest progress) is not carried into the next.
    testing_support::reset_run(&tree);
    EXPECT_TRUE(tree.change_scene_to_file(scene));
    eng::HeadlessOptions options;
    options.frames = FRAMES;
    options.fast = true;
    EXPECT_EQ(eng::run_headless_loop(tree, options), 0);
    EXPECT_EQ(tree.process_frames(), FRAMES);
    std::string digest = eng::state_digest(tree).hex();
    eng::clock::use_real_clock();
    return digest;
}

}  // namespace

TEST(FastRun, OneSeedEndsInOneStateAndAnotherSeedElsewhere) {
    for (const char* scene : {"scenes/PetDemo", "scenes/RenderDemo", "scenes/Arena", "scenes/ForestEdge"}) {
        const std::string first = run_scene_fast(scene, 7);
        EXPECT_EQ(run_scene_fast(scene, 7), first) << scene << ": the same seed, the same end";
        EXPECT_NE(run_scene_fast(scene, 8), first) << scene << ": another seed, another end";
    }
}

// A Gobi scene with its monsters and boss, and a city whose residents wander at their posts.
TEST(FastRun, TheGobiAndTheMapleCityEndInOneStatePerSeed) {
    for (const char* scene : {"scenes/GobiC", "scenes/MapleCity"}) {
        const std::string first = run_scene_fast(scene, 7);
        EXPECT_EQ(run_scene_fast(scene, 7), first) << scene << ": the same seed, the same end";
        EXPECT_NE(run_scene_fast(scene, 8), first) << scene << ": another seed, another end";
    }
}

// The town demo builds from a fixed plan and the camp it stands in has no wanderers, so
// only the same seed ending in the same state is asked of it.
TEST(FastRun, TheTownDemoEndsInOneStateForOneSeed) {
    const std::string first = run_scene_fast("scenes/TownDemo", 1);
    EXPECT_EQ(run_scene_fast("scenes/TownDemo", 1), first);
}

TEST(FastRun, TheClocksAdvanceOneFramePerStepFromTheFixedStart) {
    eng::SceneTree tree;
    eng::HeadlessOptions options;
    options.frames = 90;
    options.fast = true;
    // A node that reads the clocks as game code does, once per frame.
    struct Reader : eng::Node {
        std::vector<int64_t> ticks;
        std::vector<double> wall;
        void _process(double) override {
            ticks.push_back(eng::clock::ticks_usec());
            wall.push_back(eng::clock::unix_time());
        }
    };
    auto* reader = tree.root()->make_child<Reader>();
    eng::run_headless_loop(tree, options);

    ASSERT_EQ(reader->ticks.size(), 90u);
    EXPECT_EQ(reader->ticks.front(), eng::FAST_START_TICKS_USEC);
    EXPECT_DOUBLE_EQ(reader->wall.front(), eng::FAST_START_UNIX);
    EXPECT_EQ(reader->ticks[60] - reader->ticks[0], 1000000) << "sixty frames are one second, without drift";
    EXPECT_DOUBLE_EQ(reader->wall[89] - reader->wall[29], 1.0);
    EXPECT_EQ(eng::clock::ticks_usec(), eng::FAST_START_TICKS_USEC + 1500000) << "the run ends 90 frames on";
    eng::clock::use_real_clock();
}
