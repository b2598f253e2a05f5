// The pet screens' per-frame and per-change costs: a detail-window refresh of a summoned
// pet beside a 216-cell bag, and one frame of the team row with three pets.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/game_setup.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pet_screens/pet_team_hud.h"
#include "game/player/player.h"

namespace {

// Summons three pets for a hero on a flat ground, then times one screen at a time by calling its
// methods directly, so the cost of a whole tree step stays out of the figures. The constructor
// does all the summoning, and both benchmarks rely on its result: the pet at warehouse index i
// sits in slot i. Each benchmark has its own Field and finishes its own preparation before its
// loop starts.
struct Field {
    eng::SceneTree tree;
    game::Player* hero = nullptr;

    Field() {
        eng::random::seed(9);
        game::game_setup::install(tree);
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Field"));
        tree.step(0.0);
        eng::Node* scene = tree.current_scene();
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({100, 1, 100}));
        std::unique_ptr<eng::Node> made = tree.load_scene(game::Player::SCENE_PATH);
        hero = scene->add_child(std::unique_ptr<game::Player>(dynamic_cast<game::Player*>(made.release())));
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        // The slot count is raised before the loop below fills slots 0 to 2.
        hero->pet_slot_count = 3;
        for (int i = 0; i < 3; ++i) {
            hero->add_pet_to_warehouse(i == 1 ? "dog" : "cat", 10);
            // Relies on the warehouse starting empty, so that the pet just added is at index i.
            hero->set_pet_slot(i, eng::text(hero->_pet_warehouse[i].as_dict(), "uid"));
        }
        tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
};

void BM_DetailRefreshSummonedPet216Cells(benchmark::State& state) {
    Field f;
    f.hero->inventory_capacity = 216;
    // The array is resized along with the capacity, because the loop below writes to cells by
    // index.
    f.hero->inventory.resize(216);
    // Fills every second cell, 108 in all: i = 0, 4, 8 get hats and i = 2, 6, 10 get swords, 54 of
    // each.
    for (int i = 0; i < 216; i += 2)
        f.hero->inventory[i] = eng::Dict{{"type", i % 4 ? "sword" : "hat"}, {"stats", eng::Dict{{"level", 1}}}, {"count", 1}};
    auto* window = dynamic_cast<game::PetDetailUI*>(f.hero->_screen(&game::Player::_pet_detail_ui));
    // Index 0 is the pet that the constructor put in slot 0, so the window shows a summoned pet.
    window->open(eng::text(f.hero->_pet_warehouse[0].as_dict(), "uid"));
    for (auto _ : state) window->refresh();
}
BENCHMARK(BM_DetailRefreshSummonedPet216Cells)->Unit(benchmark::kMicrosecond);

void BM_TeamRowFrameThreePets(benchmark::State& state) {
    Field f;
    auto* row = dynamic_cast<game::PetTeamHud*>(f.hero->_pet_team_hud.get());
    f.tree.step(1.0 / 60.0);
    for (auto _ : state) {
        row->_update_values();
        // The result is handed over so that the compiler cannot drop the call as unused.
        benchmark::DoNotOptimize(row->_signature());
    }
}
BENCHMARK(BM_TeamRowFrameThreePets)->Unit(benchmark::kMicrosecond);

}  // namespace
