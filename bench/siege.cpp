// The siege's costs inside one scheduler step: rolling the biggest wave, and the offline
// fight of a full town (20 citizens) against it (40 monsters) to the turn limit.

#include <benchmark/benchmark.h>

#include "engine/core/paths.h"
#include "game/siege/siege_roster.h"
#include "game/siege/siege_sim.h"

namespace {

void BM_RollWaveOf40(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    int64_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(game::siege_roster::roll_wave(30, 20, false, ++seed));
}
BENCHMARK(BM_RollWaveOf40);

// Neither side falls, so all 360 turns are fought with every striker scanning its targets.
void BM_Simulate20Against40For360Turns(benchmark::State& state) {
    eng::Array citizens, monsters;
    for (int i = 0; i < 20; ++i)
        citizens.push_back(eng::Dict{{"uid", "c_" + std::to_string(i)}, {"hp", 1e12}, {"max_hp", 1e12}, {"attack", 50.0 + i},
                                     {"defense", 20.0}, {"crit", 0.1}, {"is_guard", i < 5}});
    for (int i = 0; i < 40; ++i)
        monsters.push_back(eng::Dict{{"type", "green_blob"}, {"hp", 1e12}, {"max_hp", 1e12}, {"attack", 30.0 + i}, {"kill_exp_value", 10.0}});
    const eng::Dict settings{{"hall_hp", 60000.0}, {"hall_defense", 50.0}};
    for (auto _ : state) benchmark::DoNotOptimize(game::siege_sim::simulate(citizens, monsters, settings));
}
BENCHMARK(BM_Simulate20Against40For360Turns);

}  // namespace
