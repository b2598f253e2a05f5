// The arena: its units fight and die in a seeded run, stay inside its walls and on its
// floor, leave their corpses for two seconds, and it reports the same lines each time.

#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "engine/app/headless_loop.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/world/arena.h"
#include "support/reset_run.h"

namespace {

constexpr int STEPS = 1800;

struct ArenaRun {
    std::vector<std::string> lines;
    int64_t most_frames_dead_before_gone = 0;
    int64_t fewest_frames_dead_before_gone = 1 << 30;
    float widest = 0.0f, lowest = 1e9f;
    int gone_while_dead = 0;
    game::Arena::Tally tally;
};

ArenaRun run_arena(uint64_t seed) {
    testing_support::reset_run();
    eng::random::seed(seed);
    eng::log::Capture log;
    ArenaRun run;
    {
        // The clock of a fast run: a building remembers its last hit by the wall clock.
        eng::FastClock fast_clock;
        eng::SceneTree tree;
        game::game_setup::install(tree);
        EXPECT_TRUE(tree.change_scene_to_file(game::Arena::SCENE_PATH));
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        auto* arena = dynamic_cast<game::Arena*>(tree.current_scene());
        EXPECT_TRUE(arena);
        if (!arena) return run;
        // Per unit: the frame it was first seen dead.
        std::map<eng::NodeId, int64_t> died_at;
        std::vector<eng::NodeRef<game::Npc>> units;
        for (game::Npc* npc : arena->living_units()) units.emplace_back(npc);
        for (int i = 0; i < STEPS; ++i) {
            tree.step(eng::SceneTree::PHYSICS_DELTA);
            fast_clock.next_frame();
            for (const auto& ref : units) {
                game::Npc* npc = ref.get();
                if (!npc) {
                    auto it = died_at.find(ref.id());
                    if (it == died_at.end() || it->second < 0) continue;
                    const int64_t dead_for = tree.physics_frames() - it->second;
                    run.most_frames_dead_before_gone = std::max(run.most_frames_dead_before_gone, dead_for);
                    run.fewest_frames_dead_before_gone = std::min(run.fewest_frames_dead_before_gone, dead_for);
                    ++run.gone_while_dead;
                    it->second = -1;
                    continue;
                }
                const glm::vec3 p = npc->global_position();
                run.widest = std::max({run.widest, std::abs(p.x), std::abs(p.z)});
                run.lowest = std::min(run.lowest, p.y);
                if (npc->is_dead() && !died_at.contains(ref.id())) died_at[ref.id()] = tree.physics_frames();
            }
        }
        run.tally = arena->tally();
    }
    for (const eng::log::Line& line : log.lines())
        if (line.text.starts_with("[Arena] ")) run.lines.push_back(line.text);
    eng::clock::use_real_clock();
    return run;
}

TEST(Arena, ASeededFightHasHitsAndDeathsInsideTheWallsAndRepeatsExactly) {
    // A seed whose fight sees a geared raider fall and drop: the casters' effect objects
    // decide who falls first, and the unarmed fall with nothing to leave.
    constexpr uint64_t SEED = 1;
    const ArenaRun run = run_arena(SEED);
    EXPECT_EQ(run.tally.units, 17);
    EXPECT_GT(run.tally.chased, 0);
    EXPECT_GT(run.tally.attacked, 0);
    EXPECT_GT(run.tally.hits, 0);
    EXPECT_GT(run.tally.kited, 0) << "the casters keep their distance while they recharge";
    EXPECT_GT(run.tally.stealthed, 0) << "the sneak hides";
    EXPECT_GT(run.tally.drops, 0) << "the fallen leave something";
    EXPECT_GE(run.tally.deaths, 1) << "a death happens";
    EXPECT_GT(run.tally.clones, 0) << "the great wizard calls up its double";
    EXPECT_EQ(run.tally.alive + run.tally.deaths, run.tally.units);
    EXPECT_LT(run.widest, 30.0f) << "nobody leaves the walls";
    EXPECT_GT(run.lowest, -0.3f) << "nobody sinks through the floor";
    ASSERT_GT(run.gone_while_dead, 0);
    EXPECT_GE(run.fewest_frames_dead_before_gone, 119) << "corpses lie 2 s";
    EXPECT_LE(run.most_frames_dead_before_gone, 122);

    // A line every 600 physics frames and one on closing, in the arena's form.
    ASSERT_EQ(run.lines.size(), 3u + 1u);
    const std::regex form(
        R"(\[Arena\] t=\d+s units=\d+ alive=\d+ chased=\d+ attacked=\d+ kited=\d+ stealthed=\d+ hits=\d+ deaths=\d+ drops=\d+ effects=\d+ clones=\d+)");
    for (const std::string& line : run.lines) EXPECT_TRUE(std::regex_match(line, form)) << line;
    EXPECT_TRUE(run.lines[0].starts_with("[Arena] t=10s units=17 ")) << run.lines[0];

    const ArenaRun again = run_arena(SEED);
    EXPECT_EQ(again.lines, run.lines) << "one seed, one fight";
}

}  // namespace
