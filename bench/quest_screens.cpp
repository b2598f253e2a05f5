// The quest screens: the log rebuilt with every shipped quest under way and folded out, a
// turn-in frame while a piece is dragged over 216 backpack slots, and a pet stage rebuilt
// over 96 pets.

#include <benchmark/benchmark.h>

#include "engine/ui/gui.h"
#include "game/inventory/quest_turnin.h"
#include "game/pets/pet_db.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/quest_turnin_ui.h"
#include "game/player_screens/quest_ui.h"
#include "game/quests/quest_system.h"
#include "hero_world.h"

namespace {

namespace ps = game::player_screens;
namespace quests = game::quest_system;

// Measures the log at its fullest. Folding out happens once before the timed loop, so each timed
// refresh() rebuilds cards that are already open.
void BM_QuestLogRefreshEveryQuestOpen(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_quest_log", 5);
    world.add_ground(40);
    ps::register_landed_rows();
    game::Player& p = world.add_hero();
    auto* log = dynamic_cast<ps::QuestUI*>(p._screen(&game::Player::_quest_ui));
    eng::Dict all;
    // Keyed by the id itself, in the same shape from_save takes from a saved game. With N shipped
    // quests this gives N entries at progress 0.
    for (const eng::Var& id : quests::all_ids()) all.set(id, eng::Dict{{"state", 1}, {"progress", 0}});
    quests::from_save(all);
    log->refresh();
    // Walks a copy of the card list, so the loop stays valid even if toggle_card() rebuilds the
    // list it was taken from.
    for (const ps::QuestUI::Card& c : std::vector<ps::QuestUI::Card>(log->cards())) log->toggle_card(c.quest_id);
    for (auto _ : state) {
        log->refresh();
        benchmark::DoNotOptimize(log->cards().size());
    }
    state.counters["cards"] = double(log->cards().size());
    ps::clear_row_factories();
}
BENCHMARK(BM_QuestLogRefreshEveryQuestOpen)->Unit(benchmark::kMillisecond);

// The drag begins before the timed loop and is cancelled after it, so each update_drop_targets()
// call meets a drag in progress.
void BM_TurnInFrameDuringADrag(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_turnin_drag", 5);
    world.add_ground(40);
    ps::register_landed_rows();
    game::Player& p = world.add_hero();
    p.inventory_capacity = 216;
    while (p.inventory.size() < 216) p.inventory.push_back(eng::Var());
    // Fills all 216 slots so that no cell is empty. Slot 0 is then overwritten with the sword,
    // leaving 215 potion slots.
    for (int64_t i = 0; i < 216; ++i) p.inventory[size_t(i)] = eng::Dict{{"type", "potion"}, {"count", 1}};
    p.inventory[0] = eng::Dict{{"type", "silver_sword"}, {"count", 1}};
    // Same quest as in the pet benchmark but at stage 3 instead of 5: the stage decides whether
    // the screen asks for a piece or for a pet.
    quests::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 3}}}});
    auto* screen = dynamic_cast<ps::QuestTurnInUI*>(p._screen(&game::Player::_turnin_ui));
    game::quest_turnin::set_open(p, true);
    auto* gui = eng::ui::GuiService::of(screen);
    // The payload has to agree with the backpack: source_index 0 is the slot holding the silver
    // sword, with the same type and count.
    gui->start_drag(screen->bag_cells()[0],
                    eng::Dict{{"type", "silver_sword"}, {"stats", eng::Dict()}, {"count", 1}, {"source_kind", "inventory"},
                              {"source_index", 0}},
                    std::make_unique<eng::ui::Control>("Preview"));
    for (auto _ : state) {
        screen->update_drop_targets();
        benchmark::DoNotOptimize(screen->turnin_cells()[0]->_drop_target);
    }
    state.counters["slots"] = double(screen->bag_cells().size());
    gui->cancel_drag();
    ps::clear_row_factories();
}
BENCHMARK(BM_TurnInFrameDuringADrag)->Unit(benchmark::kMicrosecond);

void BM_PetStageRebuild96Pets(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_turnin_pets", 5);
    world.add_ground(40);
    ps::register_landed_rows();
    game::Player& p = world.add_hero();
    // Past the warehouse's own capacity: the screen lists whatever the roster holds.
    for (int i = 0; i < 96; ++i) {
        // Odd indices make dogs and even ones cats, 48 of each, all with the same synth_count.
        eng::Dict e = game::pet_db::make_warehouse_entry(i % 2 ? "dog" : "cat", 5);
        e.set("synth_count", 10);
        p._pet_warehouse.push_back(e);
    }
    quests::from_save(eng::Dict{{"pk_slot2", eng::Dict{{"state", 1}, {"stage", 5}}}});
    auto* screen = dynamic_cast<ps::QuestTurnInUI*>(p._screen(&game::Player::_turnin_ui));
    game::quest_turnin::set_open(p, true);
    for (auto _ : state) {
        screen->refresh();
        benchmark::DoNotOptimize(screen->pet_cells().size());
        // The step is kept out of the timing but must run on each pass, or the cells dropped by
        // earlier refreshes would pile up.
        state.PauseTiming();
        world.tree.step(0.0);  // frees the previous bag's cells, as the frame's end does
        state.ResumeTiming();
    }
    // Counts the cells shown rather than the pets added, so a value other than 96 reveals that
    // part of the roster was not listed.
    state.counters["pets"] = double(screen->pet_cells().size());
    ps::clear_row_factories();
}
BENCHMARK(BM_PetStageRebuild96Pets)->Unit(benchmark::kMicrosecond);

}  // namespace
