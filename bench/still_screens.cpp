// CPU time per second of wall time at the game's screens where nothing moves, run by the
// windowed loop as the game runs it (a hidden 1280 × 720 window): the health notice over its
// countdown, the consent dialog of a first start and a returning player's home screen. A
// frame that would look as the window does is not drawn, and the loop waits for input until
// the next step is due. "cpu_per_wall_s" is the process's CPU time, every thread's (the GL
// driver's too), over the wall time of the look; "drawn_share" the share of the frames
// stepped that were drawn. The goal is at most 0.15 s a second.
//
// Under SDL's offscreen driver a wait for input is a poll every millisecond; a window on a
// display waits on its connection. Run it under Xvfb for the game's figure:
// xvfb-run -a build/release/bench/bench_still_screens

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <filesystem>

#include "bench_user_dir.h"
#include "engine/app/app_loop.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/game_setup.h"
#include "game/startup/legal_consent.h"
#include "game/startup/main_menu.h"

namespace {

double process_cpu_seconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + 1e-6 * double(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

struct Look {
    const char* screen;
    bool consent_given;
    int from_step, to_step;  ///< the frames looked at, at 60 a second
};

// The notice stands 3 s (180 frames) before the consent dialog or the home screen; each of
// those is looked at for 5 s from a second and a half after it shows.
constexpr Look LOOKS[] = {
    {"health notice", true, 20, 170},
    {"consent dialog", false, 270, 570},
    {"home screen", true, 270, 570},
};

void BM_StillScreen(benchmark::State& state) {
    const Look& look = LOOKS[state.range(0)];
    state.SetLabel(look.screen);
    eng::log::Capture quiet;
    bench_support::BenchUserDir user("bench_still_screens_");
    if (!look.consent_given) std::filesystem::remove(eng::paths::resolve(game::legal_consent::CONSENT_PATH));
    eng::random::seed(1);
    double cpu = 0, wall = 0;
    int drawn = 0, stepped = 0;
    for (auto _ : state) {
        eng::SceneTree tree;
        game::game_setup::install(tree);
        game::open_main_menu(tree);
        eng::AppLoopOptions options;
        options.hidden = true;
        options.frames = look.to_step;
        int step = 0;
        double cpu_from = 0;
        auto wall_from = std::chrono::steady_clock::now();
        options.after_each_frame = [&](bool was_drawn) {
            ++step;
            if (step == look.from_step) {
                cpu_from = process_cpu_seconds();
                wall_from = std::chrono::steady_clock::now();
            } else if (step > look.from_step) {
                drawn += was_drawn;
                ++stepped;
                if (step == look.to_step) {
                    cpu += process_cpu_seconds() - cpu_from;
                    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_from).count();
                }
            }
        };
        if (eng::run_app_loop(tree, options) == 2) {
            state.SkipWithError("no window or GL context could be made");
            return;
        }
    }
    state.counters["cpu_per_wall_s"] = wall > 0 ? cpu / wall : 0;
    state.counters["drawn_share"] = stepped > 0 ? double(drawn) / stepped : 0;
}
BENCHMARK(BM_StillScreen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
