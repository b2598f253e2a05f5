// The touch triggers' share of a physics frame: 30 characters carrying a trigger, among 60
// in the "npc" group, with the player standing within reach behind all of them, so every
// trigger runs its whole test (screens, idle, the fight scan over the group, the front).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/scene_tree.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"
#include "game/player/player.h"
#include "game/quests/quest_giver.h"
#include "game/world/scene_bodies.h"
#include "hero_world.h"

namespace {

namespace bodies = game::scene_bodies;

/// The scene's side of the touch, as the scene drivers give it.
class Host : public eng::Node3D, public game::TouchHost {
public:
    Host() : eng::Node3D("TouchHost") {}
    bool touch_panel_open(const eng::Node* p) const override { return bodies::panel_open(p); }
    bool touch_fighting(const eng::Node* p) const override { return bodies::fighting(p); }
    bool touch_idle(const eng::Node* npc) const override { return bodies::is_idle(npc); }
    void touch_hold_patrol(eng::Node* npc, bool hold) override { bodies::hold_patrol(npc, hold); }
    game::Opened touch_open(eng::Node* p, game::TouchScreen s, eng::Node* npc, const std::string& giver) override {
        return bodies::show_screen(p, s, npc, giver);
    }
};

/// A trigger whose physics step the bench calls by itself.
struct Trigger : game::QuestGiver {
    void step() { _physics_process(1.0 / 60.0); }
};

void BM_ThirtyTriggersAmongSixtyCharacters(benchmark::State& state) {
    hero_bench::HeroWorld world("bench_quest_triggers", 5);
    auto* host = world.scene->add_child(std::make_unique<Host>());
    std::vector<Trigger*> triggers;
    for (int i = 0; i < 60; ++i) {
        std::unique_ptr<eng::Node> made = world.tree.load_scene(game::npc::body_scene_for("green_blob"));
        std::unique_ptr<game::Npc> npc(dynamic_cast<game::Npc*>(made.release()));
        npc->apply_type_config("green_blob");
        npc->set_position({float(i % 2) * 0.2f, 0, 0});
        game::Npc* body = host->add_child(std::move(npc));
        if (i % 2 == 0) {
            auto* t = body->add_child(std::make_unique<Trigger>());
            t->npc = eng::NodeRef<eng::Node3D>(body);
            triggers.push_back(t);
        }
    }
    game::Player& p = world.add_hero([](game::Player& hero) { hero.set_position({0, 0, 1.5f}); });
    for (Trigger* t : triggers) t->player = eng::NodeRef<eng::Node3D>(&p);
    // Calm and idle, as the camp's people stand: the tree is not stepped while measuring.
    for (eng::Node* n : world.tree.get_nodes_in_group("npc"))
        if (auto* npc = dynamic_cast<game::Npc*>(n)) {
            npc->_target.reset();
            npc->_state = game::Npc::S::IDLE;
            npc->set_global_position({0, 0, 0});
        }
    for (auto _ : state) {
        p.set_global_position({0, 0, 1.5f});
        for (Trigger* t : triggers) t->step();
        benchmark::DoNotOptimize(triggers.front()->armed);
    }
    state.counters["triggers"] = double(triggers.size());
    state.counters["npc_group"] = double(world.tree.get_nodes_in_group("npc").size());
}
BENCHMARK(BM_ThirtyTriggersAmongSixtyCharacters)->Unit(benchmark::kMicrosecond);

}  // namespace
