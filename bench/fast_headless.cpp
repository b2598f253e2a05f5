// Frames per second of a fast headless run (`--fast`) of the render demo: the tree's
// frame with its physics step, on the fast run's clocks, with nothing drawn and no
// sleeping. "x_paced" is how many times faster than the 60 frames per second of a
// paced run that is.

#include <benchmark/benchmark.h>

#include "engine/app/headless_loop.h"
#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/game_setup.h"

namespace {

void BM_FastHeadlessRenderDemo(benchmark::State& state) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    if (!tree.change_scene_to_file("scenes/RenderDemo")) {
        state.SkipWithError("the render demo did not open");
        return;
    }
    eng::FastClock clock;
    tree.step(eng::SceneTree::PHYSICS_DELTA);  // the scene change lands in the first frame
    for (auto _ : state) {
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        clock.next_frame();
    }
    const double frames = double(state.iterations());
    state.counters["frames_per_second"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["x_paced"] = benchmark::Counter(frames / eng::SceneTree::PHYSICS_TICKS_PER_SECOND,
                                                   benchmark::Counter::kIsRate);
    eng::clock::use_real_clock();
}
BENCHMARK(BM_FastHeadlessRenderDemo)->Unit(benchmark::kMicrosecond);

}  // namespace
