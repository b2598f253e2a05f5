// The basic arrow: a straight flight at 22 m/s to its range, one hit on the first enemy
// with the shooter's critical roll and passives, friends and the stealthed passed by.

#include <gtest/gtest.h>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/combat/poison.h"
#include "game/effects/arrow.h"
#include "support/unit_fixture.h"

namespace {

using testing_support::TestUnit;
using testing_support::UnitKind;

// Arrows fly along +z through a scene stepped at 60 Hz, to check how far they go, whom they strike
// and what ends them. SetUp puts the shooter at the origin, body places targets on the line of
// flight, shoot starts an arrow and run lets time pass. An arrow leaves the scene by itself, so
// the tests hold it through a NodeRef, which reads null once it is gone.
class ArrowFlight : public testing_support::CombatTest {
protected:
    static constexpr double STEP = 1.0 / 60.0;
    TestUnit* shooter = nullptr;
    void SetUp() override {
        CombatTest::SetUp();
        shooter = spawn(UnitKind::Player, 0.0f, 0.0f, "Shooter");
    }
    TestUnit* body(UnitKind kind, float z) {
        TestUnit* u = spawn(kind, 0.0f, z);
        u->set_capsule(0.35f, 1.8f);
        u->hp_now = u->max_hp = 500.0;
        return u;
    }
    /// An arrow shot along +z from 1 m up.
    eng::NodeRef<game::Arrow> shoot(double dmg = 40.0, double range = 20.0) {
        auto* arrow = scene->make_child<game::Arrow>();
        arrow->set_global_position({0.0f, 1.0f, 0.6f});
        arrow->shoot({0.0f, 0.0f, 3.0f}, dmg, range, shooter);
        return eng::NodeRef<game::Arrow>(arrow);
    }
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest step; 0.25 / STEP may come out just under 15, and a
        // bare cast would then lose one.
        for (int i = 0; i < int(seconds / STEP + 0.5); ++i) tree.step(STEP);
    }
};

TEST_F(ArrowFlight, ItFliesStraightAt22MetresASecondAndIsGoneAtItsRange) {
    const eng::NodeRef<game::Arrow> arrow = shoot(40.0, 10.0);
    EXPECT_NEAR(glm::length(arrow->direction()), 1.0f, 1e-6f) << "the direction is made unit length";
    // Fifteen steps of 22 / 60 m make 5.5 m. Fifteen more would make 11, past the range of 10, so
    // the arrow ends during the second run.
    run(0.25);
    ASSERT_NE(arrow.get(), nullptr);
    EXPECT_NEAR(arrow->travelled(), 5.5, 1e-6);
    EXPECT_NEAR(arrow->global_position().z, 0.6f + 5.5f, 1e-4f);
    EXPECT_NEAR(arrow->global_position().y, 1.0f, 1e-6f);
    run(0.25);
    EXPECT_EQ(arrow.get(), nullptr) << "10 m flown";
}

TEST_F(ArrowFlight, TheFirstEnemyInItsWayIsHitOnceWithTheShootersRollsAndTheArrowEnds) {
    // Chances of 1.0 here and for the critical hit make both rolls certain.
    use_skills(R"({"sure_poison": {"passive": true, "poison_chance": 1.0}})");
    shooter->repo = eng::Array{"sure_poison"};
    shooter->stats.set("crit", 1.0);
    TestUnit* hidden = body(UnitKind::Character, 3.0f);
    hidden->stealthed = true;
    TestUnit* ally = body(UnitKind::Pet, 4.0f);
    ally->owner = eng::NodeRef<>(shooter);
    TestUnit* first = body(UnitKind::Character, 6.0f);
    TestUnit* second = body(UnitKind::Character, 8.0f);
    const eng::NodeRef<game::Arrow> arrow = shoot(40.0);
    // These 36 steps would carry the arrow 13.2 m, past the enemy at 8 and within its range, so
    // only ending at the first hit spares that one.
    run(0.6);
    EXPECT_DOUBLE_EQ(hidden->hp_now, 500.0) << "a stealthed body is passed through";
    EXPECT_DOUBLE_EQ(ally->hp_now, 500.0) << "so is a friend";
    EXPECT_DOUBLE_EQ(first->hp_now, 500.0 - 40.0 * 1.5) << "a critical hit of the shooter's";
    EXPECT_TRUE(first->hits.front().is_crit);
    EXPECT_TRUE(game::poison::is_poisoned(first)) << "the poison roll of the shooter's passives";
    EXPECT_EQ(first->hits.size(), 1u);
    EXPECT_DOUBLE_EQ(second->hp_now, 500.0) << "the first hit is the last";
    EXPECT_EQ(arrow.get(), nullptr);
}

TEST_F(ArrowFlight, SomethingThatCannotBeHurtStopsIt) {
    auto* crate = scene->make_child<eng::StaticBody3D>("Crate");
    crate->set_collision_layer(2);
    crate->make_child<eng::CollisionShape3D>(eng::Shape::box({1.0f, 2.0f, 0.5f}));
    crate->set_global_position({0.0f, 1.0f, 4.0f});
    TestUnit* behind = body(UnitKind::Character, 6.0f);
    const eng::NodeRef<game::Arrow> arrow = shoot();
    run(0.6);
    EXPECT_EQ(arrow.get(), nullptr);
    EXPECT_DOUBLE_EQ(behind->hp_now, 500.0);
}

}  // namespace
