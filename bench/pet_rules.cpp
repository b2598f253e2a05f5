// The pet rules on the shipped catalogue, without a body: 10,000 births (variances, birth
// skills and locks), the screens' stats and power over a full warehouse of 192 pets with
// gear and synthesis bonuses, and 10,000 synthesis rolls.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "game/base/data_loader.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"
#include "game/pets/pet_db.h"

namespace {

namespace pet_db = game::pet_db;

// Times the pet rules on plain dictionary entries, with no scene tree or player. Every benchmark
// calls this function first: it points the loader at the shipped data, drops what was cached,
// resets the item, skill and pet tables, and only then loads the configurations. The seed comes
// last, so the draws that follow start from the same state in each benchmark. Three of the
// benchmarks then build their entries with warehouse(), which needs the pet catalogue loaded.
void use_shipped_data() {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    game::DataLoader::clear_cache_for_tests();
    game::item_db::reset();
    game::skill_db::reset();
    pet_db::reset();
    pet_db::load_pet_config();
    game::skill_db::load_skills_config();
    eng::random::seed(1);
}

/// 192 entries of every shipped type at levels 1 to 60, each with a sword, a hat and bonuses.
std::vector<eng::Dict> warehouse() {
    std::vector<eng::Dict> out;
    const eng::Array ids = pet_db::get_all_pet_ids();
    // The catalogue must not be empty, since its size is the divisor. Levels restart at i = 60;
    // the last entry, i = 191, has level 12, so levels 1 to 12 occur four times and the others
    // three times.
    for (int i = 0; i < 192; ++i) {
        eng::Dict e = pet_db::make_warehouse_entry(ids[i % ids.size()].as_text(), 1 + i % 60);
        e.set("equip", eng::Dict{{"right", eng::Dict{{"type", "sword"}, {"stats", eng::Dict{{"attack", 12}, {"crit", 0.03}}}}},
                                 {"hat", eng::Dict{{"type", "hat"}, {"stats", eng::Dict{{"defense", 4}, {"hp", 30}}}}}});
        e.set("base_bonus", eng::Dict{{"attack", 1.0}, {"hp", 2.5}});
        e.set("growth_bonus", eng::Dict{{"defense", 0.05}});
        out.push_back(e);
    }
    return out;
}

void BM_Births10000(benchmark::State& state) {
    use_shipped_data();
    const eng::Array ids = pet_db::get_all_pet_ids();
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(pet_db::make_warehouse_entry(ids[i % ids.size()].as_text(), 1));
    // Counts single births, so the reported rate is per pet and not per pass of 10,000.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Births10000)->Unit(benchmark::kMillisecond);

void BM_DisplayStatsOf192(benchmark::State& state) {
    use_shipped_data();
    // Built outside the loop and const, so the time covers the stat calculation alone and every
    // pass reads the same entries.
    const std::vector<eng::Dict> pets = warehouse();
    for (auto _ : state)
        for (const eng::Dict& e : pets) benchmark::DoNotOptimize(pet_db::display_stats(e));
    state.SetItemsProcessed(state.iterations() * int64_t(pets.size()));
}
BENCHMARK(BM_DisplayStatsOf192)->Unit(benchmark::kMicrosecond);

void BM_PowerOf192(benchmark::State& state) {
    use_shipped_data();
    const std::vector<eng::Dict> pets = warehouse();
    for (auto _ : state)
        for (const eng::Dict& e : pets) benchmark::DoNotOptimize(pet_db::pet_power(e));
    state.SetItemsProcessed(state.iterations() * int64_t(pets.size()));
}
BENCHMARK(BM_PowerOf192)->Unit(benchmark::kMicrosecond);

void BM_SynthesisRolls10000(benchmark::State& state) {
    use_shipped_data();
    const std::vector<eng::Dict> pets = warehouse();
    // The index wraps at 192: 10,000 rolls are 52 full rounds and 16 more, so the first 16 pets
    // are rolled 53 times in each pass.
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(pet_db::roll_synthesis(pets[size_t(i) % pets.size()]));
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SynthesisRolls10000)->Unit(benchmark::kMillisecond);

}  // namespace
