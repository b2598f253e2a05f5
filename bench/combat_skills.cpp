// The skill engine under the load of a big fight of 200 units: area casts that search
// everyone around (taunt, silence, cleanse, self-destruct), the per-frame duties of every
// unit carrying timers, a slow, burn and poison, and visuals made and freed.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/poison.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/slows.h"
#include "tests/support/test_unit.h"

namespace {

namespace se = game::skill_effects;
using testing_support::TestUnit;
using testing_support::UnitKind;

constexpr int UNITS = 200;
constexpr double FRAME = 1.0 / 60.0;

// The shared battlefield: a current scene with 200 units, the health, mana and threat that
// restore() sets back between passes, and frames() to let time run. The scene owns the units; the
// list only points at them.
struct Fight {
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    std::vector<TestUnit*> units;  // the player first, then characters of two sides

    Fight() {
        game::skill_db::load_skills_config();
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("World"));
        tree.step(0.0);
        // Read after the zero-length step that follows the scene change; the units are then made
        // as children of this node.
        scene = tree.current_scene();
        eng::Rng rng(11);
        for (int i = 0; i < UNITS; ++i) {
            const UnitKind kind = i == 0 ? UnitKind::Player : UnitKind::Character;
            auto* u = scene->make_child<TestUnit>(kind);
            u->add_to_group(kind == UnitKind::Player ? "player" : "npc");
            u->set_global_position({float(rng.randf_range(-15, 15)), 0, float(rng.randf_range(-15, 15))});
            // The faction alternates with the index, which gives two sides of 100 mixed over the
            // same ground.
            u->faction = i % 2 ? "monsters" : "";
            u->max_hp = 1e9;
            u->max_mana = 500;
            u->repo = eng::Array{"tank", "crit_up", "fireball"};
            units.push_back(u);
        }
        // The constructor ends with the same call that ends a pass, so the first pass starts with
        // the same health, mana, threat and stun as the later ones.
        restore();
    }
    void restore() {
        for (TestUnit* u : units) {
            u->hp_now = 1e9;
            // Below the maximum of 500, so there is mana to spend and also room to gain some.
            u->mana_now = 300;
            u->dead = false;
            u->threat.clear();
            u->stun = 1.0;  // something for the cleanse to lift
        }
    }
    // Sixty frames are one second of game time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(FRAME);
    }
};

void BM_AreaCasts(benchmark::State& state) {
    Fight fight;
    const char* casts[] = {"taunt", "silence", "angel_light", "self_destruct"};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // 37 and 200 share no factor, so 200 casts in a row use each unit once, five times per
            // pass. As 4 divides 200, a unit keeps its spell: i = 1 is unit 37 with silence, and
            // so is i = 201.
            TestUnit* caster = fight.units[size_t((i * 37) % UNITS)];
            benchmark::DoNotOptimize(se::apply(caster, casts[i % 4]));
            // A caster that its own spell has killed stands up at once, so later casts do not meet
            // fewer and fewer living units.
            if (caster->dead) caster->dead = false, caster->hp_now = 1e9;
            if (i % 10 == 9) fight.frames(1);  // the visuals of the casts come and go
        }
        // The clean-up is not timed. A second of frames comes first, for the visuals still
        // playing, then the effect state is reset and the units are restored.
        state.PauseTiming();
        fight.frames(60);
        se::reset();
        fight.restore();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AreaCasts)->Unit(benchmark::kMillisecond);

void BM_StatusFrames(benchmark::State& state) {
    Fight fight;
    TestUnit* source = fight.units.front();
    for (auto _ : state) {
        // Putting the effects on is not timed, only the ticking that follows.
        state.PauseTiming();
        for (TestUnit* u : fight.units) {
            // A pass ticks 600 frames, or 10 seconds: the 6 second timer runs out on the way,
            // while those of 12 and 20 seconds last to the end. So both a running and an expired
            // timer are measured.
            se::apply_timer(u, se::SILENCE_KEY, 12);
            se::apply_timer(u, se::FORBID_HEAL_KEY, 6);
            se::apply_timer(u, se::MANA_SHIELD_KEY, 20);
            se::apply_stat_mod(u, {}, {}, 8, 0.5);
            se::apply_slow(u, 10, 0.7, 0.7);
            game::burn::apply(u, 30, 10, 3, source);
            game::poison::apply(u, source);
        }
        state.ResumeTiming();
        for (int frame = 0; frame < 600; ++frame)
            for (TestUnit* u : fight.units) {
                // The duties are called directly and the tree is not stepped here, so the time
                // holds no other work of a frame.
                se::tick(u, FRAME);
                se::tick_hp_regen(u, FRAME);
                game::poison::tick(u, FRAME);
                game::burn::tick(u, FRAME);
                benchmark::DoNotOptimize(se::effective_move_speed(u));
                benchmark::DoNotOptimize(se::total_attack_speed(u));
            }
        state.PauseTiming();
        fight.frames(2);
        fight.restore();
        state.ResumeTiming();
    }
    // One item is one unit in one frame, 120000 per pass.
    state.SetItemsProcessed(state.iterations() * 600 * UNITS);
}
BENCHMARK(BM_StatusFrames)->Unit(benchmark::kMillisecond);

void BM_VisualsMadeAndFreed(benchmark::State& state) {
    Fight fight;
    const eng::Dict cone{{"cone_distance", 5.0}, {"cone_angle", 120.0}};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // As 10 divides 200, a unit gets the same kind of visual each time: unit 13 always has
            // the heal beam. Each kind is made 100 times per pass.
            TestUnit* u = fight.units[size_t(i % UNITS)];
            // The modulo closes the ring: unit 199 is paired with unit 0.
            TestUnit* other = fight.units[size_t((i + 1) % UNITS)];
            switch (i % 10) {
                case 0: se::_pulse(u, 4.0, se::_SLOW_COLOR); break;
                case 1: se::_body_flash(u, se::SILENCE_FX_GROUP, se::_SILENCE_COLOR, 1.1); break;
                case 2: se::_cone_fan(u, cone, se::_LOST_COLOR); break;
                case 3: se::_heal_beam(u); break;
                case 4: se::_transfer_beam(u, other, true); break;
                case 5: se::_thunder_bolt(u); break;
                case 6: se::_slow_mark(u); break;
                case 7: se::_lost_mark(u); break;
                case 8: se::float_text(u, "+12", se::_MANA_COLOR); break;
                default: se::_refresh_invincible_visual(u); break;
            }
        }
        // The marks and the invincible visual are taken off by explicit calls, made for every unit
        // whether or not it was given one in this pass. This and the frames after it are part of
        // the time.
        for (TestUnit* u : fight.units) {
            se::_clear_slow_mark(u);
            se::_clear_lost_mark(u);
            se::_remove_invincible_visual(u);
        }
        fight.frames(60);  // every animation is over and everything is freed
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_VisualsMadeAndFreed)->Unit(benchmark::kMillisecond);

}  // namespace
