// The codex's two costs that grow with play: the window's completion line, read each
// time it opens, and the codex's share of every save, with every monster type killed in
// every scene it lives in and every item, skill and pet of the shipped data discovered.

#include <benchmark/benchmark.h>

#include "engine/core/json.h"
#include "engine/core/paths.h"
#include "game/base/data_loader.h"
#include "game/codex/codex_state.h"
#include "game/combat/skill_db.h"
#include "game/items/item_db.h"

namespace {

namespace codex = game::codex_state;

void fill_codex() {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    codex::reset();
    for (const eng::Var& id : codex::all_monster_ids()) {
        const std::string type = id.as_text();
        for (const eng::Var& scene : codex::monster_scene_list(type))
            codex::unlock_monster(type, scene.as_text(), codex::drop_union(type));
        codex::unlock_monster(type, "", codex::drop_union(type));
    }
    for (const auto& [item, entry] : game::item_db::load_equip_config()) codex::unlock_equipment(item.as_text());
    for (const auto& [skill, entry] : game::skill_db::load_skills_config()) codex::unlock_skill(skill.as_text());
    for (const eng::Var& pet : codex::all_pet_ids()) codex::unlock_pet(pet.as_text());
}

void BM_CompletionEveryTypeRecorded(benchmark::State& state) {
    fill_codex();
    for (auto _ : state) benchmark::DoNotOptimize(codex::completion());
    codex::reset();
}
BENCHMARK(BM_CompletionEveryTypeRecorded);

void BM_ToSaveEveryTypeRecorded(benchmark::State& state) {
    fill_codex();
    for (auto _ : state) benchmark::DoNotOptimize(eng::json::print(codex::to_save()));
    codex::reset();
}
BENCHMARK(BM_ToSaveEveryTypeRecorded);

}  // namespace
