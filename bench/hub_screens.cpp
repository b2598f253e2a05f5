// The player's screens hub: building a body's whole HUD with every row filled (stand-in
// screens for the rows other subsystems build), the per-frame stack rule while an item is
// dragged out of the bag, and a quest claim that pays an item and saves.

#include <benchmark/benchmark.h>

#include "engine/ui/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/player_hud_layer.h"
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
    game::quest_system::register_runtime_def(
        "bench_claim", eng::Dict{{"name", "试炼"}, {"giver", "hunter"},
                                 {"objective", eng::Dict{{"kind", "kill"}, {"target", "chicken"}, {"count", 1}}},
                                 {"reward", eng::Dict{{"type", "potion"}, {"count", 1}, {"gold", 5}}}});
    for (auto _ : state) {
        state.PauseTiming();
        game::quest_system::from_save(eng::Dict{{"bench_claim", eng::Dict{{"state", 2}}}});
        for (int64_t i = 0; i < p.inventory.size(); ++i) p.inventory[i] = eng::Var();
        state.ResumeTiming();
        benchmark::DoNotOptimize(p.grant_quest_reward("bench_claim"));
    }
}
BENCHMARK(BM_ItemClaimWithItsSave)->Unit(benchmark::kMicrosecond);

}  // namespace
