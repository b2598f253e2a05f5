// The town's screens where their lists are longest: the town panel's refresh with 60
// citizens in 40 houses and both popups filled, the town store with 25 stacks, and the gift
// screen's backpack grid with 216 items.

#include <benchmark/benchmark.h>

#include "hero_world.h"
#include "game/town/build_state.h"
#include "game/town_screens/citizen_gift_ui.h"
#include "game/town_screens/citizen_ui.h"
#include "game/town_screens/town_ui.h"

namespace {

using game::BuildState;

// A world with one hero and a filled town, built anew by each benchmark so that open screens and
// changed records do not carry over. The constructor works in order: houses before citizens, who
// need beds, and citizens before the store, whose pieces carry their uids. The town pointer is
// borrowed from the state found through the world's tree.
struct TownWorld {
    hero_bench::HeroWorld world{"bench_town_screens_", 49};
    BuildState* town = nullptr;

    TownWorld() {
        world.add_ground(200.0f);
        world.add_hero([](game::Player& p) { p.close_operation_guide(); });
        town = &game::build_state_ref::get_state(&world.tree);
        // Starts from an empty town, so the counts below are the whole of it.
        town->reset();
        town->set_city("scenes/BenchWorld");
        std::vector<std::string> houses;
        for (int h = 0; h < 40; ++h)
            houses.push_back(eng::text(town->add_placed(h % 2 ? "house_medium" : "house_small", "scenes/BenchWorld", {float(h), 0, 0}, 0.0), "uid"));
        // Every fifth citizen is a guard, which makes 12 guards and 48 alchemists. Levels run from
        // 10 to 29 and repeat: i = 25 is a guard of level 15.
        for (int i = 0; i < 60; ++i) {
            eng::Dict c = town->add_citizen(eng::Dict{{"name", "阿桂"}, {"profession", i % 5 ? "alchemist" : "guard"}, {"level", 10 + i % 20},
                                                      {"scene", "scenes/BenchWorld"}});
            // No house is named here, so the choice of bed is left to the town.
            const eng::Dict bed = town->occupy_bed(eng::text(c, "uid"));
            c.set("house_uid", eng::text(bed, "house_uid"));
            c.set("bed_index", eng::whole(bed, "bed_index"));
        }
        // Set before the pieces are added, as the store needs the extra slots to hold all 25.
        town->town_store_ad_extra = BuildState::TOWN_STORE_AD_SLOTS;
        // The maker differs for each of the 25 pieces, so potions 1 and 3 stay apart as two stacks
        // although their type and stats match.
        for (int i = 0; i < 25; ++i) town->store_add(i % 2 ? "potion" : "sword", {}, 1, eng::text(town->citizens[i].as_dict(), "uid"));
    }
};

void BM_TownPanelRefreshSixtyCitizensPopupsOpen(benchmark::State& state) {
    TownWorld t;
    auto* ui = dynamic_cast<game::TownUI*>(t.world.player->_screen(&game::Player::_town_ui));
    t.world.player->show_town_panel();
    // Both popups are opened before the loop, so that each refresh has their lists to fill as well
    // as the panel's own.
    ui->_on_open_citizen();
    ui->bed_popup().popup->show();
    for (auto _ : state) {
        ui->refresh();
        state.PauseTiming();
        t.world.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TownPanelRefreshSixtyCitizensPopupsOpen)->Unit(benchmark::kMillisecond);

void BM_TownStoreRefreshTwentyFiveStacks(benchmark::State& state) {
    TownWorld t;
    auto* ui = dynamic_cast<game::TownUI*>(t.world.player->_screen(&game::Player::_town_ui));
    t.world.player->show_town_panel();
    ui->_on_store();
    for (auto _ : state) {
        // Refreshes the store's screen directly, which leaves the panel behind it out of the
        // figure.
        ui->store_screen()->refresh();
        state.PauseTiming();
        t.world.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TownStoreRefreshTwentyFiveStacks)->Unit(benchmark::kMillisecond);

void BM_GiftGridOf216Items(benchmark::State& state) {
    TownWorld t;
    game::Player& p = *t.world.player;
    p.inventory_capacity = 216;
    // The list is sized along with the capacity, since the loop below writes by index. Swords and
    // potions alternate, 108 of each, one to a slot, so no slot is left empty.
    p.inventory.resize(216);
    for (int i = 0; i < 216; ++i) p.inventory[i] = eng::Dict{{"type", i % 2 ? "potion" : "sword"}, {"stats", eng::Dict()}, {"count", 1}};
    auto* panel = dynamic_cast<game::CitizenUI*>(p._screen(&game::Player::_citizen_ui));
    // The panel is opened on the first citizen before the gift screen, which is reached through
    // it.
    p.show_citizen_panel(nullptr, eng::text(t.town->citizens[0].as_dict(), "uid"));
    panel->_on_gift();
    for (auto _ : state) {
        panel->gift_screen()->refresh();
        state.PauseTiming();
        // Kept out of the timing, as in the two benchmarks above, so the figure is the grid's
        // refresh alone.
        t.world.tree.step(1.0 / 60.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GiftGridOf216Items)->Unit(benchmark::kMillisecond);

}  // namespace
