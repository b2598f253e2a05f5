#pragma once
// A headless tree with a fake clock for combat tests: units of every kind (TestUnit)
// spawned into their groups, a skill table of the test's own when it wants one, and every
// rule module's per-unit state forgotten between tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "game/base/floating_text.h"
#include "game/combat/burn.h"
#include "game/combat/poison.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_effects.h"
#include "support/game_data_fixture.h"
#include "support/test_unit.h"

namespace testing_support {

/// A headless tree with a current scene to put units in, a frozen clock and clean rule modules.
class CombatTest : public GameDataTest {
protected:
    eng::SceneTree tree;
    eng::Node* scene = make_scene();

    void SetUp() override {
        GameDataTest::SetUp();
        forget_rules();
        eng::clock::set_fake_ticks_msec(100000);
        eng::random::seed(20240611);
    }
    void TearDown() override {
        forget_rules();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    /// A unit of the kind at (x, 0, z) in its kind's groups, facing +z.
    TestUnit* spawn(UnitKind kind, float x = 0.0f, float z = 0.0f, std::string name = "Unit") {
        auto* u = scene->make_child<TestUnit>(kind, std::move(name));
        join_kind_groups(*u);
        u->set_global_position({x, 0.0f, z});
        return u;
    }
    /// A pet of the owner in its battle-pet slot.
    TestUnit* spawn_pet(TestUnit* owner, int slot, float x = 0.0f, float z = 0.0f) {
        TestUnit* pet = spawn(UnitKind::Pet, x, z, "Pet");
        pet->owner = owner;
        owner->pets[size_t(slot)] = pet;
        return pet;
    }
    /// Replaces the skill table with the test's own (a JSON object of id -> entry).
    void use_skills(std::string_view json) {
        if (!own_root_) use_own_data_root();
        own_root_ = true;
        write_data("data/skills.json", json);
        game::DataLoader::clear_cache_for_tests();
        game::skill_db::reset();
        game::passive_skills::clear_caches();
    }
    /// Moves both clocks on; the tree is not stepped.
    void advance(double seconds) { eng::clock::advance_fake(seconds); }
    void end_frame() { tree.step(0.0); }

    bool own_root_ = false;

    /// "World" as the tree's current scene, as a running game has one.
    eng::Node* make_scene() {
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("World"));
        tree.step(0.0);
        return tree.current_scene();
    }
    static void forget_rules() {
        game::skill_db::reset();
        game::skill_effects::reset();
        game::burn::clear_all();
        game::poison::reset();
        game::passive_skills::clear_caches();
        game::floating_text::reset();
    }
};

}  // namespace testing_support
