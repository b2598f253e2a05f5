// The town's people where they cost most: choosing what a citizen with 40 pieces wears,
// a six-item gift batch to such a citizen, a scene entry that places 40 citizens at their
// beds, and the refugee upkeep of all four cities.

#include <benchmark/benchmark.h>

#include "hero_world.h"
#include "game/citizens/citizen_gear.h"
#include "game/citizens/citizen_system.h"
#include "game/citizens/refugee_system.h"
#include "game/items/item_db.h"
#include "game/quests/quest_system.h"
#include "game/town/build_state.h"

namespace {

using game::BuildState;

// The build state reached without a tree, for the bench that opens no scene. It outlives a pass,
// so its user has to reset it.
BuildState& town() { return game::build_state_ref::get_state(nullptr); }

/// 40 rolled pieces of every wear slot for a level-30 citizen.
eng::Array forty_pieces() {
    // Forty pieces over eight types make five of each: pieces 0, 8, 16, 24 and 32 are swords.
    const char* types[] = {"sword", "shield_wood", "boots_wood", "helmet_wood", "armor_wood", "necklace", "wood_sword", "spear"};
    eng::Array pool;
    for (int i = 0; i < 40; ++i) pool.push_back(game::item_db::gen_equip_stats(types[i % 8], 30));
    return pool;
}

void BM_SelectOfFortyPieces(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    // Seeded before the pieces are rolled, so that every run chooses from the same pool.
    eng::random::seed(48);
    const eng::Dict c{{"level", 30}, {"gear_pool", forty_pieces()}};
    for (auto _ : state) benchmark::DoNotOptimize(game::citizen_gear::select(c));
}
BENCHMARK(BM_SelectOfFortyPieces);

void BM_SixItemGiftBatchToFortyPieces(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::random::seed(48);
    // The pool is rolled once and stays as it is: each pass hands its citizen a deep copy, so what
    // a batch does to the gear cannot reach the next pass.
    const eng::Array pool = forty_pieces();
    eng::Array batch;
    for (const char* t : {"sword", "armor_wood", "potion_exp", "potion", "boots_wood", "necklace"})
        batch.push_back(eng::Dict{{"type", t}, {"stats", game::item_db::gen_equip_stats(t, 30)}, {"count", 1}});
    for (auto _ : state) {
        // The reset and the new citizen stay out of the time. Without the reset the town would
        // gain one citizen per pass.
        state.PauseTiming();
        town().reset();
        const std::string uid = eng::text(town().add_citizen(eng::Dict{{"level", 30}, {"gear_pool", pool.duplicate(true)}}), "uid");
        state.ResumeTiming();
        benchmark::DoNotOptimize(game::citizen_gear::accept_gift_items(nullptr, uid, batch));
    }
}
BENCHMARK(BM_SixItemGiftBatchToFortyPieces);

void BM_SceneEntryWithFortyCitizens(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_citizens_", 48);
    world.add_ground(200.0f);
    world.add_hero();
    BuildState& t = game::build_state_ref::get_state(&world.tree);
    t.reset();
    // Ten large houses stand 8 apart along x, from -40 to 32, and four citizens in each make the
    // forty.
    for (int h = 0; h < 10; ++h) {
        const std::string house = eng::text(t.add_placed("house_large", "scenes/BenchWorld", {float(h * 8 - 40), 0, 0}, 0.0), "uid");
        for (int i = 0; i < 4; ++i) {
            eng::Dict c = t.add_citizen(eng::Dict{{"template", "refugee_guard"}, {"level", 10}, {"scene", "scenes/BenchWorld"},
                                                  {"gear_pool", eng::Array{game::item_db::gen_equip_stats("sword", 10)}}});
            // The bed is taken before the citizen's record is completed, because the bed index
            // comes from the result.
            const eng::Dict bed = t.occupy_bed(eng::text(c, "uid"), house);
            c.set("house_uid", house);
            c.set("bed_index", eng::whole(bed, "bed_index"));
        }
    }
    for (auto _ : state) {
        const auto made = game::citizen_system::rebuild_for_scene(world.scene, world.player, "scenes/BenchWorld");
        // Only the placing is timed. The nodes are queued for freeing and one step is run, so the
        // next pass does not place its citizens among these. After that the pointers in made must
        // not be followed; only its size is read.
        state.PauseTiming();
        for (eng::Node* n : made) n->queue_free();
        world.tree.step(1.0 / 60.0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(made.size());
    }
}
BENCHMARK(BM_SceneEntryWithFortyCitizens)->Unit(benchmark::kMillisecond);

void BM_EnsurePoolForFourCities(benchmark::State& state) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    eng::random::seed(48);
    // The time is handed to ensure_pool instead of being read from a clock; the first pass uses
    // 1'800'086'400.
    double now = 1'800'000'000.0;
    for (auto _ : state) {
        // A day later every slot is rolled anew.
        now += 86400.0;
        for (const auto& city : game::refugee_system::CITIES) game::refugee_system::ensure_pool(nullptr, city.id, 20, now);
    }
    // The quest state is shared by the whole program, so it is cleared for the benches that run
    // afterwards.
    game::quest_system::reset();
}
BENCHMARK(BM_EnsurePoolForFourCities);

}  // namespace
