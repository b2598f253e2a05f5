// The drain channel: when it drains, how much, for how long, whom it makes angry, and
// the beam that joins the two units.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/combat/control_effects.h"
#include "game/combat/drain_channel.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "support/unit_fixture.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// One caster and one enemy, both owned by the scene. The pointers are plain views, so a test that
// frees a unit must not use its pointer after the next frames.
class DrainChannelTest : public CombatTest {
protected:
    TestUnit* caster = nullptr;
    TestUnit* target = nullptr;

    void SetUp() override {
        // The base fixture comes first, because spawn, tree and scene are inherited from it.
        CombatTest::SetUp();
        caster = spawn(UnitKind::Player, 0, 0, "Player");
        caster->max_hp = 500;
        // The caster starts well below both its maxima, so whatever it gains shows in full instead
        // of being cut at the top.
        caster->hp_now = 100;
        caster->max_mana = 200;
        caster->mana_now = 30;
        target = spawn(UnitKind::Character, 0, 2, "Target");
        // The faction is what makes the target an enemy of the player for casts that look for
        // their own target.
        target->faction = "monsters";
        target->max_hp = 1000;
        target->hp_now = 1000;
        target->max_mana = 100;
        target->mana_now = 100;
    }
    // Each step is a sixtieth of a second, so 60 frames are one second, the interval between
    // drains when none is given.
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / 60.0);
    }
    // Null means that no channel is running, which is how the tests recognise its end.
    se::DrainChannel* channel() const { return scene->find_child_of<se::DrainChannel>(false); }
};

TEST_F(DrainChannelTest, TheFirstDrainComesOneIntervalAfterTheCastAndGoesToTheCaster) {
    // This enemy stands as far from the caster as the target does, on the opposite side, so
    // distance cannot decide which of the two is drained.
    TestUnit* behind = spawn(UnitKind::Character, 0, -2, "Behind");
    behind->faction = "monsters";
    behind->max_hp = 1000;
    behind->hp_now = 1000;
    EXPECT_TRUE(se::apply(caster, "life_drain"));
    EXPECT_DOUBLE_EQ(target->hp(), 1000.0);
    // One frame short of a second: nothing has been drained yet, and the next frame brings the
    // first drain of 1% of 1000 = 10.
    frames(59);
    EXPECT_DOUBLE_EQ(target->hp(), 1000.0);
    EXPECT_DOUBLE_EQ(caster->hp(), 100.0);
    frames(1);
    EXPECT_NEAR(target->hp(), 990.0, 1e-9);
    EXPECT_NEAR(caster->hp(), 110.0, 1e-9);
    EXPECT_DOUBLE_EQ(target->get_threat_score(caster), 10.0) << "the whole drain counts as threat";

    // The cast needed a target in reach, but the running channel keeps it at 40 m: 990 * 0.99 =
    // 980.1.
    target->set_global_position({0, 0, 40});
    frames(60);
    EXPECT_NEAR(target->hp(), 980.1, 1e-9) << "no range limit; each drain takes a share of what is left";
    EXPECT_DOUBLE_EQ(behind->hp(), 1000.0);

    // Together with the two seconds before, this makes ten. Each drain leaves 99% of what it
    // found, hence the power of 0.99 rather than ten times 10.
    frames(8 * 60);
    EXPECT_NEAR(target->hp(), 1000.0 * std::pow(0.99, 10), 1e-6) << "ten drains in ten seconds";
    EXPECT_EQ(channel(), nullptr);
    EXPECT_TRUE(tree.get_nodes_in_group(std::string(se::DRAIN_FX_GROUP)).empty()) << "the beam goes with it";
}

