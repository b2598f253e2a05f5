// Pets among a crowd: one physics step of the hero, three summoned pets and 100 or 400
// calm monsters on a ground among pillars (the pets pick targets, chase and bite), and
// 1,000 summons and dismissals of a battle pet through the roster.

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
#include "game/pets/pet.h"
#include "game/player/player.h"
#include "kept_setup.h"

namespace {

// Fills a square ground with pillars, harmless monsters and a hero with three pets, lets them run
// until the pets are busy, and then times whole physics steps. All positions come from one local
// generator with a fixed seed, so a given monster count has the same layout each time. Health is
// topped up now and then to keep the crowd alive during long runs. The summon benchmark uses the
// same Field with no monsters.
constexpr float HALF_SIZE = 40.0f;

struct Field {
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    game::Player* hero = nullptr;
    std::vector<eng::NodeRef<game::Npc>> monsters;

    explicit Field(int count) {
        eng::random::seed(5);
        game::game_setup::install(tree);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Field"));
        tree.step(0.0);
        scene = tree.current_scene();
        add_static(eng::Shape::box({HALF_SIZE * 2, 1, HALF_SIZE * 2}), {0, -0.5f, 0});
        eng::Rng rng(17);
        // Pillars are 4 m high and centred at 2 m, so they stand on the ground, whose top is at
        // height 0.
        for (int i = 0; i < 30; ++i)
            add_static(eng::Shape::cylinder(0.8f, 4.0f),
                       {float(rng.randf_range(-HALF_SIZE, HALF_SIZE)), 2.0f, float(rng.randf_range(-HALF_SIZE, HALF_SIZE))});
        std::unique_ptr<eng::Node> made = tree.load_scene(game::Player::SCENE_PATH);
        hero = scene->add_child(std::unique_ptr<game::Player>(dynamic_cast<game::Player*>(made.release())));
        hero->set_global_position({0, 0, 0});
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<eng::Node> body = tree.load_scene(game::npc::body_scene_for("green_blob"));
            std::unique_ptr<game::Npc> npc(dynamic_cast<game::Npc*>(body.release()));
            npc->apply_type_config("green_blob");
            npc->is_aggressive = false;
            // Keeps 2 m from the edge: both coordinates lie between -38 and 38.
            const glm::vec3 at(float(rng.randf_range(-HALF_SIZE + 2, HALF_SIZE - 2)), 0,
                               float(rng.randf_range(-HALF_SIZE + 2, HALF_SIZE - 2)));
            game::Npc* placed = scene->add_child(std::move(npc));
            placed->set_global_position(at);
            // The patrol home is set to the same spot, so it agrees with where the monster was
            // placed.
            placed->set_patrol_home(at);
            placed->max_hp = 1e12;
            monsters.emplace_back(placed);
        }
        hero->pet_slot_count = 3;
        for (int slot = 0; slot < 3; ++slot) {
            // Pets are added in slot order, so the slot number also serves as the warehouse index
            // in the next call.
            hero->add_pet_to_warehouse(slot == 0 ? "cat" : slot == 1 ? "dog" : "fox", 10);
            hero->_summon_pet_at_slot(slot, slot);
        }
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        heal();
        // Warm-up steps, so that timing starts with the pets already in action and not with the
        // first moments after the summons.
        for (int i = 0; i < 120; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
    void add_static(const eng::Shape& shape, const glm::vec3& at) {
        auto* body = scene->make_child<eng::StaticBody3D>("Static");
        body->set_position(at);
        body->make_child<eng::CollisionShape3D>(shape);
    }
    // Refills monsters to the maximum given in the constructor and pets to their own total.
    // References whose node is gone give null and are skipped.
    void heal() {
        for (const auto& ref : monsters)
            if (game::Npc* npc = ref.get()) npc->set_hp(1e12);
        for (const auto& ref : hero->_active_pets)
            if (auto* pet = dynamic_cast<game::Pet*>(ref.get())) pet->set_hp(pet->_total_max_hp());
    }
};

void BM_PetsAmongMonstersStep(benchmark::State& state) {
    // The setup is held by kept_setup and only referred to here, so this function does not destroy
    // it on return.
    Field& field = bench_support::kept_setup<Field>(int(state.range(0)));
    int frames = 0;
    for (auto _ : state) {
        field.tree.step(eng::SceneTree::PHYSICS_DELTA);
        // The counter is raised first, so the first refill comes after step 600 and not at once.
        if (++frames % 600 == 0) field.heal();
    }
    state.counters["monsters"] = double(state.range(0));
}
BENCHMARK(BM_PetsAmongMonstersStep)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_SummonAndDismiss1000(benchmark::State& state) {
    Field field(0);
    game::Player* hero = field.hero;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            hero->_summon_pet_at_slot(0, 0);
            hero->dismiss_pet_slot(0, false);
            // Steps at i = 49, 99 and so on, 20 times per pass, so no more than 50 dismissed
            // bodies wait to be freed.
            if (i % 50 == 49) field.tree.step(0.0);
        }
        field.tree.step(0.0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SummonAndDismiss1000)->Unit(benchmark::kMillisecond);

}  // namespace
