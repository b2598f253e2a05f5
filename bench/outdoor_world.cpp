// The outdoor world: starting the green city with its four residents and their touch
// triggers (the start frame alone), and opening each of the 51 outdoor scenes once, with
// its population, ground, gates and scattered trees.

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/base/game_state.h"
#include "game/game_setup.h"
#include "game/world/forest_camp.h"

namespace {

void BM_StartGreenCityWithItsResidents(benchmark::State& state) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    int64_t residents = 0;
    for (auto _ : state) {
        if (!tree.change_scene_to_file("scenes/GreenCity")) {
            state.SkipWithError("the green city did not open");
            return;
        }
        tree.step(0.0);
        residents = int64_t(tree.get_nodes_in_group("npc").size());
    }
    state.counters["residents"] = double(residents);
}
BENCHMARK(BM_StartGreenCityWithItsResidents)->Unit(benchmark::kMillisecond);

void BM_OpenEachOutdoorSceneOnce(benchmark::State& state) {
    eng::random::seed(1);
    eng::SceneTree tree;
    game::game_setup::install(tree);
    game::game_state::set_character("male_a");
    int opened = 0;
    for (auto _ : state) {
        opened = 0;
        for (const game::ForestCamp::SceneTitle& t : game::ForestCamp::SCENE_TITLES) {
            if (t.scene == "ForestDeep") continue;  // built in code, not a scene file of these
            if (!tree.change_scene_to_file("scenes/" + std::string(t.scene))) {
                state.SkipWithError(("cannot open " + std::string(t.scene)).c_str());
                return;
            }
            tree.step(0.0);
            ++opened;
        }
    }
    state.counters["scenes"] = opened;
}
BENCHMARK(BM_OpenEachOutdoorSceneOnce)->Unit(benchmark::kMillisecond);

}  // namespace