// Each way of ending is set up alone, and the target is restored in between, so that a channel can
// only have ended for the cause just made.
TEST_F(DrainChannelTest, AChannelEndsWithItsTimeItsUnitsOrTheTargetsHealth) {
    const eng::Dict short_drain{{"drain_duration", 3.0}, {"drain_hp_percent", 0.01}};
    se::_start_drain(caster, target, true, short_drain);
    frames(3 * 60);
    const double after = target->hp();
    EXPECT_NEAR(after, 1000.0 * std::pow(0.99, 3), 1e-6);
    // Two more seconds would hold two more drains if the channel had outlived its 3 seconds.
    frames(2 * 60);
    EXPECT_DOUBLE_EQ(target->hp(), after);

    se::_start_drain(caster, target, true, short_drain);
    target->dead = true;
    // Two frames are far less than the interval of one second, so the channel must notice the end
    // of a unit on its own step and not wait for the next drain.
    frames(2);
    EXPECT_EQ(channel(), nullptr) << "a dead target ends it";
    target->dead = false;

    se::_start_drain(caster, target, true, short_drain);
    // The dead flag is false again here, so hit points of 0 are enough by themselves.
    target->hp_now = 0;
    frames(2);
    EXPECT_EQ(channel(), nullptr) << "so does a target at 0";
    target->hp_now = 500;

    se::_start_drain(caster, target, true, short_drain);
    // Kept for last, because the caster can no longer be used once it is freed.
    caster->queue_free();
    frames(2);
    EXPECT_EQ(channel(), nullptr) << "and a caster that is gone";
}

// The loss, the threat and the gain are separate steps: the ban stops only the caster's gain,
// while the target still loses 10 and still counts 10 threat.
TEST_F(DrainChannelTest, ACasterUnderForbidHealGainsNothingWhileTheTargetStillLoses) {
    se::apply_timer(caster, se::FORBID_HEAL_KEY, 30);
    se::apply(caster, "life_drain");
    frames(60);
    EXPECT_NEAR(target->hp(), 990.0, 1e-9);
    EXPECT_DOUBLE_EQ(caster->hp(), 100.0);
    EXPECT_DOUBLE_EQ(target->get_threat_score(caster), 10.0);
}

TEST_F(DrainChannelTest, AManaDrainGivesWhatItTakesAndNothingFromAnEmptyPool) {
    se::apply(caster, "mana_drain");
    frames(60);
    // One drain takes 1% of 100 = 1 mana, which lifts the caster from 30 to 31 and counts as 1
    // threat.
    EXPECT_NEAR(target->mana(), 99.0, 0.5);
    EXPECT_NEAR(caster->mana(), 31.0, 0.5);
    EXPECT_DOUBLE_EQ(target->get_threat_score(caster), 1.0);

    target->mana_now = 0;
    const double threat = target->get_threat_score(caster);
    const double mana = caster->mana();
    // Two more seconds against an empty pool. The caster must gain what was really taken, here 0,
    // and not a fixed amount.
    frames(120);
    EXPECT_DOUBLE_EQ(caster->mana(), mana);
    EXPECT_DOUBLE_EQ(target->get_threat_score(caster), threat) << "nothing taken, no threat";
}

// An interval of 0 must neither hold a step up forever nor drain more than once in it; the physics
// step becomes the shortest interval.
TEST_F(DrainChannelTest, AnIntervalOfNothingDrainsOncePerPhysicsStep) {
    const eng::Dict hasty{{"drain_duration", 0.5}, {"drain_tick", 0.0}, {"drain_hp_percent", 0.01}};
    se::_start_drain(caster, target, true, hasty);
    frames(1);
    EXPECT_NEAR(target->hp(), 990.0, 1e-9);
    // 41 steps in all, more than the 30 that fit into 0.5 seconds, so the drains stop with the
    // duration and not with the test.
    frames(40);
    EXPECT_NEAR(target->hp(), 1000.0 * std::pow(0.99, 30), 1e-6) << "thirty steps in half a second";
    EXPECT_EQ(channel(), nullptr);

    // A negative interval has to come to an end too: the steps return, and the channel is gone
    // after its half second.
    const eng::Dict backwards{{"drain_duration", 0.5}, {"drain_tick", -4.0}};
    se::_start_drain(caster, target, true, backwards);
    frames(40);
    EXPECT_EQ(channel(), nullptr);
}

