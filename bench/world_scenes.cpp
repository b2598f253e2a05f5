// The outdoor scenes: what opening the green outskirts and running its first second
// costs; a change from the camp to the forest edge behind the teleport's overlay, with
// the target read and parsed on the loader's thread (frames until the change, and the
// longest frame of the main thread meanwhile); and the refill ticks of a scene whose
// buckets are full.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"
#include "game/base/game_state.h"
#include "game/game_setup.h"
#include "game/world/forest_camp.h"
#include "game/world/teleport_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void BM_OpenGreenOutskirtsAndRun60Frames(benchmark::State& state) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    for (auto _ : state) {
        if (!tree.change_scene_to_file("scenes/GreenOutskirts")) {
            state.SkipWithError("the outskirts did not open");
            return;
        }
        for (int i = 0; i < 60; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
}
BENCHMARK(BM_OpenGreenOutskirtsAndRun60Frames)->Unit(benchmark::kMillisecond);

void BM_ThreadedChangeCampToForestEdge(benchmark::State& state) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    game::teleport_manager::set_headless_override(false);
    double frames = 0, longest = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        eng::resources().clear_cache();  // a change the loader has not seen ahead
        tree.change_scene_to_file("scenes/ForestCamp");
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        state.ResumeTiming();
        game::teleport_manager::teleport_to_file(tree, "scenes/ForestEdge");
        int n = 0;
        while (tree.current_scene_path() != "scenes/ForestEdge" && n < 100000) {
            const Clock::time_point t = Clock::now();
            tree.step(eng::SceneTree::PHYSICS_DELTA);
            longest = std::max(longest, ms_since(t));
            ++n;
        }
        frames += n;
        ++runs;
    }
    state.counters["frames_until_change"] = frames / std::max(1.0, runs);
    state.counters["longest_frame_ms"] = longest;
    game::teleport_manager::set_headless_override(std::nullopt);
}
BENCHMARK(BM_ThreadedChangeCampToForestEdge)->Unit(benchmark::kMillisecond);

void BM_RefillTicksOfAFullOutskirts(benchmark::State& state) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    tree.change_scene_to_file("scenes/GreenOutskirts");
    tree.step(eng::SceneTree::PHYSICS_DELTA);
    auto* outskirts = dynamic_cast<game::ForestCamp*>(tree.current_scene());
    if (!outskirts) {
        state.SkipWithError("the outskirts did not open");
        return;
    }
    // Full buckets: 40 animals and 4 elites standing, so a tick finds nothing to do but look.
    auto fill = [&](const game::ForestCamp::Bucket& bucket, int n) {
        bucket->clear();
        for (int i = 0; i < n; ++i) bucket->emplace_back(outskirts->make_child<eng::Node3D>("Member"));
    };
    fill(outskirts->_outskirts_pets, 40);
    fill(outskirts->_outskirts_elites, 4);
    for (auto _ : state) outskirts->_replenish_outskirts_pets();
    state.counters["members"] = double(outskirts->_outskirts_pets->size() + outskirts->_outskirts_elites->size());
}
BENCHMARK(BM_RefillTicksOfAFullOutskirts)->Unit(benchmark::kMicrosecond);

}  // namespace
