// Whole frames in a 1280 × 720 window, as the windowed loop draws them: the tree's
// step, the 3D pass, the UI, the swap (on a software renderer the next frame's step
// comes before it), and glFinish so the GL driver's own threads (Mesa's software
// renderer on the build machines) are inside the measured time.
// "Time" is wall time per frame, "CPU" the process's CPU time per frame, every
// thread counted: the figure a battery pays; main_cpu_ms is the main thread's part of it.
// On a software renderer the rest is the driver's threads rasterising. Runs unpaced: the
// loop's frame cap would measure the sleep.
//
// The render demo runs with the software renderers' tier (/1: as the game runs on
// llvmpipe) and without it (/0: the player chose "高清"); on a GPU both are the same.
// It runs on desktop OpenGL 3.3 core (es:0) and on OpenGL ES 3.0 (es:1, what a phone
// gives), so the two paths can be set side by side on one machine.
//
// Needs a display (Xvfb is enough): xvfb-run -a build/release/bench/bench_frames

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <time.h>

#include <algorithm>
#include <filesystem>

#include "bench_user_dir.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/ui/cpu_painter.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"
#include "game/game_setup.h"
#include "game/settings/settings.h"
#include "game/startup/legal_consent.h"
#include "game/startup/main_menu.h"

namespace {

constexpr glm::ivec2 SIZE{1280, 720};
/// Frames stepped before measuring: the splash and the store gate are behind the menu by then.
constexpr int SETTLE_FRAMES = 180;

using bench_support::BenchUserDir;

/// One window with its context and the two renderers, as the windowed loop has them.
struct Window {
    explicit Window(eng::GlApi api = eng::GlApi::Desktop) {
        eng::WindowOptions wo;
        wo.title = "bench";
        wo.width = SIZE.x;
        wo.height = SIZE.y;
        wo.visible = false;
        wo.resizable = false;
        wo.vsync = false;
        wo.api = api;
        ctx = eng::RenderContext::create(wo, &error);
        if (ctx) {
            renderer = std::make_unique<eng::TreeRenderer>();
            ui = std::make_unique<eng::ui::UiRenderer>();
        }
    }
    bool ok() const { return ctx && renderer->ok(); }

    /// Tells the tree its renderer, as the windowed loop does once its window is open.
    void attach(eng::SceneTree& tree) { tree.service<eng::RenderService>().set_renderer_name(ctx->renderer_name()); }

    void step(eng::SceneTree& tree) {
        eng::ui::GuiService::of(tree).set_viewport_size(glm::vec2(ctx->drawable_size()));
        tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    /// On a software renderer the loop steps and gathers the next frame before the swap,
    /// while the driver's threads still draw this one (the loop is unpaced here).
    void frame(eng::SceneTree& tree) {
        if (!stepped) step(tree);
        stepped = false;
        glm::ivec2 size = ctx->drawable_size();
        renderer->draw(tree, 0, size);
        ui->draw(tree, 0, size);
        if (ctx->draws_on_cpu()) {
            glFlush();
            step(tree);
            renderer->gather(tree, ctx->drawable_size());
            ui->build(tree, ctx->drawable_size());
            stepped = true;
        }
        ctx->swap();
        glFinish();
    }

    std::string error;
    std::unique_ptr<eng::RenderContext> ctx;
    std::unique_ptr<eng::TreeRenderer> renderer;
    std::unique_ptr<eng::ui::UiRenderer> ui;
    bool stepped = false;  ///< the tree is stepped for the next frame
};

/// CPU ms of the calling thread alone.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

/// "CPU" counts every thread; main_cpu_ms is the main thread's share of it (the game's own
/// work and what the GL driver does on its caller's thread), the rest the driver's threads'.
void run_frames(benchmark::State& state, eng::SceneTree& tree, Window& window) {
    for (int i = 0; i < SETTLE_FRAMES; ++i) window.frame(tree);
    const double main_from = thread_cpu_ms();
    int frames = 0;
    for (auto _ : state) window.frame(tree), ++frames;
    state.counters["main_cpu_ms"] = (thread_cpu_ms() - main_from) / std::max(frames, 1);
    const eng::RenderCounters& last = tree.service<eng::RenderService>().last_frame;
    state.counters["draw_calls_3d"] = last.draw_calls;
    state.counters["objects_3d"] = last.objects;
}

void BM_MainMenuFrame(benchmark::State& state) {
    eng::log::Capture quiet;
    BenchUserDir user("bench_frames_");
    eng::random::seed(1);
    Window window;
    if (!window.ok()) {
        state.SkipWithError(("no window: " + window.error).c_str());
        return;
    }
    eng::SceneTree tree;
    game::game_setup::install(tree);
    window.attach(tree);
    game::open_main_menu(tree);
    run_frames(state, tree, window);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(300);

// The menu's first screen painted on the CPU, as a software renderer's window shows it before
// the GL frame is ready: the paint alone (the list is the one the GL frame draws after it).
void BM_PaintFirstMenuFrame(benchmark::State& state) {
    eng::log::Capture quiet;
    BenchUserDir user("bench_frames_");
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::open_main_menu(tree);
    eng::ui::GuiService::of(tree).set_viewport_size(glm::vec2(SIZE));
    tree.step(1.0 / 60.0);
    eng::ui::DrawList list;
    eng::ui::GuiService::of(tree).build_draw_list(list);
    eng::ui::PaintedFrame frame;
    for (auto _ : state) {
        if (!eng::ui::paint_draw_list(list, SIZE, glm::vec4(0, 0, 0, 1), eng::ui::PixelOrder::Bgra, frame)) {
            state.SkipWithError("the first screen cannot be painted");
            return;
        }
        benchmark::DoNotOptimize(frame.pixels.get());
    }
    state.counters["painted_pixels"] = double(frame.x1 - frame.x0) * double(frame.y1 - frame.y0);
    state.counters["triangles"] = double(list.triangle_count());
}
BENCHMARK(BM_PaintFirstMenuFrame)->Unit(benchmark::kMillisecond);

void BM_RenderDemoFrame(benchmark::State& state) {
    const bool tier = state.range(0) != 0;
    const eng::GlApi api = state.range(1) != 0 ? eng::GlApi::Es : eng::GlApi::Desktop;
    eng::log::Capture quiet;
    BenchUserDir user("bench_frames_");
    game::settings::reset();
    game::settings::set_quality(tier ? game::settings::DEFAULT_QUALITY : game::settings::QUALITY_HIGH);
    eng::random::seed(1);
    Window window(api);
    if (!window.ok()) {
        state.SkipWithError(("no window: " + window.error).c_str());
        return;
    }
    eng::SceneTree tree;
    game::game_setup::install(tree);
    window.attach(tree);
    if (!tree.change_scene_to_file("scenes/RenderDemo")) {
        state.SkipWithError("the render demo did not open");
        return;
    }
    run_frames(state, tree, window);
    state.counters["render_scale"] = std::min(tree.service<eng::RenderService>().root_view.render_scale,
                                              tree.service<eng::RenderService>().limits.max_render_scale);
    game::settings::reset();
}
// A fixed count of frames, so the window and the demo are set up once (a minimum time had
// the library set them up again at every call while it chose a count).
BENCHMARK(BM_RenderDemoFrame)
    ->ArgNames({"tier", "es"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(60);

}  // namespace