TEST_F(DrainChannelTest, TheBeamEndsOnBothLiftedUnitsAtAnyDistanceWithoutScaling) {
    // 30 seconds is far longer than the few frames below, so the channel does not end while the
    // beam is being measured.
    se::_start_drain(caster, target, true, eng::Dict{{"drain_duration", 30.0}});
    // An ASSERT inside the lambda leaves only the lambda, so the calls after it still run. The
    // trace tells which placement failed.
    const auto check_ends = [&](const char* where) {
        SCOPED_TRACE(where);
        se::DrainChannel* c = channel();
        ASSERT_NE(c, nullptr);
        eng::MeshInstance3D* beam = c->beam();
        ASSERT_NE(beam, nullptr);
        EXPECT_TRUE(beam->is_in_group(std::string(se::DRAIN_FX_GROUP)));
        const eng::Transform3D& t = beam->global_transform();
        const glm::vec3 scale = t.scale();
        // Scale must stay at 1, so the length between the units has to come from the height of the
        // mesh.
        EXPECT_NEAR(scale.x, 1.0f, 1e-4f);
        EXPECT_NEAR(scale.y, 1.0f, 1e-4f);
        EXPECT_NEAR(scale.z, 1.0f, 1e-4f);
        // The cast is unchecked and relies on the beam's mesh being a cylinder. A cylinder lies
        // along its local Y axis, so its ends are half a height from the origin along basis[1].
        const float half = static_cast<eng::CylinderMesh*>(beam->mesh.get())->height() * 0.5f;
        const glm::vec3 a = target->global_position() + glm::vec3(0, se::DRAIN_FX_LIFT, 0);
        const glm::vec3 b = caster->global_position() + glm::vec3(0, se::DRAIN_FX_LIFT, 0);
        const glm::vec3 axis = glm::normalize(t.basis[1]);
        // The axis points from the target to the caster: the lower end must meet the lifted target
        // and the upper end the lifted caster.
        EXPECT_LT(glm::length(t.origin - axis * half - a), 1e-3f);
        EXPECT_LT(glm::length(t.origin + axis * half - b), 1e-3f);
    };
    target->set_global_position({0, 0, 8});
    // The beam follows the units during a step, so each move needs one frame before it is
    // measured.
    frames(1);
    check_ends("8 m apart");
    target->set_global_position({0, 0, 3.6f});
    frames(1);
    check_ends("3.6 m apart");
    // The only slanted placement, which catches a beam that turns about the vertical axis alone.
    caster->set_global_position({0, 2.5f, 0});
    frames(1);
    check_ends("the caster raised by 2.5 m");

    caster->set_global_position({4, 0, 3.6f});
    frames(1);
    // Copied before the move. The middle goes from x = 2 to x = 6 when the caster moves from x = 4
    // to x = 12, so the shift of 4 m is well over the 1 m asked for.
    const glm::vec3 before = channel()->beam()->global_position();
    caster->set_global_position({12, 0, 3.6f});
    frames(1);
    const glm::vec3 middle = (target->global_position() + caster->global_position()) * 0.5f + glm::vec3(0, 0.9f, 0);
    EXPECT_LT(glm::length(channel()->beam()->global_position() - middle), 0.05f);
    EXPECT_GT(glm::length(channel()->beam()->global_position() - before), 1.0f);

    // With no distance between the units the beam has no direction. It is hidden while the channel
    // itself goes on, since channel() is still used here.
    caster->set_global_position(target->global_position());
    frames(1);
    EXPECT_FALSE(channel()->beam()->is_visible()) << "two units on one spot draw no beam";
}

TEST_F(DrainChannelTest, NoEnemyInReachStartsNothing) {
    target->set_global_position({0, 0, 20});
    // The cast still reports true without a target; only the missing channel shows that nothing
    // was started.
    EXPECT_TRUE(se::apply(caster, "life_drain"));
    EXPECT_EQ(channel(), nullptr);
    // Without a caster no channel is made, and the null result is the caller's sign of it.
    EXPECT_EQ(se::_start_drain(nullptr, target, true, eng::Dict()), nullptr);
}

}  // namespace
