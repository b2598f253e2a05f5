// The pet screens' rebuilds with full lists: a warehouse refresh with 96 pets, a storage
// keystroke with 96 + 96 pets, a synthesis page rebuild with a main pet set among 96, and
// one confirmed one-click synthesis of 95 sub pets through the page.

#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/ui/line_edit.h"
#include "game/base/save_system.h"
#include "game/game_setup.h"
#include "game/pet_screens/pet_keeper_ui.h"
#include "game/pet_screens/pet_warehouse_ui.h"
#include "game/player/player.h"

namespace {

// Puts a hero on a flat ground, gives them pets and calls the pet screens' own handlers directly,
// with no input events. Each benchmark builds its own Field, so no pets carry over from one to the
// next. Three of them fill the lists before a screen opens, while the batch synthesis refills the
// warehouse with the keeper already open. The frame's end, which frees discarded nodes, runs while
// the timer is paused.
struct Field {
    eng::SceneTree tree;
    game::Player* hero = nullptr;

    Field() {
        eng::random::seed(7);
        game::game_setup::install(tree);
        // Redirects saving before the hero exists, so that a save made during the run does not
        // land in the usual save file.
        game::save_system::set_alternative_save_path("/tmp/bench_pet_lists_save.json");
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("Field"));
        tree.step(0.0);
        eng::Node* scene = tree.current_scene();
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        ground->set_position({0, -0.5f, 0});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({200, 1, 200}));
        std::unique_ptr<eng::Node> made = tree.load_scene(game::Player::SCENE_PATH);
        // Ownership passes from the loaded scene to the tree; hero is a plain pointer that is
        // valid as long as the tree keeps the player.
        hero = scene->add_child(std::unique_ptr<game::Player>(dynamic_cast<game::Player*>(made.release())));
        tree.step(eng::SceneTree::PHYSICS_DELTA);
        hero->pet_capacity = 96;
        hero->pet_storage_capacity = 96;
    }
    // Types repeat every 6 pets and levels every 30, so i = 31 gives a level 2 dog and there are
    // 30 different pairs. The first pets stay in the warehouse; each later one is stored as soon
    // as it is added, found by its uid at the last index.
    void fill(int warehouse, int stored) {
        static const char* types[] = {"cat", "dog", "owl", "bee", "slime", "fox"};
        for (int i = 0; i < warehouse + stored; ++i) {
            hero->add_pet_to_warehouse(types[i % 6], 1 + i % 30);
            if (i >= warehouse) hero->store_pet(uid(int64_t(hero->_pet_warehouse.size()) - 1));
        }
    }
    std::string uid(int64_t i) const { return eng::text(hero->_pet_warehouse[i].as_dict(), "uid"); }
    game::PetWarehouseUI* warehouse() const { return dynamic_cast<game::PetWarehouseUI*>(hero->_screen(&game::Player::_pet_ui)); }
    game::PetKeeperUI* keeper() const { return dynamic_cast<game::PetKeeperUI*>(hero->_screen(&game::Player::_pet_keeper_ui)); }
    /// Frees what the last rebuild discarded, as the end of a frame does.
    void end_frame() { tree.step(0.0); }
};

void BM_WarehouseRefresh96Pets(benchmark::State& state) {
    Field f;
    f.fill(96, 0);
    f.hero->set_pet_warehouse_open(true);
    for (auto _ : state) {
        f.warehouse()->refresh();
        state.PauseTiming();
        f.end_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WarehouseRefresh96Pets)->Unit(benchmark::kMicrosecond);

void BM_StorageKeystroke96Plus96(benchmark::State& state) {
    Field f;
    f.fill(96, 96);
    f.hero->show_pet_keeper(nullptr);
    f.keeper()->_go_page("storage");
    eng::ui::LineEdit* field = f.keeper()->store_search();
    bool typed = false;
    for (auto _ : state) {
        // The flag flips first, so odd passes type a filter and even passes clear it; a repeated
        // text would not show both costs.
        typed = !typed;
        field->set_text(typed ? "猫" : "");
        // Emitted here with the text just set, so the listeners' work falls inside the timed part.
        field->text_changed.emit(field->get_text());
        state.PauseTiming();
        f.end_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StorageKeystroke96Plus96)->Unit(benchmark::kMicrosecond);

void BM_SynthesisPageRebuild(benchmark::State& state) {
    Field f;
    f.fill(96, 0);
    f.hero->show_pet_keeper(nullptr);
    f.keeper()->_on_goto_synth();
    // The main pet must be chosen before the loop, or the rebuild would show a page without one.
    f.keeper()->_on_synth_card_pressed(f.uid(0));
    for (auto _ : state) {
        f.keeper()->refresh();
        state.PauseTiming();
        f.end_frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SynthesisPageRebuild)->Unit(benchmark::kMicrosecond);

void BM_OneClickBatchOf95Subs(benchmark::State& state) {
    Field f;
    f.hero->show_pet_keeper(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass starts again from 96 equal cats: one main and 95 subs. The uid is read anew
        // because the entries are new.
        f.hero->_pet_warehouse = eng::Array();
        for (int i = 0; i < 96; ++i) f.hero->add_pet_to_warehouse("cat", 5);
        f.keeper()->_on_goto_synth();
        f.keeper()->_on_synth_card_pressed(f.uid(0));
        f.end_frame();
        state.ResumeTiming();
        f.keeper()->_on_synth_batch_confirmed();
    }
}
BENCHMARK(BM_OneClickBatchOf95Subs)->Unit(benchmark::kMillisecond);

}  // namespace

