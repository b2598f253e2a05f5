// One player body at work: its physics and frame steps while it walks on open ground and
// among 500 static obstacles, the stat total over every stat key with twelve passives, a
// set and six worn items, and collecting and applying its saved record.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body_3d.h"
#include "game/combat/passive_skills.h"
#include "game/items/item_db.h"
#include "hero_world.h"

namespace {

using game::Player;

/// Every stat key of the game's one vocabulary.
const std::vector<std::string> STAT_KEYS = [] {
    std::vector<std::string> keys = {"attack", "defense", "hp", "mana", "magic_attack", "magic_resist", "melee_range",
                                     "range", "speed", "attack_speed", "hp_regen", "mana_regen", "lifesteal", "thorns",
                                     "thorns_resist", "crit", "crit_damage", "crit_resist", "crit_reduce"};
    for (const char* e : {"wind", "thunder", "water", "fire", "earth", "light", "dark"}) {
        keys.push_back(std::string("elem_amp_") + e);
        keys.push_back(std::string("elem_res_") + e);
    }
    return keys;
}();

struct World : hero_bench::HeroWorld {
    explicit World(int obstacles) : HeroWorld("bench_player_", 5) {
        add_ground(400);
        eng::Rng rng(11);
        for (int i = 0; i < obstacles; ++i) {
            auto* rock = scene->make_child<eng::StaticBody3D>("Obstacle");
            rock->set_position({float(rng.randf_range(-60, 60)), 0.5f, float(rng.randf_range(-60, 60))});
            rock->make_child<eng::CollisionShape3D>(eng::Shape::box({1.0f, 1.0f, 1.0f}));
        }
        add_hero();
    }
};

/// The hero wears six items, three of the golden set, and has twelve passives that act.
void equip_and_learn(Player& p) {
    hero_bench::wear_six(p, "hat", "armor_wood", [](const char* type) { return game::item_db::gen_item_stats(type, 20); });
    for (const char* id : {"attack_up", "magic_up", "hp_up", "mana_up", "defense_up", "magic_resist_up", "crit_up",
                           "crit_damage_up", "crit_resist_up", "crit_reduce_up", "glass_cow", "tank"})
        p._learned_skills.push_back(id);
    p._on_inventory_changed();
}

void BM_PlayerStepsAmongObstacles(benchmark::State& state) {
    World w(int(state.range(0)));
    double angle = 0.0;
    for (auto _ : state) {
        // The stick turns slowly, so the body walks circles into and around the obstacles.
        angle += 0.02;
        w.player->touch_move = {float(std::cos(angle)), float(std::sin(angle))};
        w.tree.step(1.0 / 60.0);
    }
    state.counters["physics_objects"] = double(w.tree.service<eng::PhysicsWorld>().object_count());
}
BENCHMARK(BM_PlayerStepsAmongObstacles)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_TotalStatOverEveryKey(benchmark::State& state) {
    World w(0);
    equip_and_learn(*w.player);
    for (auto _ : state) {
        double sum = 0.0;
        for (const std::string& key : STAT_KEYS) sum += w.player->_total_stat(key);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["keys"] = double(STAT_KEYS.size());
}
BENCHMARK(BM_TotalStatOverEveryKey)->Unit(benchmark::kMicrosecond);

void BM_DerivedTotals(benchmark::State& state) {
    World w(0);
    equip_and_learn(*w.player);
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.player->_total_max_hp() + w.player->_total_max_mana() + w.player->_total_defense() +
                                 w.player->_total_magic_resist() + w.player->_total_attack());
    }
}
BENCHMARK(BM_DerivedTotals)->Unit(benchmark::kMicrosecond);

void BM_RecordCollect(benchmark::State& state) {
    World w(0);
    equip_and_learn(*w.player);
    for (int i = 2; i < 24; ++i) w.player->_inventory_add("potion_blue", game::item_db::gen_item_stats("bow", 10));
    for (auto _ : state) benchmark::DoNotOptimize(w.player->collect_save_state());
}
BENCHMARK(BM_RecordCollect)->Unit(benchmark::kMicrosecond);

void BM_RecordApply(benchmark::State& state) {
    World w(0);
    equip_and_learn(*w.player);
    for (int i = 2; i < 24; ++i) w.player->_inventory_add("bow", game::item_db::gen_item_stats("bow", 10));
    const eng::Dict record{{"player", w.player->collect_save_state()}};
    for (auto _ : state) {
        w.player->apply_saved_state(record, false);
        // The replaced gear models leave at the frame's end, as in play.
        state.PauseTiming();
        w.tree.step(0.0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecordApply)->Unit(benchmark::kMicrosecond);

}  // namespace
