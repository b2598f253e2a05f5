// One frame of a live siege at its fullest: 40 wave monsters dropped around a town of 20
// citizen bodies, the battle's checks and every body's step included.

#include <benchmark/benchmark.h>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/citizens/citizen_system.h"
#include "game/game_setup.h"
#include "game/siege/siege_roster.h"
#include "game/siege/siege_state.h"
#include "game/siege/siege_system.h"
#include "game/town/build_state.h"
#include "game/world/siege_battle.h"
#include "tests/game/citizens/citizen_fixture.h"

namespace {

// The scene, the buildings, the citizens, the siege phase and the battle are all given this one
// key; a different string in one of them would split the town from its battle.
constexpr const char* CITY = "scenes/BenchCity";

// Builds the town's records first, then the citizens' bodies, then the battle, and runs it past
// its opening before timing. The timed frames carry on the same battle, with nothing restored
// between them.
void BM_BattleFrame40MonstersAnd20Citizens(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::paths::set_user_dir(eng::paths::make_temp_dir("bench_siege_"));
    eng::clock::set_fake_unix_time(1'800'000'000.0);
    eng::random::seed(3);
    eng::SceneTree tree;
    game::game_setup::install_scene_files(tree);
    auto* town = tree.add_shared_node(std::make_unique<game::BuildState>());
    game::siege_state::get_system(&tree);
    auto scene = std::make_unique<eng::Node3D>("World");
    eng::Node3D* world = scene.get();
    tree.change_scene_to_node(std::move(scene), CITY);
    tree.step(0.0);
    auto* ground = world->make_child<eng::StaticBody3D>("Ground");
    // The box is 1 m high and centred at -0.5, which puts its top at y = 0, the height the
    // buildings are placed at.
    ground->set_position({0.0f, -0.5f, 0.0f});
    ground->make_child<eng::CollisionShape3D>(eng::Shape::box({400.0f, 1.0f, 400.0f}));
    auto* player = world->add_child(std::make_unique<CitizenPlayerFake>());
    player->add_to_group("player");

    town->add_placed("lord_manor", CITY, {0, 0, 0}, 0.0);
    // Five houses stand at x = -20, -10, 0, 10 and 20. Each takes four citizens, the first of them
    // a guard, which gives 5 guards and 15 grocers.
    for (int h = 0; h < 5; ++h) {
        const std::string house = place_house(*town, CITY, {float(10 * h - 20), 0.0f, 15.0f}, 0.0, "house_large");
        for (int b = 0; b < 4; ++b) {
            eng::Dict c = town->add_citizen(eng::Dict{{"name", "城民"}, {"template", "refugee_grocer"}, {"level", 10},
                                                      {"profession", b == 0 ? "guard" : "grocer"}, {"is_guard", b == 0},
                                                      {"scene", CITY}});
            // The bed is asked for in the house just placed, and the answer is noted on the
            // citizen so that both sides name the same bed.
            const eng::Dict bed = town->occupy_bed(eng::text(c, "uid"), house);
            c.set("house_uid", eng::text(bed, "house_uid"));
            c.set("bed_index", eng::whole(bed, "bed_index"));
        }
    }
    town->reconcile_city(nullptr);
    // Comes after the loop above, because the bodies are built for citizens already on record.
    game::citizen_system::rebuild_for_scene(world, player, CITY);

    eng::Array wave;
    for (int i = 0; i < 40; ++i) wave.push_back(eng::Dict{{"type", "green_blob"}, {"level", 10}});
    game::SiegeSystem::set_phase("battle", CITY);
    // 1e12 lies far beyond the fake clock's 1.8e9, so by that clock the start is still to come.
    game::SiegeSystem::state().set("battle_start", 1e12);
    auto* battle = world->add_child(std::make_unique<game::SiegeBattle>());
    battle->start(game::siege_roster::citizen_units(town, CITY), wave, CITY, 0.0);
    // 6000 steps of 1/60 s, or 100 s of game time, pass untimed, so the cost of dropping the wave
    // stays out of the figure.
    for (int i = 0; i < 60 * 100; ++i) tree.step(1.0 / 60);  // every batch landed

    for (auto _ : state) tree.step(1.0 / 60);
    state.counters["monsters"] = double(battle->spawned_monsters().size());
    // The fake time is set for the whole process, not for this tree, so it has to be taken back
    // here.
    eng::clock::use_real_clock();
}
// The count is fixed because the battle moves on with each iteration: 600 frames are always the
// same 10 s after the warm-up, where a count chosen by the library would look at a different
// stretch on each machine.
BENCHMARK(BM_BattleFrame40MonstersAnd20Citizens)->Iterations(600);

}  // namespace
