// Adding many children to one parent: uniquely named ones (a generated level's
// decorations) and ones of one default name (spawned projectiles).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/node.h"

namespace {

void BM_AddUniquelyNamedChildren(benchmark::State& state) {
    const int count = int(state.range(0));
    // The names are made ahead of the loop, so building the strings isn't timed.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back("Rock" + std::to_string(i));
    for (auto _ : state) {
        // A new parent each round keeps the child count from growing across rounds; its
        // destruction, children included, falls inside the timing.
        eng::Node parent("Level");
        for (const std::string& name : names) parent.add_child(std::make_unique<eng::Node>(name));
        benchmark::DoNotOptimize(parent.child_count());
    }
    state.SetComplexityN(count);
}
// Runs with 1000, 10000 and 100000 children, and fits a growth curve to the counts given to
// `SetComplexityN`.
BENCHMARK(BM_AddUniquelyNamedChildren)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_AddChildrenOfOneName(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        eng::Node parent("Level");
        // Every child asks for the same name, so handling a taken name is part of the cost.
        for (int i = 0; i < count; ++i) parent.add_child(std::make_unique<eng::Node>("Arrow"));
        benchmark::DoNotOptimize(parent.child_count());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_AddChildrenOfOneName)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
