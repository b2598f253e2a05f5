// The deep forest's cells: what building a cell costs at the start (ground, walls, portals,
// signs, the trees, rocks and ground cover of its seed, and its monsters), measured on the
// centre cell with its 40 monsters and its boss and on the entry cell with its camp gate.

#include <benchmark/benchmark.h>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/game_setup.h"
#include "game/world/deep_cell_driver.h"
#include "game/world/scene_portal.h"

namespace {

void open_cell_repeatedly(benchmark::State& state, const char* cell, int frames) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    for (auto _ : state) {
        game::scene_portal::set_pending_cell(cell);
        if (!tree.change_scene_to_file("scenes/ForestDeep")) {
            state.SkipWithError("the scene did not open");
            return;
        }
        for (int i = 0; i < frames; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    // What the last start built, so a figure without its monsters shows as such.
    if (auto* forest = dynamic_cast<game::DeepCell*>(tree.current_scene())) {
        int monsters = forest->_deep_boss.get() ? 1 : 0;
        for (const auto& [type, bucket] : forest->_deep_monsters) monsters += int(bucket->size());
        state.counters["monsters"] = double(monsters);
        state.counters["nodes"] = double(forest->get_node("Forest")->children().size());
    }
}

void BM_StartCentreCell(benchmark::State& state) { open_cell_repeatedly(state, "C", 1); }
BENCHMARK(BM_StartCentreCell)->Unit(benchmark::kMillisecond);

void BM_CentreCellAndItsFirstSecond(benchmark::State& state) { open_cell_repeatedly(state, "C", 60); }
BENCHMARK(BM_CentreCellAndItsFirstSecond)->Unit(benchmark::kMillisecond);

void BM_StartEntryCell(benchmark::State& state) { open_cell_repeatedly(state, "SE", 1); }
BENCHMARK(BM_StartEntryCell)->Unit(benchmark::kMillisecond);

}  // namespace
