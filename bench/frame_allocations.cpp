// Heap allocations of a steady frame: 森林营地 with the hero and 20 green blobs fighting it
// (automatic combat with the basic attack and three skills, nobody dies), drawn at
// 1280 × 720 offscreen with its UI. Every `operator new` of the process is counted over 600
// frames after the first second, split by phase: the tree's step (AI, physics, combat, UI
// layout), the 3D draw and the UI draw. The aim is 0 in each phase.
//
// A second case turns the camera a full circle around the hero standing in the camp (no
// fight), so props cross the view's edge and merged cells are rebuilt for what shows:
// allocations and milliseconds per frame (step, 3D and UI, the GL's threads waited for)
// while turning.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bench_user_dir.h"
#include "hero_world.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/settings/camera_placement.h"
#include "game/settings/settings.h"

namespace {
std::atomic<int64_t> g_news{0};
}  // namespace

// Every allocation of the program passes here; the counting costs one atomic add.
void* operator new(std::size_t n) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = std::size_t(a);
    if (void* p = std::aligned_alloc(align, (n + align - 1) / align * align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr glm::ivec2 SIZE{1280, 720};
constexpr int MONSTERS = 20;
constexpr int MEASURED_FRAMES = 600;

/// Opens the camp in `tree`; false (the bench skipped) when it cannot.
bool open_camp(benchmark::State& state, eng::SceneTree& tree) {
    eng::RenderContext* ctx = eng::shared_test_context();
    if (!ctx) {
        state.SkipWithError(("no GL context: " + eng::shared_context_error()).c_str());
        return false;
    }
    if (!bench_support::open_world_scene(tree, *ctx, "scenes/ForestCamp", SIZE)) {
        state.SkipWithError("the camp did not open");
        return false;
    }
    return true;
}

/// Steps and draws frames, counting what each phase allocates in the frames asked to count.
struct CountedFrames {
    eng::RenderTarget target;
    eng::TreeRenderer renderer;
    eng::ui::UiRenderer ui;
    int64_t in_step = 0, in_draw = 0, in_ui = 0;
    CountedFrames() { target.resize(SIZE); }
    void run(eng::SceneTree& tree, bool count) {
        eng::ui::GuiService::of(tree).set_viewport_size(glm::vec2(SIZE));
        int64_t a = g_news.load();
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        int64_t b = g_news.load();
        renderer.draw(tree, target.framebuffer(), SIZE);
        int64_t c = g_news.load();
        ui.draw(tree, target.framebuffer(), SIZE);
        int64_t d = g_news.load();
        if (count) {
            in_step += b - a, in_draw += c - b, in_ui += d - c;
            const eng::RenderCounters& drawn = tree.service<eng::RenderService>().last_frame;
            kept_shadows += drawn.kept_shadow_tiles > 0;
            shadow_calls += drawn.shadow_draw_calls;
            shadow_triangles += drawn.shadow_primitives;
        }
    }
    void restart() { in_step = in_draw = in_ui = kept_shadows = shadow_calls = shadow_triangles = 0; }
    /// Frames whose sun shadow came from its kept copy; the shadow pass's calls and triangles.
    int64_t kept_shadows = 0, shadow_calls = 0, shadow_triangles = 0;
    void report(benchmark::State& state, eng::SceneTree& tree, int frames) const {
        state.counters["allocs_per_frame"] = double(in_step + in_draw + in_ui) / frames;
        state.counters["step_allocs_per_frame"] = double(in_step) / frames;
        state.counters["draw3d_allocs_per_frame"] = double(in_draw) / frames;
        state.counters["ui_allocs_per_frame"] = double(in_ui) / frames;
        state.counters["draw_calls"] = tree.service<eng::RenderService>().last_frame.draw_calls;
        state.counters["shadow_kept_share"] = double(kept_shadows) / frames;
        state.counters["shadow_calls_mean"] = double(shadow_calls) / frames;
        state.counters["shadow_triangles_mean"] = double(shadow_triangles) / frames;
    }
};

void BM_SteadyFrameAllocations(benchmark::State& state) {
    eng::log::Capture quiet;
    bench_support::BenchUserDir user("bench_frame_allocations_");
    eng::SceneTree tree;
    if (!open_camp(state, tree)) return;
    tree.step(eng::SceneTree::PHYSICS_DELTA);
    auto* hero = dynamic_cast<game::Player*>(tree.get_first_node_in_group("player"));
    if (!hero) {
        state.SkipWithError("no hero in the camp");
        return;
    }
    std::vector<eng::NodeRef<game::Npc>> crowd;
    const glm::vec3 centre = hero->global_position();
    for (int i = 0; i < MONSTERS; ++i) {
        std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for("green_blob"));
        std::unique_ptr<game::Npc> npc(dynamic_cast<game::Npc*>(made.release()));
        if (!npc) break;
        npc->apply_type_config("green_blob");
        npc->patrol_enabled = false;
        npc->is_aggressive = true;
        game::Npc* placed = tree.current_scene()->add_child(std::move(npc));
        const double angle = 6.2831853 * i / MONSTERS;
        const glm::vec3 at = centre + glm::vec3(5.0f * float(std::cos(angle)), 0.5f, 5.0f * float(std::sin(angle)));
        placed->set_global_position(at);
        placed->set_patrol_home(at);
        placed->_add_threat(hero, 1.0, false);
        crowd.emplace_back(placed);
    }
    hero->max_hp = 1e12;
    hero_bench::fight_automatically(*hero);
    auto heal = [&] {
        hero->set_hp(1e12);
        for (const auto& ref : crowd)
            if (game::Npc* npc = ref.get()) npc->set_hp(1e12);
    };

    CountedFrames frames;
    heal();
    for (int i = 0; i < 60; ++i) frames.run(tree, false);  // the first second: lists grow to their size
    for (auto _ : state) {
        frames.restart();
        for (int i = 0; i < MEASURED_FRAMES; ++i) {
            if (i % 120 == 0) {
                state.PauseTiming();
                heal();
                state.ResumeTiming();
            }
            frames.run(tree, true);
        }
    }
    int fighting = 0;
    for (const auto& ref : crowd) fighting += ref.get() != nullptr;
    state.counters["monsters"] = fighting;
    frames.report(state, tree, MEASURED_FRAMES);
    game::settings::reset();
}
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int TURN_FRAMES = 360;  ///< one full circle, 6 s at 60 frames a second

void BM_TurningCameraFrames(benchmark::State& state) {
    eng::log::Capture quiet;
    bench_support::BenchUserDir user("bench_turning_camera_");
    eng::SceneTree tree;
    if (!open_camp(state, tree)) return;
    game::settings::set_camera_mode(game::settings::CAMERA_FIXED);
    CountedFrames frames;
    game::Player* hero = nullptr;
    double drag = 0.0;  ///< pixels of drag a frame
    auto frame = [&](bool count) {
        if (hero) hero->camera_drag_dx += drag;
        frames.run(tree, count);
        eng::read_pixels(frames.target.framebuffer(), {1, 1});  // waits for the frame to finish
    };
    for (int i = 0; i < 90; ++i) {
        frame(false);
        hero = dynamic_cast<game::Player*>(tree.get_first_node_in_group("player"));
        if (hero && hero->operation_guide_open()) hero->close_operation_guide();
    }
    if (!hero) {
        state.SkipWithError("no hero in the camp");
        return;
    }
    // A first circle, so every view of it has been seen once.
    drag = 6.2831853 / TURN_FRAMES / game::settings::CAMERA_DRAG_SENS;
    for (int i = 0; i < TURN_FRAMES; ++i) frame(false);
    double seconds = 0.0;
    for (auto _ : state) {
        frames.restart();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < TURN_FRAMES; ++i) frame(true);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_frame"] = 1000.0 * seconds / TURN_FRAMES;
    frames.report(state, tree, TURN_FRAMES);
    game::settings::reset();
}
BENCHMARK(BM_TurningCameraFrames)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
