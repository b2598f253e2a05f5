// The caves: starting a cave with its sixteen monsters (the start frame alone), and one
// refill tick and one lost sweep of a full cave.

#include <benchmark/benchmark.h>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/game_setup.h"
#include "game/world/cave_scene.h"

namespace {

// The tree outlives the passes: from the second one on, the cave opens in a tree that already has
// a current scene.
void BM_StartCaveWithItsSixteenMonsters(benchmark::State& state) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    int64_t monsters = 0;
    for (auto _ : state) {
        if (!tree.change_scene_to_file("scenes/Cave07")) {
            state.SkipWithError("the cave did not open");
            return;
        }
        // A zero-length step runs the start frame without advancing time; the monsters are counted
        // only after it.
        tree.step(0.0);
        monsters = int64_t(tree.get_nodes_in_group("npc").size());
    }
    state.counters["monsters"] = double(monsters);
}
BENCHMARK(BM_StartCaveWithItsSixteenMonsters)->Unit(benchmark::kMillisecond);

void BM_RefillTickAndSweepOfAFullCave(benchmark::State& state) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    if (!tree.change_scene_to_file("scenes/Cave01")) {
        state.SkipWithError("the cave did not open");
        return;
    }
    tree.step(0.0);
    // Both measured calls are methods of CaveScene, so a scene of another type ends the bench with
    // an error here instead of a null call below.
    auto* cave = dynamic_cast<game::CaveScene*>(tree.current_scene());
    if (!cave) {
        state.SkipWithError("no cave driver");
        return;
    }
    // The tree is not stepped in the loop, so no frame runs between one refill and the next.
    for (auto _ : state) {
        cave->_replenish_cave_monsters();
        cave->_sweep_lost_cave_monsters();
    }
}
BENCHMARK(BM_RefillTickAndSweepOfAFullCave)->Unit(benchmark::kMicrosecond);

}  // namespace
