#pragma once
// A running tree with a current scene on flat static ground, the game's scene types and
// HUD builders registered, a fake clock, a seeded generator, a save file of the test's own
// and every module's run state reset: player bodies spawned here start up exactly as a
// scene driver makes them start.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/animation_player.h"
#include "engine/render/label3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/sprite3d.h"
#include "engine/ui/label.h"
#include "game/base/cloud_buffer.h"
#include "game/base/save_system.h"
#include "game/game_setup.h"
#include "game/items/mesh_normals.h"
#include "game/player/player.h"
#include "game/player/player_hud.h"
#include "game/world/world_travel.h"
#include "support/game_data_fixture.h"
#include "support/reset_run.h"
#include "support/test_unit.h"
#include "game/base/floating_text_pool.h"

namespace testing_support {

/// A controller of the test's own: it records what the body asked, wants a fixed intent and
/// fights the target it is given.
class ScriptedController : public eng::Node, public game::AutoCombatControl {
public:
    ScriptedController() : eng::Node("AutoCombat") {}
    void setup(game::Player*) override {}
    void set_enabled(bool) override {}
    void step_consumables() override { ++consumable_steps; }
    std::optional<game::AutoCombatIntent> step_action(double) override {
        ++action_steps;
        return game::AutoCombatIntent{move, face, target.get()};
    }
    void manual_override() override { ++overrides; }
    eng::Node* current_target() const override { return target.get(); }
    glm::vec3 move{0.0f};
    glm::vec3 face{0.0f};
    eng::NodeRef<> target;
    int consumable_steps = 0, action_steps = 0, overrides = 0;
};

class PlayerTest : public GameDataTest {
protected:
    static constexpr double STEP = 1.0 / 60.0;
    static constexpr const char* WORLD_SCENE = "scenes/TestWorld";

    std::unique_ptr<eng::SceneTree> tree_owner = std::make_unique<eng::SceneTree>();
    eng::SceneTree& tree = *tree_owner;
    eng::Node3D* world = nullptr;

    void SetUp() override {
        GameDataTest::SetUp();
        eng::InputMap::instance().reset();
        game::game_setup::install_scene_files(tree);
        tree.add_shared_node(std::make_unique<game::WorldTravel>());
        reset_run(&tree);
        eng::clock::set_fake_unix_time(1'700'000'000.0);
        eng::clock::set_fake_ticks_msec(100000);
        eng::random::seed(20240611);
        game::save_system::set_alternative_save_path((std::filesystem::path(user_dir()) / "save.json").string());
        open_world();
    }

    void TearDown() override {
        tree_owner.reset();
        reset_run();
        game::cloud_buffer::set_android_for_tests(std::nullopt);
        eng::InputMap::instance().reset();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    /// A fresh current scene with ground whose top is at y 0.
    void open_world() {
        auto scene = std::make_unique<eng::Node3D>("World");
        world = scene.get();
        tree.change_scene_to_node(std::move(scene), WORLD_SCENE);
        tree.step(0.0);
        auto* ground = world->make_child<eng::StaticBody3D>("Ground");
        ground->set_position({0.0f, -0.5f, 0.0f});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({400.0f, 1.0f, 400.0f}));
    }

    /// A player body entering the world (start-up runs), then placed, as a scene driver does.
    game::Player* spawn(const std::string& character_id = {}, glm::vec3 at = glm::vec3(0.0f)) {
        auto body = std::make_unique<game::Player>();
        body->set_character_id(character_id);
        game::Player* p = world->add_child(std::move(body));
        p->set_global_position(at);
        return p;
    }

    /// A fighting unit of the kind standing on the ground at `at`, with a body of 0.35 by 1.8.
    TestUnit* spawn_unit(UnitKind kind, glm::vec3 at, std::string name = "Unit") {
        auto* u = world->make_child<TestUnit>(kind, std::move(name));
        join_kind_groups(*u);
        u->set_capsule(0.35f, 1.8f);
        u->set_global_position(at);
        return u;
    }

    /// The rising combat numbers standing in the world now, oldest first.
    std::vector<eng::Label3D*> floating_numbers() const {
        return game::floating_text_pool::showing(world);
    }
    std::vector<std::string> floating_texts() const {
        std::vector<std::string> out;
        for (eng::Label3D* label : floating_numbers()) out.push_back(label->text);
        return out;
    }

    /// One frame of 1/60 s: one physics step and one frame step.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) tree.step(STEP);
    }
    /// Moves both fake clocks and runs frames for that long.
    void run_for(double seconds) {
        const int frames = int(seconds / STEP + 0.5);
        for (int i = 0; i < frames; ++i) {
            eng::clock::advance_fake(STEP);
            tree.step(STEP);
        }
    }
    void press(const std::string& action, bool down = true) { eng::InputState::of(tree).action_press(action, down); }
};

}  // namespace testing_support
