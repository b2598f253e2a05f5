// The placer's costs in a full town: spawning 300 buildings as a scene with that many
// records is set up, and one frame of a placing preview whose ghost must check its
// ground and overlaps among those 300.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/town/build_state.h"
#include "game/town_bodies/build_placer.h"

namespace {

using game::BuildPlacer;
using game::BuildState;

constexpr const char* CITY = "scenes/GreenCity.json";

struct Town {
    eng::SceneTree tree;
    BuildState* town = nullptr;
    BuildPlacer* placer = nullptr;

    Town() {
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        eng::clock::set_fake_ticks_msec(100000);
        town = tree.add_shared_node(std::make_unique<BuildState>());
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("World"));
        tree.step(0.0);
        auto* ground = tree.current_scene()->make_child<eng::StaticBody3D>("Ground");
        ground->set_position({0.0f, -0.5f, 0.0f});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({400.0f, 1.0f, 400.0f}));
        auto p = std::make_unique<BuildPlacer>();
        p->scene_path = CITY;
        p->build_rect = {-150, -150, 300, 300};
        placer = tree.current_scene()->add_child(std::move(p));
    }
    // 300 small houses on a 20 × 15 grid, 6 m apart.
    void spawn_300() {
        for (int i = 0; i < 300; ++i) {
            const glm::vec3 at{float(i % 20) * 6.0f - 57.0f, 0.0f, float(i / 20) * 6.0f - 42.0f};
            placer->_spawn_real("house_small", at, 0.0, eng::text(town->add_placed("house_small", CITY, at, 0.0), "uid"));
        }
    }
};

void BM_Spawn300Buildings(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Town>();
        state.ResumeTiming();
        t->spawn_300();
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Spawn300Buildings)->Unit(benchmark::kMillisecond);

void BM_GhostStepAmong300(benchmark::State& state) {
    Town t;
    t.spawn_300();
    t.town->add_to_bag("house_small", 1);
    t.placer->start_placing("house_small");
    t.placer->_last_pos = {1.0f, 0.0f, 1.0f};
    for (auto _ : state) {
        t.tree.step(eng::SceneTree::PHYSICS_DELTA);
        benchmark::DoNotOptimize(t.placer->validate({1.0f, 0.0f, 1.0f}, 0.0));
    }
}
BENCHMARK(BM_GhostStepAmong300)->Unit(benchmark::kMicrosecond);

// Six storeys of small houses; the bottom one taken back and one second of frames
// for the five above to come down onto the ground.
void BM_SettleSixStoreys(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto t = std::make_unique<Town>();
        std::string bottom;
        for (int k = 0; k < 6; ++k) {
            const glm::vec3 at{0.0f, 2.8f * float(k), 0.0f};
            const std::string uid = eng::text(t->town->add_placed("house_small", CITY, at, 0.0), "uid");
            t->placer->_spawn_real("house_small", at, 0.0, uid);
            if (k == 0) bottom = uid;
        }
        t->tree.step(eng::SceneTree::PHYSICS_DELTA);
        state.ResumeTiming();
        t->placer->_recycle_one(bottom);
        for (int f = 0; f < 60; ++f) {
            eng::clock::advance_fake(1.0 / 60.0);
            t->tree.step(eng::SceneTree::PHYSICS_DELTA);
        }
        state.PauseTiming();
        state.counters["settled"] = double(t->placer->settled_count());
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettleSixStoreys)->Unit(benchmark::kMillisecond);

}  // namespace
