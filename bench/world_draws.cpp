// The world scenes as the player sees them: draw calls, triangles and milliseconds per
// frame (the tree's step, the 3D pass and the UI into a 1280 × 720 offscreen target, with
// glFinish-like read-back so the GL driver's threads are inside the time, in the windowed
// loop's order) for every scene
// the player spends the game in, seen from the camera at spawn (view:0) and from the
// busiest of nine spots across the scene (view:1: the hero stands there and the camera
// follows), with the new game's controls guide closed. Runs with the software renderers'
// tier when the GL is Mesa's llvmpipe, as the game does. One line per scene and view; the
// budget is 150 draw calls and 150k triangles.
//
// BM_WorldScenePasses takes the camp's frame apart: the CPU of every thread (the software
// renderer's own) and the wall time of each pass, the GL waited for as each one ends.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_user_dir.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/scene/node3d.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/settings/settings.h"
#include "game/world/forest_camp.h"

namespace {

constexpr glm::ivec2 SIZE{1280, 720};
constexpr int SETTLE_FRAMES = 90;  ///< the hero lands and the camera has caught up by then

struct SceneCase {
    const char* label;
    const char* path;
    const char* cell;  ///< the deep forest's cell, or null
};

const SceneCase SCENES[] = {
    {"ForestCamp", "scenes/ForestCamp", nullptr},   {"ForestDeep/NW", "scenes/ForestDeep", "NW"},
    {"ForestDeep/N", "scenes/ForestDeep", "N"},     {"ForestDeep/NE", "scenes/ForestDeep", "NE"},
    {"ForestDeep/W", "scenes/ForestDeep", "W"},     {"ForestDeep/C", "scenes/ForestDeep", "C"},
    {"ForestDeep/E", "scenes/ForestDeep", "E"},     {"ForestDeep/SW", "scenes/ForestDeep", "SW"},
    {"ForestDeep/S", "scenes/ForestDeep", "S"},     {"ForestDeep/SE", "scenes/ForestDeep", "SE"},
    {"ForestEdge", "scenes/ForestEdge", nullptr},   {"GreenCity", "scenes/GreenCity", nullptr},
    {"DungeonFloor", "scenes/DungeonFloor", nullptr}, {"Cave01", "scenes/Cave01", nullptr},
    {"JunglePractice", "scenes/JunglePractice", nullptr},
};

/// One frame in the windowed loop's order. On a software renderer (`overlap`) the loop steps
/// the next frame, gathers and sorts its view and builds its UI list while the driver's
/// threads still draw this one, before the swap; here the read-back stands for the swap.
struct Frame {
    eng::RenderTarget target;
    eng::TreeRenderer renderer;
    eng::ui::UiRenderer ui;
    bool overlap = false;
    bool stepped = false;
    void step(eng::SceneTree& tree) {
        eng::ui::GuiService::of(tree).set_viewport_size(glm::vec2(SIZE));
        tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    /// The main thread's CPU and wall ms from the frame's start to its last GL call (what the
    /// driver waits for), its CPU ms in the driver's time (the next frame's step, gather and
    /// UI list), and the wall ms it then waits for the frame; summed over `frames`.
    double serial_ms = 0.0, serial_wall_ms = 0.0, ahead_ms = 0.0, wait_ms = 0.0;
    int frames = 0;
    void draw(eng::SceneTree& tree) {
        const double start = thread_cpu_ms();
        const auto began = std::chrono::steady_clock::now();
        if (!stepped) step(tree);
        stepped = false;
        renderer.draw(tree, target.framebuffer(), SIZE);
        ui.draw(tree, target.framebuffer(), SIZE);
        const double submitted = thread_cpu_ms();
        serial_wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        if (overlap) {
            glFlush();
            step(tree);
            renderer.gather(tree, SIZE, target.framebuffer());
            ui.build(tree, SIZE);
            stepped = true;
        }
        const double ahead = thread_cpu_ms();
        const auto wait = std::chrono::steady_clock::now();
        eng::read_pixels(target.framebuffer(), {1, 1});  // waits for the frame to finish
        wait_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wait).count();
        serial_ms += submitted - start;
        ahead_ms += ahead - submitted;
        ++frames;
    }
    void reset_phases() { serial_ms = serial_wall_ms = ahead_ms = wait_ms = 0.0, frames = 0; }
    static double thread_cpu_ms() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
    }
};

/// CPU ms of every thread of the process, the GL driver's included.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

