// Readers of files the player can edit, at 10^3, 10^4 and 10^5 entries: the id lists of the
// player record, settings.cfg keys, a node's groups and the codex's saved drops. Each must
// grow linearly (Complexity() fits the curve; the exponent between the sizes is what counts).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/config_file.h"
#include "engine/core/node.h"
#include "game/codex/codex_state.h"
#include "hero_world.h"

namespace {

// Returns the prefix followed by 0 to n-1, so no id repeats: numbered("code", 3) gives code0,
// code1, code2. An n of zero gives an empty array.
eng::Array numbered(const char* prefix, int64_t n) {
    eng::Array out;
    for (int64_t i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

void BM_RestoreSavedIdLists(benchmark::State& state) {
    hero_bench::HeroWorld w("bench_readers_", 3);
    game::Player& p = w.add_hero();
    const int64_t n = state.range(0);
    // Built before the timed loop, so the cost of making the strings stays out of the figure.
    const eng::Dict record{{"player", eng::Dict{{"level", 5},
                                                {"used_static_codes", numbered("code", n)},
                                                {"delivered_gift_ids", numbered("gift", n)},
                                                {"city_registered", numbered("scenes/City", n)}}}};
    for (auto _ : state) {
        p.apply_saved_state(record, false);
        benchmark::DoNotOptimize(p.used_static_codes.size());
    }
    // n is the length of each list; a restore at n = 1000 carries 3000 ids, a constant factor that
    // leaves the fitted curve's shape alone.
    state.SetComplexityN(n);
}
// The multiplier must be set before Range(), which uses it at once to pick the sizes 1000, 10000
// and 100000.
BENCHMARK(BM_RestoreSavedIdLists)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ParseSettingsKeys(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string text = "[settings]\n";
    for (int64_t i = 0; i < n; ++i) text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (auto _ : state) {
        // A new object each time, so no parse meets keys left by the one before.
        eng::ConfigFile cfg;
        benchmark::DoNotOptimize(cfg.parse(text));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ParseSettingsKeys)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_JoinGroups(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::vector<std::string> names;
    for (int64_t i = 0; i < n; ++i) names.push_back("group" + std::to_string(i));
    for (auto _ : state) {
        // A fresh node per iteration; on a reused one, later rounds would only rejoin groups it is
        // already in.
        eng::Node node("Crowded");
        for (const std::string& g : names) node.add_to_group(g);
        // back() needs a non-empty list, which the smallest size of 1000 ensures.
        benchmark::DoNotOptimize(node.is_in_group(names.back()));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_JoinGroups)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RestoreCodexDrops(benchmark::State& state) {
    const int64_t n = state.range(0);
    eng::Array drops = numbered("item", n);
    // The repeats follow the whole first run, so at n = 1000 the second item0 comes 1000 entries
    // after the first.
    for (int64_t i = 0; i < n; ++i) drops.push_back("item" + std::to_string(i));  // every id twice
    const eng::Dict saved{{"monsters", eng::Dict{{"slime", eng::Dict{{"discovered", true}, {"drops", drops}}}}}};
    for (auto _ : state) {
        game::codex_state::restore(saved);
        benchmark::DoNotOptimize(game::codex_state::monster_discovered_drops("slime").size());
    }
    // Counts distinct ids, though 2n entries are restored.
    state.SetComplexityN(n);
}
BENCHMARK(BM_RestoreCodexDrops)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
