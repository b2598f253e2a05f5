// Automatic combat's decision step among monsters: a step that keeps its target (the usual
// case), a step that searches every monster because none may be fought (humans only), and
// a whole 60 Hz world step of the player and its monsters with automatic combat on.

#include <benchmark/benchmark.h>

#include <cmath>

#include "hero_world.h"
#include "game/hud/auto_combat.h"
#include "game/npc/npc.h"

namespace {

using game::AutoCombat;
using game::Npc;
using game::Player;

constexpr double STEP = 1.0 / 60.0;

struct Field : hero_bench::HeroWorld {
    AutoCombat* controller = nullptr;

    /// The player among `monsters` orcs (or humans) on a ring of 3 to 11 m, switched on
    /// with the basic attack and a rotation of three of its skills.
    Field(int monsters, const char* race) : HeroWorld("bench_auto_combat_", 11) {
        add_ground(200);
        add_hero();
        controller = dynamic_cast<AutoCombat*>(player->_auto_controller.get());

        for (int i = 0; i < monsters; ++i) {
            auto npc = std::make_unique<Npc>();
            npc->patrol_enabled = false;
            npc->is_aggressive = false;
            npc->_race = race;
            Npc* placed = scene->add_child(std::move(npc));
            const double angle = 6.2831853 * i / monsters;
            const float r = 3.0f + 8.0f * float(i % 5) / 4.0f;
            const glm::vec3 at(r * float(std::cos(angle)), 0.0f, r * float(std::sin(angle)));
            placed->set_global_position(at);
            placed->set_patrol_home(at);
            placed->_hp = 1e12;
        }

        hero_bench::fight_automatically(*player);
        tree.step(STEP);
    }
};

void BM_StepActionKeepingItsTarget(benchmark::State& state) {
    Field f(int(state.range(0)), "orc");
    for (auto _ : state) benchmark::DoNotOptimize(f.controller->step_action(STEP));
    state.counters["has_target"] = f.controller->current_target() ? 1 : 0;
}
BENCHMARK(BM_StepActionKeepingItsTarget)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_StepActionSearchingEveryStep(benchmark::State& state) {
    Field f(int(state.range(0)), "human");
    // A step as long as the scan interval: every step searches every monster and refuses it.
    for (auto _ : state) benchmark::DoNotOptimize(f.controller->step_action(AutoCombat::SCAN_INTERVAL));
    state.counters["has_target"] = f.controller->current_target() ? 1 : 0;
}
BENCHMARK(BM_StepActionSearchingEveryStep)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_WorldStepWithAutomaticCombat(benchmark::State& state) {
    Field f(int(state.range(0)), "orc");
    f.player->set_auto_combat_enabled(state.range(1) != 0);
    for (auto _ : state) {
        f.tree.step(STEP);
        f.player->_hp = f.player->_total_max_hp();
    }
}
BENCHMARK(BM_WorldStepWithAutomaticCombat)
    ->Args({16, 1})
    ->Args({16, 0})
    ->ArgNames({"monsters", "auto"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
