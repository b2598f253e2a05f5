// The player's screens at their first opening, which builds them (the HUD leaves them for
// then), beside opening one that was opened and closed before: the gap between the two is
// the hitch a player meets once per screen and body. Each case counts the opening and the
// frame that lays the screen out.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "engine/ui/gui.h"
#include "hero_world.h"

namespace {

using game::Player;

struct Opening {
    const char* name;
    void (*open)(Player& p);
};

const std::array<Opening, 11> OPENINGS = {{
    {"inventory", [](Player& p) { p.set_inventory_open(true); }},
    {"skills", [](Player& p) { p.set_skill_repo_open(true); }},
    {"quest log", [](Player& p) { p.set_quest_open(true); }},
    {"codex", [](Player& p) { p.set_codex_open(true); }},
    {"pets", [](Player& p) { p.set_pet_warehouse_open(true); }},
    {"settings", [](Player& p) { p.set_settings_open(true); }},
    {"time capsule", [](Player& p) { p.show_time_capsule(); }},
    {"pet keeper", [](Player& p) { p.show_pet_keeper(nullptr); }},
    {"shop", [](Player& p) { p.show_shop(nullptr, "blacksmith"); }},
    {"town", [](Player& p) { p.show_town_panel(); }},
    {"apprentice knight", [](Player& p) { p.show_apprentice_knight(nullptr); }},
}};

constexpr double FRAME = 1.0 / 60.0;

std::unique_ptr<hero_bench::HeroWorld> hero_world() {
    auto world = std::make_unique<hero_bench::HeroWorld>("bench_first_open_", 7);
    world->add_ground(40);
    eng::ui::GuiService::of(world->tree).set_viewport_size({1280, 720});
    world->add_hero();
    return world;
}

void BM_FirstOpen(benchmark::State& state) {
    const Opening& opening = OPENINGS[size_t(state.range(0))];
    state.SetLabel(opening.name);
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<hero_bench::HeroWorld> world = hero_world();
        state.ResumeTiming();
        opening.open(*world->player);
        world->tree.step(FRAME);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstOpen)->DenseRange(0, int(OPENINGS.size()) - 1)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_OpenAgain(benchmark::State& state) {
    const Opening& opening = OPENINGS[size_t(state.range(0))];
    state.SetLabel(opening.name);
    std::unique_ptr<hero_bench::HeroWorld> world = hero_world();
    Player& p = *world->player;
    opening.open(p);
    world->tree.step(FRAME);
    for (auto _ : state) {
        state.PauseTiming();
        p._close_other_panels("");
        world->tree.step(FRAME);
        state.ResumeTiming();
        opening.open(p);
        world->tree.step(FRAME);
    }
}
BENCHMARK(BM_OpenAgain)->DenseRange(0, int(OPENINGS.size()) - 1)->Unit(benchmark::kMillisecond);

}  // namespace
