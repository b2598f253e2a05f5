// The player's screens hub: building a body's whole HUD with every row filled (stand-in
// screens for the rows other subsystems build), the per-frame stack rule while an item is
// dragged out of the bag, and a quest claim that pays an item (the hunter's first commission: a sword and 30 gold) and saves.

#include <benchmark/benchmark.h>

#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/player_hud_layer.h"
#include "game/base/save_system.h"
#include "game/quests/quest_system.h"
#include "hero_world.h"

namespace {

namespace ps = game::player_screens;

void fill_every_row() {
    for (const ps::HudRow& row : ps::hud_rows()) {
        if (ps::row_factory(row.key)) continue;
        const std::string name(row.key);
        ps::set_row_factory(row.key, [name](game::Player&) -> std::unique_ptr<eng::ui::Control> {
            auto screen = std::make_unique<eng::ui::Control>(name);
            screen->set_full_rect();
            screen->hide();
            return screen;
        });
    }
    ps::register_landed_rows();
}

void BM_BuildHudEveryRow(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_hub_build", 5);
    world.add_ground(40);
    fill_every_row();
    game::Player& p = world.add_hero();
    for (auto _ : state) {
        state.PauseTiming();
        if (eng::Node* old = p._hud_layer.get()) p.remove_child(old);
        if (eng::Node* old = p._guide_layer.get()) p.remove_child(old);
        state.ResumeTiming();
        ps::build_hud(p);
        benchmark::DoNotOptimize(p._death_dialog.get());
    }
    ps::clear_row_factories();
}
BENCHMARK(BM_BuildHudEveryRow)->Unit(benchmark::kMicrosecond);

void BM_StackRuleDuringABagDrag(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_hub_stack", 5);
    world.add_ground(40);
    fill_every_row();
    game::Player& p = world.add_hero();
    p.set_inventory_open(true);
    auto* actions = dynamic_cast<eng::ui::Control*>(p._action_buttons.get());
    if (auto* gui = eng::ui::GuiService::of(actions))
        gui->start_drag(actions, eng::Dict{{"source_kind", "inventory"}, {"index", 2}},
                        std::make_unique<eng::ui::Control>("Preview"));
    for (auto _ : state) {
        p._update_ui_stack();
        benchmark::DoNotOptimize(p._btns_interactive);
    }
    ps::clear_row_factories();
}
BENCHMARK(BM_StackRuleDuringABagDrag);

void BM_ItemClaimWithItsSave(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_hub_claim", 5);
    world.add_ground(40);
    game::Player& p = world.add_hero();
    // A headless run saves only to a path it is given.
    game::save_system::set_alternative_save_path(eng::paths::resolve("user://save.json"));
    for (auto _ : state) {
        state.PauseTiming();
        game::quest_system::from_save(eng::Dict{{"hunter_chicken", eng::Dict{{"state", 2}}}});
        for (int64_t i = 0; i < p.inventory.size(); ++i) p.inventory[i] = eng::Var();
        state.ResumeTiming();
        if (!p.grant_quest_reward("hunter_chicken")) {
            state.SkipWithError("the claim was refused");
            break;
        }
    }
    if (!game::save_system::has_save()) state.SkipWithError("the claim saved nothing");
}
// The save waits for the disk: runs are timed on the wall clock.
BENCHMARK(BM_ItemClaimWithItsSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
