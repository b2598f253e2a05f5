// Building and laying out the character select: every card of the game's 12 heroes
// with its preview world, the information panel and the dots, then the first layout
// of a 1280×720 window. "select" measures one change of selection (free the old
// preview model, instance the new one, restyle, rescale and pull every card, the
// information text) followed by the layout it causes.

#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"
#include "game/base/character_catalog.h"
#include "game/startup/character_select.h"

namespace {

void build_and_layout(benchmark::State& state) {
    eng::log::Capture quiet;
    game::character_catalog::load_config();
    for (auto _ : state) {
        eng::SceneTree tree;
        eng::ui::GuiService& gui = eng::ui::GuiService::of(tree);
        gui.set_viewport_size({1280, 720});
        auto* select = tree.root()->add_child(std::make_unique<game::CharacterSelect>());
        gui.ensure_layout();
        benchmark::DoNotOptimize(select->cards().size());
    }
    state.counters["cards"] = double(game::character_catalog::count());
}
BENCHMARK(build_and_layout)->Unit(benchmark::kMicrosecond);

void select(benchmark::State& state) {
    eng::log::Capture quiet;
    eng::SceneTree tree;
    eng::ui::GuiService& gui = eng::ui::GuiService::of(tree);
    gui.set_viewport_size({1280, 720});
    auto* screen = tree.root()->add_child(std::make_unique<game::CharacterSelect>());
    gui.ensure_layout();
    int n = int(screen->cards().size()), i = 0;
    for (auto _ : state) {
        screen->_select_index(i = (i + 1) % n, false);
        gui.ensure_layout();
        tree.step(1.0 / 60.0);  // frees the previous model
    }
}
BENCHMARK(select)->Unit(benchmark::kMicrosecond);

}  // namespace