eng::Node3D* hero(eng::SceneTree& tree) { return dynamic_cast<eng::Node3D*>(tree.get_first_node_in_group("player")); }

/// Puts the hero at `at` (keeping its height) and lets the camera follow.
void stand_at(eng::SceneTree& tree, Frame& f, glm::vec3 at) {
    if (eng::Node3D* h = hero(tree)) h->set_global_position({at.x, h->global_position().y + 0.5f, at.z});
    for (int i = 0; i < 40; ++i) f.draw(tree);
}

/// Opens the scene, lets it settle with the controls guide closed and, for view 1, puts the
/// hero at the busiest of nine spots. False (the benchmark skipped) when it cannot.
bool open_and_settle(benchmark::State& state, eng::SceneTree& tree, Frame& f, const SceneCase& scene) {
    eng::RenderContext* ctx = eng::shared_test_context();
    if (!ctx) {
        state.SkipWithError(("no GL context: " + eng::shared_context_error()).c_str());
        return false;
    }
    f.target.resize(SIZE);
    f.overlap = ctx->draws_on_cpu();
    // The run's first camp offers the hunter's naming quest in a dialog over the world; every
    // later one finds it taken. Each case sees the camp as the later ones do.
    if (game::quest_system::state_of(game::ForestCamp::NAMING_QUEST_ID) == game::quest_system::State::NONE)
        game::quest_system::accept(game::ForestCamp::NAMING_QUEST_ID);
    if (!bench_support::open_world_scene(tree, *ctx, scene.path, SIZE, scene.cell)) {
        state.SkipWithError("the scene did not open");
        return false;
    }
    for (int i = 0; i < SETTLE_FRAMES; ++i) {
        f.draw(tree);
        // A new game opens the controls guide over the whole view; the player closes it first.
        if (auto* player = dynamic_cast<game::Player*>(hero(tree)); player && player->operation_guide_open())
            player->close_operation_guide();
    }
    if (state.range(0) == 1) {
        // The busiest of nine spots on a grid over the middle of the scene.
        const eng::Node3D* h = hero(tree);
        const glm::vec3 start = h ? h->global_position() : glm::vec3(0.0f);
        glm::vec3 best = start;
        int most = -1;
        for (int gx = -1; gx <= 1; ++gx)
            for (int gz = -1; gz <= 1; ++gz) {
                glm::vec3 at(float(gx) * 30.0f, 0.0f, float(gz) * 30.0f);
                stand_at(tree, f, at);
                const int calls = tree.service<eng::RenderService>().last_frame.draw_calls;
                if (calls > most) most = calls, best = at;
            }
        stand_at(tree, f, best);
    }
    return true;
}

void BM_WorldSceneFrame(benchmark::State& state, SceneCase scene) {
    eng::log::Capture quiet;
    bench_support::BenchUserDir user("bench_world_draws_");
    eng::SceneTree tree;
    // The frame's renderers are made on the GL context: the first case of the run makes it.
    eng::shared_test_context();
    Frame f;
    if (!open_and_settle(state, tree, f, scene)) return;
    f.reset_phases();
    // Over the timed frames: the share whose sun shadow came from its kept copy, and the
    // shadow pass's mean calls and triangles (the kept ones are few, the others all).
    double frames = 0.0, kept = 0.0, shadow_calls = 0.0, shadow_triangles = 0.0;
    for (auto _ : state) {
        f.draw(tree);
        const eng::RenderCounters& c = tree.service<eng::RenderService>().last_frame;
        frames += 1.0;
        kept += c.kept_shadow_tiles > 0;
        shadow_calls += c.shadow_draw_calls;
        shadow_triangles += double(c.shadow_primitives);
    }
    if (frames > 0.0) {
        state.counters["shadow_kept_share"] = kept / frames;
        state.counters["shadow_calls_mean"] = shadow_calls / frames;
        state.counters["shadow_triangles_mean"] = shadow_triangles / frames;
    }
    state.counters["main_serial_ms"] = f.serial_ms / std::max(f.frames, 1);
    state.counters["main_serial_wall_ms"] = f.serial_wall_ms / std::max(f.frames, 1);
    state.counters["main_ahead_ms"] = f.ahead_ms / std::max(f.frames, 1);
    state.counters["wait_ms"] = f.wait_ms / std::max(f.frames, 1);
    const eng::RenderCounters& c = tree.service<eng::RenderService>().last_frame;
    state.counters["draw_calls"] = c.draw_calls;
    state.counters["triangles"] = double(c.primitives);
    state.counters["objects"] = c.objects;
    state.counters["shadow_draw_calls"] = c.shadow_draw_calls;
    state.counters["shadow_triangles"] = double(c.shadow_primitives);
    game::settings::reset();
}

