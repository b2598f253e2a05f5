// One physics step of a crowd of characters: 100 or 400 bodies of two races on a ground
// among 50 pillars, chasing, striking, steering round the pillars and patrolling. They
// are given hit points enough that nobody dies while it is measured.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/npc/npc_config.h"

namespace {

constexpr int PILLARS = 50;
constexpr float HALF_SIZE = 40.0f;

struct Crowd {
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    std::vector<eng::NodeRef<game::Npc>> bodies;

    explicit Crowd(int count) {
        eng::random::seed(5);
        game::game_setup::install(tree);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Field"));
        tree.step(0.0);
        scene = tree.current_scene();
        add_static(eng::Shape::box({HALF_SIZE * 2, 1, HALF_SIZE * 2}), {0, -0.5f, 0});
        eng::Rng rng(17);
        for (int i = 0; i < PILLARS; ++i)
            add_static(eng::Shape::cylinder(0.8f, 4.0f),
                       {float(rng.randf_range(-HALF_SIZE, HALF_SIZE)), 2.0f, float(rng.randf_range(-HALF_SIZE, HALF_SIZE))});
        for (int i = 0; i < count; ++i) {
            const bool orc = i % 2 == 1;
            const std::string type = orc ? "orc" : "green_blob";
            std::unique_ptr<eng::Node> made = tree.load_scene(game::npc::body_scene_for(type));
            std::unique_ptr<game::Npc> npc(dynamic_cast<game::Npc*>(made.release()));
            npc->apply_type_config(type);
            if (orc) npc->_race = "orc";
            // Two camps facing each other, so fights start at once.
            const float x = float(rng.randf_range(3, HALF_SIZE - 2)) * (orc ? -1.0f : 1.0f) * 0.5f;
            const glm::vec3 at(x, 0, float(rng.randf_range(-HALF_SIZE + 2, HALF_SIZE - 2)));
            game::Npc* placed = scene->add_child(std::move(npc));
            placed->set_global_position(at);
            placed->set_patrol_home(at);
            placed->max_hp = 1e12;
            bodies.emplace_back(placed);
        }
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        heal();
        // Let the crowd close in before measuring.
        for (int i = 0; i < 120; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    void add_static(const eng::Shape& shape, const glm::vec3& at) {
        auto* body = scene->make_child<eng::StaticBody3D>("Static");
        body->set_position(at);
        body->make_child<eng::CollisionShape3D>(shape);
    }
    void heal() {
        for (const auto& ref : bodies)
            if (game::Npc* npc = ref.get()) npc->set_hp(1e12);
    }
};

void BM_NpcPhysicsStep(benchmark::State& state) {
    Crowd crowd(int(state.range(0)));
    int frames = 0;
    for (auto _ : state) {
        crowd.tree.step(eng::SceneTree::PHYSICS_DELTA);
        if (++frames % 600 == 0) crowd.heal();
    }
    state.counters["characters"] = double(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NpcPhysicsStep)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
