// Drawing 2,000 decor rocks one mesh node each against one batched holder, on
// whatever GL the machine offers (Mesa's software renderer on the build machines).

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/light3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "game/world/static_batch.h"

namespace {

constexpr int DECOR = 2000;
constexpr glm::ivec2 SIZE{640, 360};

/// A scene of 2,000 placed rock models on a 45 × 45 grid, seen from above.
std::unique_ptr<eng::Node3D> decor_scene() {
    auto root = std::make_unique<eng::Node3D>("Scene");
    auto* sun = root->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-0.9f, 0.4f, 0});
    auto* cam = root->make_child<eng::Camera3D>();
    cam->set_position({0, 40, 45});
    cam->look_at({0, 0, 0});
    for (int i = 0; i < DECOR; ++i) {
        auto rock = eng::instantiate_model_file("kenney_mini-forest/Models/GLB format/rock-a.glb");
        rock->set_position({float(i % 45) * 2.0f - 45.0f, 0.0f, float(i / 45) * 2.0f - 45.0f});
        rock->set_rotation({0, float(i) * 0.7f, 0});
        rock->owner_scene = root->id();
        root->add_child(std::move(rock));
    }
    return root;
}

void draw_frames(benchmark::State& state, bool batched) {
    eng::RenderContext* ctx = eng::shared_test_context();
    if (!ctx) {
        state.SkipWithError(("no GL context: " + eng::shared_context_error()).c_str());
        return;
    }
    eng::SceneTree tree;
    eng::Node* scene = tree.root()->add_child(decor_scene());
    if (batched) {
        game::static_batch::batch(scene);
        tree.step(0.0);  // the merged nodes go at the end of the frame
    }
    eng::RenderTarget target;
    target.resize(SIZE);
    eng::TreeRenderer renderer;
    for (auto _ : state) {
        renderer.draw(tree, target.framebuffer(), SIZE);
        eng::read_pixels(target.framebuffer(), {1, 1});  // wait for the frame to finish
    }
    const eng::RenderCounters& c = tree.service<eng::RenderService>().last_frame;
    state.counters["draw_calls"] = c.draw_calls;
    state.counters["objects"] = c.objects;
    state.counters["triangles"] = double(c.primitives);
    game::static_batch::reset();
}

void BM_DecorUnbatched(benchmark::State& state) { draw_frames(state, false); }
void BM_DecorBatched(benchmark::State& state) { draw_frames(state, true); }

// Two seconds of the wall clock each: half a frame's time is the driver's threads, and two
// seconds of the main thread's CPU took twice as long.
BENCHMARK(BM_DecorUnbatched)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_DecorBatched)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace
