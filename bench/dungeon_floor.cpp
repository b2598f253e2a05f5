// The code-built rooms: what starting an endless-dungeon floor costs (the room of 127
// pieces, the well, 14 collision boxes, ten monsters of one kind) and the frames of a
// fight; and the same for the practice ground with its tree wall and ten chicks.

#include <benchmark/benchmark.h>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/game_setup.h"
#include "game/world/dungeon_floor.h"
#include "game/world/jungle_practice.h"

namespace {

void open_repeatedly(benchmark::State& state, const char* path, int frames) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    for (auto _ : state) {
        game::game_state::set_dungeon_floor(1);
        if (!tree.change_scene_to_file(path)) {
            state.SkipWithError("the scene did not open");
            return;
        }
        for (int i = 0; i < frames; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    // What the last start built, so a figure without its monsters shows as such.
    if (auto* floor = dynamic_cast<game::DungeonFloor*>(tree.current_scene())) state.counters["monsters"] = double(floor->_monsters.size());
    if (auto* ground = dynamic_cast<game::JunglePractice*>(tree.current_scene())) state.counters["monsters"] = double(ground->_monsters.size());
}

void BM_StartDungeonFloor(benchmark::State& state) { open_repeatedly(state, "scenes/DungeonFloor", 1); }
BENCHMARK(BM_StartDungeonFloor)->Unit(benchmark::kMillisecond);

void BM_DungeonFloorAndItsFirstSecond(benchmark::State& state) { open_repeatedly(state, "scenes/DungeonFloor", 60); }
BENCHMARK(BM_DungeonFloorAndItsFirstSecond)->Unit(benchmark::kMillisecond);

void BM_StartPracticeGround(benchmark::State& state) { open_repeatedly(state, "scenes/JunglePractice", 1); }
BENCHMARK(BM_StartPracticeGround)->Unit(benchmark::kMillisecond);

}  // namespace
