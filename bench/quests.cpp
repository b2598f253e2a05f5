// The quest module on the game's own quest file, with twelve refugee chains registered
// at run time (three in each main city) and forty quests active: a kill report that
// counts for the chains and one that counts for nothing (each walks every quest once),
// the topic choice of every giver the game passes, and the save pair of those states.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "game/quests/quest_system.h"

namespace {

namespace quests = game::quest_system;

/// The monster the refugee chains hunt; their stage never fills, so every run counts alike.
constexpr const char* CHAIN_TARGET = "orc_raider";

const std::vector<std::string>& givers() {
    static const std::vector<std::string> list = {"hunter", "pet_keeper", "apprentice_knight", "green_city_lord",
                                                  "maple_city_lord", "north_waste_city_lord", "frost_city_lord",
                                                  "ghost_gatekeeper", "ghost_wizard", "training_mentor", "blacksmith",
                                                  "refugee_FrostCity#2"};
    return list;
}

/// The shipped file, the twelve chains and forty active quests (the chains and 28 file quests,
/// some of them part way through).
struct QuestWorld {
    QuestWorld() {
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        quests::forget_defs();
        eng::Dict saved;
        int active = 0;
        for (const eng::Var& id : quests::all_ids()) {
            if (active == 28) break;
            saved.set(id, eng::Dict{{"state", 1}, {"progress", active % 3}, {"stage", 0}, {"sub", eng::Dict()}});
            ++active;
        }
        quests::from_save(saved);
        for (const char* city : {"GreenCity", "MapleCity", "NorthWasteCity", "FrostCity"})
            for (int slot = 0; slot < 3; ++slot) {
                const std::string key = "refugee_" + std::string(city) + "#" + std::to_string(slot);
                const eng::Dict kill{{"kind", "kill"}, {"target", CHAIN_TARGET}, {"count", 1000000000}, {"label", "兽人掠夺者"}};
                quests::register_runtime_def(key, eng::Dict{{"name", "难民的请求"}, {"giver", key}, {"giver_name", "难民"}, {"chain", true},
                                                             {"stages", eng::Array{eng::Dict{{"objective", kill}},
                                                                                   eng::Dict{{"objective", eng::Dict{{"kind", "turn_in_item"}, {"target", "potion"}, {"count", 3}}}},
                                                                                   eng::Dict{{"objective", eng::Dict{{"kind", "kill"}, {"target", "green_city_lord"}, {"assassinate", true}}}}}}});
                quests::accept(key);
            }
    }
    ~QuestWorld() {
        quests::reset();
        quests::forget_defs();
        eng::paths::set_data_root("");
    }
};

void BM_NotifyKillCountingTheChains(benchmark::State& state) {
    QuestWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(quests::notify_kill(CHAIN_TARGET));
    state.counters["quests"] = double(quests::all_ids().size());
    state.counters["active"] = double(quests::active_ids().size());
}
BENCHMARK(BM_NotifyKillCountingTheChains)->Unit(benchmark::kMicrosecond);

void BM_NotifyKillOfNothingAsked(benchmark::State& state) {
    QuestWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(quests::notify_kill("exp_chick"));
}
BENCHMARK(BM_NotifyKillOfNothingAsked)->Unit(benchmark::kMicrosecond);

void BM_DialogueTarget(benchmark::State& state) {
    QuestWorld world;
    const std::string& giver = givers()[size_t(state.range(0))];
    state.SetLabel(giver);
    for (auto _ : state) benchmark::DoNotOptimize(quests::dialogue_target(giver));
}
BENCHMARK(BM_DialogueTarget)->DenseRange(0, 11)->Unit(benchmark::kMicrosecond);

void BM_QuestSaveToSave(benchmark::State& state) {
    QuestWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(quests::to_save());
}
BENCHMARK(BM_QuestSaveToSave)->Unit(benchmark::kMicrosecond);

void BM_QuestSaveFromSave(benchmark::State& state) {
    QuestWorld world;
    const eng::Dict saved = quests::to_save();
    for (auto _ : state) quests::from_save(saved);
    state.counters["entries"] = double(saved.size());
}
BENCHMARK(BM_QuestSaveFromSave)->Unit(benchmark::kMicrosecond);

}  // namespace
