// The combat rules under the load of a big fight: 200 units of both sides, with stat and
// aura passives from the shipped skill table. Damage intakes (plain and skill hits, a fire
// element, thorns striking back), aura gathering cold and warm, the hostility rule over
// every pair, and a capped hit-shape query.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_fx.h"
#include "tests/support/test_unit.h"

namespace {

using testing_support::TestUnit;
using testing_support::UnitKind;

constexpr int UNITS = 200;

// The shared battlefield: unit 0 is the player, 1 to 3 its pets and the other 196 are characters,
// 28 of which get their neighbour as target. The nodes hang in the tree, so the pointers in units
// hold only as long as the tree does.
struct Fight {
    eng::SceneTree tree;
    std::vector<TestUnit*> units;  // the player and its pets first, then the characters

    Fight() {
        game::skill_db::load_skills_config();
        eng::Node* scene = tree.root()->make_child<eng::Node3D>("World");
        // A generator of its own with a fixed seed puts the units in the same places in every run.
        eng::Rng rng(7);
        for (int i = 0; i < UNITS; ++i) {
            const UnitKind kind = i == 0 ? UnitKind::Player : i <= 3 ? UnitKind::Pet : UnitKind::Character;
            auto* u = scene->make_child<TestUnit>(kind);
            u->add_to_group(kind == UnitKind::Player ? "player" : "npc");
            // Layers 2 and 4 are different bits, so a query mask can take the player without the
            // others or the others without the player.
            u->set_collision_layer(kind == UnitKind::Player ? 2 : 4);
            u->set_capsule(0.35f, 1.8f);
            u->set_global_position({float(rng.randf_range(-20, 20)), 0, float(rng.randf_range(-20, 20))});
            u->max_hp = 1e12;
            u->hp_now = 1e12;
            u->stats = eng::Dict{{"defense", 20}, {"magic_resist", 5}, {"thorns", 0.1}, {"elem_amp_fire", 0.2}};
            // Every fifth unit, 40 in all, carries life_aura; the other 160 carry thorns_aura.
            u->repo = eng::Array{"eagle_eye", "tank", "crit_up", i % 5 == 0 ? "life_aura" : "thorns_aura", "fireball"};
            // The link is made in both directions, with pets 1 to 3 in slots 0 to 2. It relies on
            // the player being the first unit in the list.
            if (kind == UnitKind::Pet) {
                u->owner = units.front();
                units.front()->pets[size_t(i - 1)] = u;
            }
            units.push_back(u);
        }
        // Some characters fight each other, as in a siege.
        for (int i = 4; i + 1 < UNITS; i += 7) units[size_t(i)]->target = units[size_t(i + 1)];
        // Comes last, when each unit has its layer, capsule and position; the cylinder bench
        // queries this world without stepping it again.
        tree.step_physics_once();
    }
};

void BM_DamageIntakes(benchmark::State& state) {
    Fight fight;
    // The clock stands still at 1000 ms, so every hit of the bench falls on the same instant. It
    // is global and must be given back after the loop.
    eng::clock::set_fake_ticks_msec(1000);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            TestUnit* target = fight.units[size_t(i % UNITS)];
            // Target and attacker are never the same unit: their indices differ by 6i + 3, which
            // is odd, while 200 is even. For i = 1, unit 10 hits unit 1.
            TestUnit* attacker = fight.units[size_t((i * 7 + 3) % UNITS)];
            // Odd i is a skill hit and even i a plain one. As 200 is even, a given unit takes the
            // same kind each time, 50 hits per pass.
            const double lost = (i & 1) ? target->take_skill_damage(40, 60, attacker, false, "fireball")
                                        : target->take_damage(80, attacker);
            benchmark::DoNotOptimize(lost);
        }
        // Health and the recorded hits go back to the start after each pass, so the lists do not
        // grow with the length of the run.
        for (TestUnit* u : fight.units) {
            u->hp_now = 1e12;
            u->hits.clear();
            u->skill_ids_received.clear();
        }
    }
    eng::clock::use_real_clock();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_DamageIntakes)->Unit(benchmark::kMillisecond);

void BM_AuraQueries(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    Fight fight;
    const eng::Var attack("attack");
    eng::clock::set_fake_ticks_msec(1000);
    for (auto _ : state) {
        // Cold means cleared once per pass, not once per query: each unit is asked five times in a
        // pass, and later queries may find what earlier ones stored.
        if (!warm) game::passive_skills::clear_caches();
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(game::passive_skills::aura_stat(fight.units[size_t(i % UNITS)], attack));
    }
    eng::clock::use_real_clock();
    state.SetLabel(warm ? "warm" : "cold");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AuraQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Counts ordered pairs, a unit with itself included: 200 × 200 = 40000 checks per pass.
void BM_IsEnemyOfEveryPair(benchmark::State& state) {
    Fight fight;
    for (auto _ : state) {
        int enemies = 0;
        for (TestUnit* a : fight.units)
            for (TestUnit* b : fight.units) enemies += game::skill_fx::is_enemy_of(a, b);
        benchmark::DoNotOptimize(enemies);
    }
    state.SetItemsProcessed(state.iterations() * UNITS * UNITS);
}
BENCHMARK(BM_IsEnemyOfEveryPair)->Unit(benchmark::kMillisecond);

void BM_CylinderQuery(benchmark::State& state) {
    Fight fight;
    const eng::Shape cylinder = eng::Shape::cylinder(8.0f, game::skill_fx::HIT_Y_SPAN);
    // Unrotated and centred on x = z = 0, the middle of the square over which the units are
    // spread.
    const eng::Transform3D at{glm::mat3(1.0f), glm::vec3(0, game::skill_fx::HIT_Y_CENTER, 0)};
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<eng::Node*> hits =
            game::skill_fx::query_units(fight.units.front(), cylinder, at, game::skill_fx::NPC_SKILL_MASK);
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = double(found);
}
BENCHMARK(BM_CylinderQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
