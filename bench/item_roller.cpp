// Making and forging items on the shipped catalogue: rolling 10,000 items of mixed
// families and levels (the first one of each run also builds the level ladder), and
// 10,000 rune stones on swords taken from +0 upward (failures roll back).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "game/base/data_loader.h"
#include "game/combat/skill_db.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"

namespace {

/// Types from every family and a few plain ones: set pieces, colour series, consumables.
const std::vector<std::string>& mixed_types() {
    static const std::vector<std::string> types = {
        "wood_sword", "claymore_ruby", "armor_diamond", "helmet_golden", "boots_obsidian", "cape_red",
        "mage_hat_gold", "mage_glove_purple", "wood_bow_blue", "wood_arrow_silver", "helm_yellow", "top_hat_black",
        "frog_hat_green", "trainer_pink", "sword", "necklace_wisdom", "shield_round", "potion", "skill_book_fireball",
        "staff",
    };
    return types;
}

void use_shipped_data() {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    game::DataLoader::clear_cache_for_tests();
    game::item_db::reset();
    game::set_db::reset();
    game::skill_db::reset();
}

void BM_Roll10000MixedItems(benchmark::State& state) {
    use_shipped_data();
    game::item_db::load_equip_config();
    game::set_db::load_set_config();
    eng::random::seed(1);
    const auto& types = mixed_types();
    for (auto _ : state) {
        state.PauseTiming();
        game::item_db::reset();  // the ladder is built again by the first item above level 30
        game::item_db::load_equip_config();
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) {
            eng::Dict stats = game::item_db::gen_item_stats(types[size_t(i) % types.size()], 1 + (i * 7) % 90);
            benchmark::DoNotOptimize(stats);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Roll10000MixedItems)->Unit(benchmark::kMillisecond);

void BM_LadderBuild(benchmark::State& state) {
    use_shipped_data();
    for (auto _ : state) {
        state.PauseTiming();
        game::item_db::reset();
        game::item_db::load_equip_config();
        state.ResumeTiming();
        benchmark::DoNotOptimize(game::item_db::leveled_stat_for("sword", "attack", 8, 1.6, 40));
    }
}
BENCHMARK(BM_LadderBuild)->Unit(benchmark::kMicrosecond);

void BM_10000RuneStones(benchmark::State& state) {
    use_shipped_data();
    eng::random::seed(2);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<eng::Dict> swords;
        for (int i = 0; i < 100; ++i) swords.push_back(game::item_db::gen_item_stats("gold_sword", 30));
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(game::forge_system::use_rune_stone(swords[size_t(i) % 100]));
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_10000RuneStones)->Unit(benchmark::kMillisecond);

}  // namespace
