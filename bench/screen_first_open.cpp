// The player's screens at their first opening, which builds them (the HUD leaves them for
// then), beside opening one that was opened and closed before: the gap between the two is
// the hitch a player meets once per screen and body. Each case counts the opening and the
// frame that lays the screen out; a case whose screen does not open is an error.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "engine/ui/gui.h"
#include "game/inventory/quest_turnin.h"
#include "game/quests/quest_system.h"
#include "hero_world.h"

namespace {

using game::Player;

struct Opening {
    const char* name;
    void (*open)(Player& p);
    /// What the opening needs first, outside the timing (none: nothing).
    void (*prepare)() = nullptr;
};

const std::array<Opening, 25> OPENINGS = {{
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
    {"auto combat", [](Player& p) { p.toggle_auto_combat_settings(); }},
    {"green city lord", [](Player& p) { p.show_city_lord(nullptr); }},
    {"maple city lord", [](Player& p) { p.show_maple_city_lord(nullptr); }},
    {"north waste city lord", [](Player& p) { p.show_north_waste_city_lord(nullptr); }},
    {"frost city lord", [](Player& p) { p.show_frost_city_lord(nullptr); }},
    {"world boss board", [](Player& p) { p.show_world_boss_board("", ""); }},
    {"forge", [](Player& p) { p.show_forge(nullptr); }},
    {"turn-in", [](Player& p) { game::quest_turnin::show(p); },
     [] { game::quest_system::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}}); }},
    {"daily dungeon", [](Player& p) { p.show_daily_dungeon(nullptr); }},
    {"quest dialog", [](Player& p) { p.show_quest_dialog(nullptr, "hunter"); }},
    {"world map", [](Player& p) { p.toggle_world_map(); }},
    {"redeem", [](Player& p) { p.show_redeem(); }},
    {"market", [](Player& p) { p.show_market(nullptr); }},
    {"announcement", [](Player& p) { p.show_announcement(); }},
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
        if (opening.prepare) opening.prepare();
        state.ResumeTiming();
        opening.open(*world->player);
        world->tree.step(FRAME);
        state.PauseTiming();
        if (!world->player->panel_open()) state.SkipWithError("the screen did not open");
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
    if (opening.prepare) opening.prepare();
    opening.open(p);
    world->tree.step(FRAME);
    if (!p.panel_open()) state.SkipWithError("the screen did not open");
    for (auto _ : state) {
        state.PauseTiming();
        p._close_other_panels("");
        world->tree.step(FRAME);
        state.ResumeTiming();
        opening.open(p);
        world->tree.step(FRAME);
    }
}
// A hundred openings each: most of an iteration is the closing and its frame, untimed, and
// half a second of timed openings of every screen took half a minute.
BENCHMARK(BM_OpenAgain)->DenseRange(0, int(OPENINGS.size()) - 1)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
