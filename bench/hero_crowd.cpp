// One game step (AI, physics, combat) of the hero fighting a crowd: 25 to 400 orcs on a
// ring around the hero chase and strike it while it fights back with automatic combat
// (basic attack and three skills). Nobody dies while it is measured. The step runs on one
// core; "per_monster_s" shows how the step grows with the crowd (flat is the aim; the budget
// is under 1 ms at 100 monsters). Every crowd size is measured over the same 20 s of the fight
// (1200 steps after the first second): left to choose, the library ran a large crowd for a few
// hundred steps, while it still pressed in around the hero, and a small one for thousands,
// mostly standing and striking, and the figures per monster compared two kinds of step.

#include <benchmark/benchmark.h>

#include <cmath>

#include "hero_world.h"
#include "game/npc/npc.h"

namespace {

constexpr double STEP = 1.0 / 60.0;

struct Brawl : hero_bench::HeroWorld {
    std::vector<eng::NodeRef<game::Npc>> crowd;

    explicit Brawl(int monsters) : HeroWorld("bench_hero_crowd_", 21) {
        add_ground(400);
        add_hero();
        for (int i = 0; i < monsters; ++i) {
            auto npc = std::make_unique<game::Npc>();
            npc->patrol_enabled = false;
            npc->is_aggressive = true;
            npc->_race = "orc";
            game::Npc* placed = scene->add_child(std::move(npc));
            // Rings of 4 to 16 m, so the crowd closes in over the first second.
            const double angle = 6.2831853 * i / monsters;
            const float r = 4.0f + 12.0f * float(i % 7) / 6.0f;
            const glm::vec3 at(r * float(std::cos(angle)), 0.0f, r * float(std::sin(angle)));
            placed->set_global_position(at);
            placed->set_patrol_home(at);
            placed->_add_threat(player, 1.0, false);
            crowd.emplace_back(placed);
        }
        player->max_hp = 1e12;
        hero_bench::fight_automatically(*player);
        heal();
        for (int i = 0; i < 60; ++i) tree.step(STEP);  // the crowd reaches the hero
    }
    void heal() {
        player->set_hp(1e12);
        for (const auto& ref : crowd)
            if (game::Npc* npc = ref.get()) npc->set_hp(1e12);
    }
};

void BM_HeroAgainstCrowdStep(benchmark::State& state) {
    const int monsters = int(state.range(0));
    Brawl brawl(monsters);
    int frames = 0;
    for (auto _ : state) {
        brawl.tree.step(STEP);
        if (++frames % 600 == 0) brawl.heal();
    }
    int standing = 0;
    for (const auto& ref : brawl.crowd) standing += ref.get() != nullptr;
    state.counters["monsters"] = standing;
    // Seconds of step per monster (printed with an SI prefix: 12u is 12 µs).
    state.counters["per_monster_s"] = benchmark::Counter(double(state.iterations()) * monsters,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HeroAgainstCrowdStep)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Iterations(1200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
