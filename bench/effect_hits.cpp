// What an effect object's hit costs: 1,000 hits as fireballs flying into a crowd of 100
// characters, and as strike squares (spike fields) landing on 24 characters at once.
// The characters stand still with hit points enough that nobody dies while it is measured.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/effects/effect_registry.h"
#include "game/effects/skill_effect_object.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"

namespace {

constexpr int HITS = 1000;

struct Field {
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    game::Npc* shooter = nullptr;
    std::vector<eng::NodeRef<game::Npc>> crowd;

    Field() {
        eng::random::seed(7);
        game::game_setup::install(tree);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Field"));
        tree.step(0.0);
        scene = tree.current_scene();
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({200, 1, 200}));
        shooter = spawn({-50, 0, -50});
        shooter->_faction_group = "bench";
    }
    game::Npc* spawn(const glm::vec3& at) {
        std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for("orc"));
        std::unique_ptr<game::Npc> npc(dynamic_cast<game::Npc*>(made.release()));
        npc->apply_type_config("orc");
        npc->patrol_enabled = false;
        npc->is_aggressive = false;
        npc->detection_radius = 0.0;
        npc->_move_speed = 0.0;
        npc->_skill_repo.clear();
        npc->max_hp = 1e12;
        game::Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position(at);
        placed->set_patrol_home(at);
        return placed;
    }
    void add_crowd(int count, float spacing) {
        const int side = int(std::ceil(std::sqrt(double(count))));
        for (int i = 0; i < count; ++i)
            crowd.emplace_back(spawn({float(i % side) * spacing, 0, float(i / side) * spacing}));
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        heal();
    }
    void heal() {
        for (const auto& ref : crowd)
            if (game::Npc* npc = ref.get()) npc->set_hp(1e12);
    }
    /// How many of the crowd were hit since the last heal; heals them.
    int64_t count_struck() {
        int64_t n = 0;
        for (const auto& ref : crowd)
            if (game::Npc* npc = ref.get(); npc && npc->hp() < 1e12) ++n;
        heal();
        return n;
    }
};

void BM_FireballHitsIntoACrowd(benchmark::State& state) {
    Field field;
    field.add_crowd(100, 3.0f);
    int64_t hits = 0;
    for (auto _ : state) {
        for (int batch = 0; batch < HITS / 100; ++batch) {
            // One fireball per character, put down half a metre short of it and shot at it.
            for (const auto& ref : field.crowd) {
                game::Npc* npc = ref.get();
                const glm::vec3 at = npc->global_position() + glm::vec3(-0.6f, 1.2f, 0);
                if (auto* ball = game::effect_registry::spawn("scripts/fireball", field.scene, at)) {
                    ball->skill_id = "fireball";
                    ball->shoot({1, 0, 0}, 0, 10, 2.0, field.shooter, 0, 1.0, 0.0, 7);
                }
            }
            int steps = 0;
            while (!field.tree.get_nodes_in_group(game::SkillEffectObject::GROUP).empty())
                field.tree.step(eng::SceneTree::PHYSICS_DELTA), ++steps;
            state.counters["steps_per_volley"] = double(steps);
            hits += field.count_struck();
        }
    }
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(hits);
}
BENCHMARK(BM_FireballHitsIntoACrowd)->Unit(benchmark::kMillisecond);

void BM_StrikeSquareHitsOnTwentyFour(benchmark::State& state) {
    Field field;
    // 24 characters inside a 5 m square 6 m ahead of the shooter along +x.
    field.shooter->set_global_position({0, 0, 0});
    for (int i = 0; i < 24; ++i)
        field.crowd.emplace_back(field.spawn({4.0f + float(i % 6) * 0.8f, 0, -2.0f + float(i / 6) * 1.2f}));
    field.tree.step(eng::SceneTree::PHYSICS_DELTA);
    field.heal();
    int64_t hits = 0;
    for (auto _ : state) {
        for (int cast = 0; cast * 24 < HITS; ++cast) {
            game::SkillEffectObject* square =
                game::effect_registry::spawn("scripts/spike_field", field.scene, {0.6f, 1.2f, 0});
            square->skill_id = "no_entry";  // every key at its default: a 5 m square 6 m ahead
            square->shoot({1, 0, 0}, 0, 10, 0.0, field.shooter, 0, 1.0, 0.0, 7);
            square->effect_node()->queue_free();
            hits += field.count_struck();
        }
        field.tree.step(0.0);
    }
    state.counters["hits"] = benchmark::Counter(double(hits), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(hits);
}
BENCHMARK(BM_StrikeSquareHitsOnTwentyFour)->Unit(benchmark::kMillisecond);

}  // namespace
