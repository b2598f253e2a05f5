// The player body in a fight: hits through its intake (shield, mana shield, thorns back
// onto the attacker, the numbers they show), basic swings with sixteen bodies in the
// melee box, and casts through the skill rules and the effect-object path.

#include <benchmark/benchmark.h>

#include "engine/physics/physics_world.h"
#include "engine/scene/script_registry.h"
#include "game/combat/control_effects.h"
#include "game/effects/skill_effect_object.h"
#include "game/player/player.h"
#include "hero_world.h"
#include "tests/support/test_unit.h"

namespace {

using game::Player;
using testing_support::TestUnit;
using testing_support::UnitKind;

/// An effect object that is shot and goes at once: the cast's own cost without a flight.
class SpentEffect : public eng::Node3D, public game::SkillEffectObject {
public:
    explicit SpentEffect(const eng::Dict&) : eng::Node3D("Effect") {}
    void shoot(const glm::vec3&, double, double, double, eng::Node*, int64_t, double, double, uint32_t) override {
        queue_free();
    }
};

struct Fight : hero_bench::HeroWorld {
    Fight() : HeroWorld("bench_fight_", 9) {
        add_ground(200);
        add_hero([](Player& p) { p.set_facing_yaw(3.14159265358979); });  // facing +z
    }
    TestUnit* unit(glm::vec3 at) {
        auto* u = scene->make_child<TestUnit>(UnitKind::Character, "Foe");
        testing_support::join_kind_groups(*u);
        u->set_capsule(0.1f, 1.8f);
        u->set_global_position(at);
        u->hp_now = u->max_hp = 1e12;
        return u;
    }
    /// Lets every number, toast and freed object of the last batch run out.
    void settle() { tree.step(1.0); }
};

void BM_IntakeHits10000(benchmark::State& state) {
    Fight f;
    Player& p = *f.player;
    TestUnit* attacker = f.unit({0.0f, 0.0f, 3.0f});
    p.max_hp = 1e12;
    p.max_mana = 1e12;
    p._base_stats.set("thorns", 0.2);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            if (i % 500 == 0) {
                state.PauseTiming();
                f.settle();
                p._hp = 1e12;
                p._mana = 1e12;
                game::skill_effects::apply_timer(&p, game::skill_effects::MANA_SHIELD_KEY, 1e6);
                state.ResumeTiming();
            }
            // Half the hits meet a shield, the other half the mana shield alone.
            if (i % 2 == 0 && p._shield <= 0.0) p._apply_shield(200.0);
            if (i % 2 == 0) benchmark::DoNotOptimize(p.take_damage(60.0, attacker));
            else benchmark::DoNotOptimize(p.take_skill_damage(30.0, 30.0, attacker, false, "fireball"));
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_IntakeHits10000)->Unit(benchmark::kMillisecond);

void BM_MeleeSwings1000With16InTheBox(benchmark::State& state) {
    Fight f;
    Player& p = *f.player;
    std::vector<TestUnit*> foes;
    for (int i = 0; i < 16; ++i) foes.push_back(f.unit({-0.45f + 0.3f * float(i % 4), 0.0f, 0.3f + 0.4f * float(i / 4)}));
    p._base_stats.set("lifesteal", 0.05);
    f.tree.step(1.0 / 60.0);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            if (i % 100 == 0) {
                state.PauseTiming();
                f.settle();
                for (TestUnit* u : foes) u->hits.clear();
                p._hp = 1.0;
                state.ResumeTiming();
            }
            p._do_melee_damage("right");
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MeleeSwings1000With16InTheBox)->Unit(benchmark::kMillisecond);

void BM_Casts1000(benchmark::State& state) {
    eng::scripts::register_class<SpentEffect>("scripts/fireball");
    Fight f;
    Player& p = *f.player;
    f.unit({0.0f, 0.0f, 4.0f});
    for (const char* id : {"fireball", "berserk", "full_armament", "taunt"}) p._learned_skills.push_back(id);
    p._refresh_skill_repo();
    const std::array<const char*, 4> rotation = {"fireball", "berserk", "fireball", "taunt"};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            if (i % 100 == 0) {
                state.PauseTiming();
                f.settle();
                state.ResumeTiming();
            }
            p._skill_cooldowns.clear();
            p._mana = 1000.0;
            benchmark::DoNotOptimize(p.cast_skill(rotation[size_t(i) % rotation.size()]));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    eng::scripts::unregister_script("scripts/fireball");
}
BENCHMARK(BM_Casts1000)->Unit(benchmark::kMillisecond);

}  // namespace
