// The world-boss scheduler's costs: the board text a notice board asks for (every region
// and the demon lord present), and a standing-place search on a real outdoor scene.

#include <benchmark/benchmark.h>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"
#include "game/base/combat_unit.h"
#include "game/game_setup.h"
#include "game/world_events/demon_lord.h"
#include "game/world_events/world_boss.h"

namespace {

// Both benchmarks freeze the clock at this one instant and pass the same value to force_spawn(),
// so results do not depend on the day of the run. The first spawns everything once and times only
// the text; the second spawns anew each round and times the search with it. The tree owns the
// scheduler nodes, and the raw pointers are valid only while it lives.
constexpr double T = 1'800'000'000.0;

class Player : public eng::Node3D, public game::CombatUnit {
public:
    Player() : eng::Node3D("Player") { add_to_group("player"); }
    int64_t unit_level() const override { return 30; }
    double take_damage(double, eng::Node*, bool, std::string_view) override { return 0.0; }
};

void BM_BoardTextEveryRegionAndTheLord(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::paths::set_user_dir(eng::paths::make_temp_dir("bench_boss_"));
    eng::clock::set_fake_unix_time(T);
    eng::SceneTree tree;
    auto* boss = tree.add_shared_node(std::make_unique<game::WorldBoss>());
    auto* lord = tree.add_shared_node(std::make_unique<game::DemonLord>());
    // Each region is placed in the first scene of its list, so that list must not be empty.
    for (const game::WorldBoss::Region& r : game::WorldBoss::SPAWN_REGIONS)
        boss->force_spawn(r.id, "green_blob_worldboss", r.scenes[0], T, 30);
    lord->force_spawn("green_blob_demonlord", "scenes/GreenEmpty", T, 30);
    for (auto _ : state) benchmark::DoNotOptimize(boss->board_text());
    // The fake time is global and would otherwise carry over into benchmarks run later in the
    // process.
    eng::clock::use_real_clock();
}
BENCHMARK(BM_BoardTextEveryRegionAndTheLord);

// Each round forgets the remembered place, so the whole search runs again.
void BM_StandingPlaceSearchInForestEdge(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::paths::set_user_dir(eng::paths::make_temp_dir("bench_boss_"));
    eng::clock::set_fake_unix_time(T);
    eng::SceneTree tree;
    game::game_setup::install_scene_files(tree);
    auto* boss = tree.add_shared_node(std::make_unique<game::WorldBoss>());
    tree.change_scene_to_file("scenes/ForestEdge");
    tree.step(1.0 / 60);
    tree.current_scene()->add_child(std::make_unique<Player>());
    for (auto _ : state) {
        // The path must match the scene opened above, where the player stands.
        boss->force_spawn("green", "green_blob_worldboss", "scenes/ForestEdge", T, 30);
        boss->spawn_now_if_here();
        benchmark::DoNotOptimize(boss->spawn_pos("green"));
        state.PauseTiming();
        // The tree advances one frame between rounds, with the timer paused so that only the spawn
        // and search are measured.
        tree.step(1.0 / 60);
        state.ResumeTiming();
    }
    eng::clock::use_real_clock();
}
BENCHMARK(BM_StandingPlaceSearchInForestEdge);

}  // namespace
