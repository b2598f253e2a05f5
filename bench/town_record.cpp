// The town's two costs that grow with play: a production catch-up when a scene is set
// up or a town screen opens (50 citizens with 16 hours due, into a store with little
// room left), and the town's share of every save (a town of 500 buildings with their
// citizens, collected and printed as the save prints it, then read back).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "game/citizens/citizen_produce.h"
#include "game/town/build_state.h"

namespace {

using game::BuildState;

constexpr double NOW = 1'800'000'000.0;
constexpr const char* CITY = "scenes/GreenCity";

BuildState& town() { return game::build_state_ref::get_state(nullptr); }

// 50 citizens of every producing profession, 16 h behind, and a store of 25 pieces
// holding 20 in stacks of several makers.
eng::Dict production_town() {
    BuildState& t = town();
    t.reset();
    const char* professions[] = {"alchemist", "breeder", "grocer", "blacksmith", "guard"};
    for (int i = 0; i < 50; ++i)
        t.add_citizen(eng::Dict{{"profession", professions[i % 5]}, {"level", 10 + i}, {"last_produce", int64_t(NOW) - 16 * 3600}});
    t.town_store_ad_extra = BuildState::TOWN_STORE_AD_SLOTS;
    for (int i = 0; i < 20; ++i) t.store_add(i % 2 ? "potion" : "moon_shard", {}, 1, "c_" + std::to_string(i % 7 + 1));
    return t.collect_save_state();
}

void BM_CatchUpAllNearlyFullStore(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::random::seed(46);
    const eng::Dict start = production_town();
    int64_t produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        town().apply_saved_state(start);
        state.ResumeTiming();
        produced += eng::whole(game::citizen_produce::catch_up_all(nullptr, NOW), "produced");
    }
    state.counters["items"] = benchmark::Counter(double(produced), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CatchUpAllNearlyFullStore)->Unit(benchmark::kMicrosecond);

// The same citizens with an empty store of 25 pieces: the most one catch-up can store.
void BM_CatchUpAllEmptyStore(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::random::seed(46);
    production_town();
    town().town_store = eng::Array();
    const eng::Dict start = town().collect_save_state();
    int64_t produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        town().apply_saved_state(start);
        state.ResumeTiming();
        produced += eng::whole(game::citizen_produce::catch_up_all(nullptr, NOW), "produced");
    }
    state.counters["items"] = benchmark::Counter(double(produced), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CatchUpAllEmptyStore)->Unit(benchmark::kMicrosecond);

// 500 buildings over a city and the camp, every house full, 120 citizens and a full store.
void fill_big_town() {
    BuildState& t = town();
    t.reset();
    t.add_placed("lord_manor", CITY, {0, 0, 0}, 0.0);
    t.set_city(CITY);
    const char* types[] = {"wall_stone", "wall_wood", "gate_stone", "house_small", "house_medium", "house_large", "lamp_post"};
    for (int i = 1; i < 500; ++i) {
        const eng::Dict b = t.add_placed(types[i % 7], i % 10 ? CITY : "scenes/ForestCamp", {float(i % 40), 0.0f, float(i / 40)}, i * 0.785);
        if (i % 9 == 0) t.set_placed_name(eng::text(b, "uid"), "第" + std::to_string(i) + "号");
    }
    for (int i = 0; i < 120; ++i) {
        eng::Dict c = t.add_citizen(eng::Dict{{"name", "城民"}, {"profession", "alchemist"}, {"level", 20}, {"scene", CITY},
                                              {"gear_pool", eng::Array{eng::Dict{{"type", "sword"}, {"attack", 12.5}}}}});
        const eng::Dict bed = t.occupy_bed(eng::text(c, "uid"));
        c.set("house_uid", bed.get("house_uid"));
        c.set("bed_index", bed.get("bed_index"));
    }
    for (int i = 0; i < 40; ++i) t.add_to_bag("kind_" + std::to_string(i), i + 1);
}

void BM_SaveTownOf500Buildings(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    fill_big_town();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = eng::json::print(town().collect_save_state(), {.indent = "\t", .sort_keys = true});
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["KiB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_SaveTownOf500Buildings)->Unit(benchmark::kMicrosecond);

void BM_RestoreTownOf500Buildings(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    fill_big_town();
    const eng::Dict saved =
        eng::json::parse_or_null(eng::json::print(town().collect_save_state(), {.indent = "\t", .sort_keys = true})).as_dict();
    BuildState restored;
    for (auto _ : state) {
        restored.apply_saved_state(saved);
        benchmark::DoNotOptimize(restored.placed.size());
    }
}
BENCHMARK(BM_RestoreTownOf500Buildings)->Unit(benchmark::kMicrosecond);

}  // namespace
