// The skill showcase: a lane per effect script, each volley fired through the effect
// contract, every lane's targets worn down, and the same report for the same seed.

#include <gtest/gtest.h>

#include <regex>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/effects/effect_registry.h"
#include "game/game_setup.h"
#include "game/world/skill_showcase.h"
#include "support/reset_run.h"

namespace {

std::vector<std::string> run_showcase(uint64_t seed, int frames) {
    testing_support::reset_run();
    eng::random::seed(seed);
    // The clock moves with the steps, as on a fast run, so the passives' timed caches repeat too.
    eng::clock::set_fake_ticks_msec(100000);
    eng::log::Capture log;
    {
        eng::SceneTree tree;
        game::game_setup::install(tree);
        EXPECT_TRUE(tree.change_scene_to_file(game::SkillShowcase::SCENE_PATH));
        for (int i = 0; i < frames; ++i) {
            eng::clock::advance_fake(eng::SceneTree::PHYSICS_DELTA);
            tree.step(eng::SceneTree::PHYSICS_DELTA);
        }
        auto* show = dynamic_cast<game::SkillShowcase*>(tree.current_scene());
        EXPECT_NE(show, nullptr);
        if (show) {
            EXPECT_EQ(show->lanes().size(), game::effect_registry::effect_script_paths().size() + 1 + 10)
                << "the arrow's too, and an archer per bow set";
        }
    }
    eng::clock::use_real_clock();
    std::vector<std::string> lines;
    for (const eng::log::Line& l : log.lines())
        if (l.text.starts_with("[Showcase]")) lines.push_back(l.text);
    return lines;
}

TEST(SkillShowcase, EveryLaneFiresItsScriptAndWearsDownItsTargetsTheSameWayEachRun) {
    const std::vector<std::string> lines = run_showcase(1, 600);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "[Showcase] registered 25 of 25 effect scripts named by data/skills.json");
    int missing = 0, lanes = 0, archers = 0;
    const std::regex lane(R"(\[Showcase\] (scripts/\w+)( bow_\w+)? shots=(\d+) hits=(\d+) lost=(\d+))");
    for (const std::string& l : lines) {
        if (l.starts_with("[Showcase] missing scripts/")) ++missing;
        std::smatch m;
        if (!std::regex_match(l, m, lane)) continue;
        ++lanes;
        if (m[2].matched) ++archers;
        EXPECT_EQ(m[3], "4") << l << ": volleys at 0.5, 3.5, 6.5 and 9.5 s";
        if (m[1] == "scripts/ice_wall") continue;  // a wall that blocks and never strikes
        EXPECT_GT(std::stoi(m[4]), 0) << l;
        EXPECT_GT(std::stoi(m[5]), 0) << l;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(lanes, 36);
    EXPECT_EQ(archers, 10);
    EXPECT_EQ(run_showcase(1, 600), lines);
}

}  // namespace
