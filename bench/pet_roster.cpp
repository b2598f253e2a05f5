// The roster's heavier operations: summon, dismiss and summon again for three pets; the
// player's save state with three summoned pets and 192 entries; a batch synthesis of 95
// sub pets; a batch hatch of 96 eggs; and the aim lock's check among 200 monsters.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/base/save_system.h"
#include "game/game_setup.h"
#include "game/npc/npc.h"
#include "game/player/player.h"
#include "game/settings/settings.h"

namespace {

struct Field {
    eng::SceneTree tree;
    eng::Node* scene = nullptr;
    game::Player* hero = nullptr;

    Field() {
        eng::random::seed(5);
        game::game_setup::install(tree);
        // The hatch and the learning save; the bench keeps its save out of the user's folder.
        game::save_system::set_alternative_save_path("/tmp/bench_pet_roster_save.json");
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Field"));
        tree.step(0.0);
        scene = tree.current_scene();
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({200, 1, 200}));
        std::unique_ptr<eng::Node> made = tree.load_scene(game::Player::SCENE_PATH);
        hero = scene->add_child(std::unique_ptr<game::Player>(dynamic_cast<game::Player*>(made.release())));
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        hero->pet_slot_count = 3;
        hero->pet_capacity = 96;
        hero->pet_storage_capacity = 96;
    }
    std::string uid(int64_t i) const { return eng::text(hero->_pet_warehouse[i].as_dict(), "uid"); }
};

void BM_SummonDismissSummonThreePets(benchmark::State& state) {
    Field f;
    for (int i = 0; i < 3; ++i) f.hero->add_pet_to_warehouse(i == 1 ? "dog" : "cat", 10);
    for (auto _ : state) {
        for (int slot = 0; slot < 3; ++slot) f.hero->set_pet_slot(slot, f.uid(slot));
        f.hero->dismiss_all_pets();
        for (int slot = 0; slot < 3; ++slot) f.hero->set_pet_slot(slot, f.uid(slot));
        f.hero->dismiss_all_pets();
        f.tree.step(eng::SceneTree::PHYSICS_DELTA);  // the dismissed bodies are freed
    }
}
BENCHMARK(BM_SummonDismissSummonThreePets)->Unit(benchmark::kMicrosecond);

void BM_CollectSaveStateThreeSummoned192Entries(benchmark::State& state) {
    Field f;
    for (int i = 0; i < 192; ++i) {
        f.hero->add_pet_to_warehouse(i % 2 ? "dog" : "cat", 1 + i % 20);
        if (i < 96) f.hero->store_pet(f.uid(f.hero->_pet_warehouse.size() - 1));
    }
    for (int slot = 0; slot < 3; ++slot) f.hero->set_pet_slot(slot, f.uid(slot));
    for (auto _ : state) benchmark::DoNotOptimize(f.hero->collect_save_state());
}
BENCHMARK(BM_CollectSaveStateThreeSummoned192Entries)->Unit(benchmark::kMicrosecond);

void BM_BatchSynthesisOf95Subs(benchmark::State& state) {
    Field f;
    for (auto _ : state) {
        state.PauseTiming();
        f.hero->_pet_warehouse = eng::Array();
        for (int i = 0; i < 96; ++i) f.hero->add_pet_to_warehouse("cat", 5);
        const std::string main = f.uid(0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.hero->batch_synthesize_into_main(main));
    }
}
BENCHMARK(BM_BatchSynthesisOf95Subs)->Unit(benchmark::kMillisecond);

void BM_BatchHatchOf96Eggs(benchmark::State& state) {
    Field f;
    for (auto _ : state) {
        state.PauseTiming();
        f.hero->_pet_warehouse = eng::Array();
        f.hero->inventory[0] = eng::Dict{{"type", "pet_egg"}, {"stats", eng::Dict()}, {"count", 96}};
        f.hero->max_hp = 1e9;
        f.hero->_hp = 1e9;
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.hero->batch_hatch_pet_eggs());
    }
}
// The hatch saves and the save waits for the disk: runs are timed on the wall clock.
BENCHMARK(BM_BatchHatchOf96Eggs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LockCheckAmong200Monsters(benchmark::State& state) {
    Field f;
    game::settings::set_lock_aim(true);
    eng::Rng rng(3);
    game::Npc* first = nullptr;
    for (int i = 0; i < 200; ++i) {
        auto body = std::make_unique<game::Npc>();
        body->is_aggressive = false;
        body->patrol_enabled = false;
        body->_race = "orc";
        game::Npc* npc = f.scene->add_child(std::move(body));
        npc->set_global_position({float(rng.randf_range(-60, 60)), 0, float(rng.randf_range(-60, 60))});
        if (!first) first = npc;
    }
    for (auto _ : state) {
        // Every monster is hit in turn: the first takes the lock, the rest only tell the pets.
        for (eng::Node* child : f.scene->children())
            if (auto* npc = dynamic_cast<game::Npc*>(child)) f.hero->notify_pets_attack_target(npc);
        f.hero->_update_lock_target(game::Player::LOCK_CHECK_INTERVAL);
    }
}
BENCHMARK(BM_LockCheckAmong200Monsters)->Unit(benchmark::kMicrosecond);

}  // namespace
