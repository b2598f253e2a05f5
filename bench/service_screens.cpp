// The codex window and the trading house: a codex refresh that rebuilds every card with
// every monster, item, skill and pet found, and a trading-house refresh of the browse
// page with 100 listings against the local game server on 127.0.0.1 (health check,
// account, listings and the rows drawn again).

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "game/codex/codex_state.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/netcode/server_api.h"
#include "game/player_screens/codex_ui.h"
#include "game/player_screens/hud_rows.h"
#include "game/player_screens/market_ui.h"
#include "hero_world.h"
#include "tests/support/local_game_server.h"

namespace {

namespace cs = game::codex_state;

// Marks every codex entry found, opens the window once and then times only refresh(), so each
// iteration rebuilds the cards of a window that is already open. Found entries and row factories
// are kept outside the world object, so both are undone by hand at the end.
void BM_CodexRefreshEverythingFound(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_codex_window", 5);
    game::player_screens::register_landed_rows();
    game::Player& p = world.add_hero();
    for (const eng::Var& id : cs::all_monster_ids()) cs::unlock_monster(id.as_text(), "", {});
    for (const auto& [id, entry] : game::item_db::load_equip_config()) cs::unlock_equipment(id.as_text());
    for (const std::string& id : game::skill_db::get_all_skill_ids()) cs::unlock_skill(id);
    for (const eng::Var& id : cs::all_pet_ids()) cs::unlock_pet(id.as_text());
    auto* codex = dynamic_cast<game::CodexUI*>(p._screen(&game::Player::_codex_ui));
    p.set_codex_open(true);
    for (auto _ : state) {
        codex->refresh();
        // The step runs with the timer stopped, so clearing the replaced cards is not charged to
        // the refresh, yet they cannot pile up from one iteration to the next.
        state.PauseTiming();
        world.tree.step(1.0 / 60.0);  // the old cards go
        state.ResumeTiming();
    }
    // Adds up the four card lists, 0 to 3, after the last refresh, so a run that built fewer cards
    // shows it beside its time.
    state.counters["cards"] = double(codex->cards(0).size() + codex->cards(1).size() + codex->cards(2).size() +
                                     codex->cards(3).size());
    // The unlocks go through free functions rather than the world, so without this a later
    // benchmark in the process would start with them in place.
    cs::reset();
    game::player_screens::clear_row_factories();
}
BENCHMARK(BM_CodexRefreshEverythingFound)->Unit(benchmark::kMillisecond);

void BM_MarketBrowsePageWith100Listings(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_market_page", 5);
    game::player_screens::register_landed_rows();
    game::Player& p = world.add_hero();
    test_support::LocalGameServer local;
    auto* api = world.tree.add_shared_node(std::make_unique<game::ServerAPI>());
    // The address must be set before the market is shown below, since the first load is sent then.
    api->base_url = local.serve();
    // Ten sellers with ten listings each make the 100. The price is ten times 1 + i % 5: i = 7
    // gives 30, and each price from 10 to 50 occurs 20 times.
    for (int seller = 0; seller < 10; ++seller) {
        const std::string token = local.login("seller-" + std::to_string(seller));
        for (int i = 0; i < 10; ++i) {
            const std::string uid = local.deposit(token, "sword", 1 + i % 5);
            local.call("POST", "/v1/market/list", token,
                       nlohmann::json{{"item_uid", uid}, {"unit_price", 10 * (1 + i % 5)}, {"qty", 1}}.dump());
        }
    }
    auto* market = dynamic_cast<game::MarketUI*>(p._screen(&game::Player::_market_ui));
    // Steps the tree until two steps in a row end with no load running; a busy step sets the count
    // back to 0. Busy, idle, busy, idle, idle thus takes five steps. The short sleep comes only
    // after a busy step, to leave the server time to answer.
    auto wait = [&] {
        for (int quiet = 0; quiet < 2;) {
            world.tree.step(1.0 / 60.0);
            quiet = market->loading() ? 0 : quiet + 1;
            if (quiet == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    };
    p.show_market(nullptr);
    // The first load finishes outside the timed loop, so the iterations measure refreshes of an
    // open page.
    wait();
    for (auto _ : state) {
        market->refresh();
        // This wait is timed on purpose: an iteration covers the request, the answer and the steps
        // that take it in, including the two idle ones.
        wait();
    }
    state.counters["listings"] = double(market->listings().size());
    local.stop();
    game::player_screens::clear_row_factories();
}
BENCHMARK(BM_MarketBrowsePageWith100Listings)->Unit(benchmark::kMillisecond);

}  // namespace