/// Where the frame's time goes, pass by pass: the GL is waited for (glFinish) as each pass
/// ends, so that the driver's threads' CPU and the wall time of each pass are its own. The
/// frame is drawn serially here (no step ahead of the swap), so the passes add up to more
/// wall time than the pipelined frame takes. With WORLD_DRAWS_PICTURE set to a folder, the
/// settled frame is written there as a PNG named after the scene and view.
void BM_WorldScenePasses(benchmark::State& state, SceneCase scene) {
    eng::log::Capture quiet;
    bench_support::BenchUserDir user("bench_world_draws_");
    eng::SceneTree tree;
    // The frame's renderers are made on the GL context: the first case of the run makes it.
    eng::shared_test_context();
    Frame f;
    if (!open_and_settle(state, tree, f, scene)) return;
    // The settled frame, the same in every run whatever the timing.
    if (const char* folder = std::getenv("WORLD_DRAWS_PICTURE")) {
        std::string name = std::string(scene.label) + "-view" + std::to_string(state.range(0)) + ".png";
        std::replace(name.begin(), name.end(), '/', '-');
        eng::write_png(std::string(folder) + "/" + name, eng::read_pixels(f.target.framebuffer(), SIZE), SIZE);
    }
    f.overlap = false;
    enum Slot { STEP, SORT, SHADOW, OPAQUE, BLENDED, GLOW, COMPOSITE, UI, SLOTS };
    static const char* const NAMES[SLOTS] = {"step", "sort", "shadow", "opaque", "blended", "glow", "composite", "ui"};
    std::array<double, SLOTS> cpu{}, wall{};
    double cpu_at = 0.0;
    std::chrono::steady_clock::time_point wall_at;
    const auto mark = [&](int slot) {
        glFinish();
        const double now_cpu = process_cpu_ms();
        const auto now = std::chrono::steady_clock::now();
        if (slot >= 0) {
            cpu[size_t(slot)] += now_cpu - cpu_at;
            wall[size_t(slot)] += std::chrono::duration<double, std::milli>(now - wall_at).count();
        }
        cpu_at = now_cpu, wall_at = now;
    };
    eng::Renderer& renderer = f.renderer.renderer();
    renderer.set_pass_hook([&](eng::RenderPass pass) { mark(SORT + int(pass)); });
    int frames = 0;
    for (auto _ : state) {
        mark(-1);
        f.step(tree);
        mark(STEP);
        f.renderer.draw(tree, f.target.framebuffer(), SIZE);
        mark(-1);  // what the tree's drawer does after the render
        f.ui.draw(tree, f.target.framebuffer(), SIZE);
        mark(UI);
        ++frames;
    }
    renderer.set_pass_hook({});
    for (int k = 0; k < SLOTS; ++k) {
        state.counters[std::string(NAMES[k]) + "_cpu_ms"] = cpu[size_t(k)] / std::max(frames, 1);
        state.counters[std::string(NAMES[k]) + "_wall_ms"] = wall[size_t(k)] / std::max(frames, 1);
    }
    game::settings::reset();
}

// A fixed count of timed frames: the library calls a benchmark once for it, where a minimum
// time had it call again and again while it chose a count, opening and settling the scene
// (and searching nine spots for view 1) at every call, ten times longer than the timing.
// Sixty frames are a second of play and more than a second's minimum gave a loaded machine.
constexpr int FRAME_ITERATIONS = 60;
constexpr int PASS_ITERATIONS = 30;

const bool registered = [] {
    for (const SceneCase& s : SCENES)
        benchmark::RegisterBenchmark((std::string("BM_WorldSceneFrame/") + s.label).c_str(), BM_WorldSceneFrame, s)
            ->ArgName("view")
            ->DenseRange(0, 1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime()
            ->Iterations(FRAME_ITERATIONS);
    benchmark::RegisterBenchmark("BM_WorldScenePasses/ForestCamp", BM_WorldScenePasses, SCENES[0])
        ->ArgName("view")
        ->DenseRange(0, 1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Iterations(PASS_ITERATIONS);
    return true;
}();

}  // namespace
