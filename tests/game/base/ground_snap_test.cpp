/*
 * Drives walking bodies through small physics scenes to check how they fall, settle, climb low
 * steps and stay off things that are no step. Most tests lay a ground, add blocks or ramps, give a
 * walker a wished velocity and compare its position after a number of fixed steps, 60 to the
 * second. Others call the ground search, the lift or the fall directly to pin one limit. Where
 * step_up() is called by hand, the walker's own climbing is switched off first, so that the one
 * call is what moves it.
 */
#include <cmath>

#include "engine/physics/physics_fixture.h"
#include "game/base/ground_snap.h"
#include "game/world/walker.h"

namespace game::testing {
namespace {

using eng::Shape;

class GroundSnapTest : public eng::testing::PhysicsTest {
protected:
    // With the default centre, the capsule of height 1.0 ends exactly at the origin, so the body's
    // y is the height of its feet and can be compared with ground heights directly.
    Walker* add_player(const glm::vec3& at, const glm::vec3& centre = {0, 0.5f, 0}) {
        auto* w = scene->make_child<Walker>();
        w->set_capsule(0.35f, 1.0f, centre);
        w->set_global_position(at);
        return w;
    }
    void seconds(float s) { physics_steps(int(std::lround(s * 60.0f))); }
};

TEST_F(GroundSnapTest, ABodyHeldHighFallsAtCappedSpeedAndSettlesOnTheGround) {
    add_ground();
    struct Case {
        glm::vec3 centre;  // capsule centre relative to the origin
        float start_y;
    };
    // Centred on its origin, capsule bottom 2 m up; and the usual capsule dropped from 2.5 m.
    for (Case c : {Case{{0, 0, 0}, 2.5f}, Case{{0, 0.5f, 0}, 2.5f}}) {
        // Earlier walkers stay in the scene. The growing child count places the next one at least
        // 2 m further on, clear of a capsule 0.7 m wide.
        Walker* w = add_player({float(scene->child_count()) * 2.0f, c.start_y, 0}, c.centre);
        int frames = 0;
        // The limit of 180 steps, 3 s, ends the loop for a body that never lands; the check after
        // it then reports the failure.
        while (!w->is_on_floor() && frames < 180) {
            physics_steps(1);
            ++frames;
        }
        EXPECT_TRUE(w->is_on_floor()) << c.centre.y;
        EXPECT_LE(w->fastest_fall, ground_snap::FALL_SPEED + 1e-4f);
        physics_steps(30);
        // The capsule reaches 0.5 below its centre. For the body centred on its origin the origin
        // therefore rests at 0.5, for the other one at 0.
        float bottom = w->global_position().y + c.centre.y - 0.5f;
        EXPECT_NEAR(bottom, 0.0f, 0.05f) << c.centre.y;
    }
}

TEST_F(GroundSnapTest, ABodySetDownLowSettlesAndStaysPut) {
    add_ground();
    Walker* w = add_player({0, 0.2f, 0});
    seconds(0.5f);
    EXPECT_NEAR(w->global_position().y, 0.0f, 0.1f);
    glm::vec3 settled = w->global_position();
    seconds(2.0f);
    EXPECT_LT(glm::length(w->global_position() - settled), 0.25f);
}

TEST_F(GroundSnapTest, StandsOnPlatformsRampsAndFlatGround) {
    add_ground();
    add_block(-5, 0, {3, 1, 3}, 1.0f);
    auto* ramp = add_static(Shape::box({3, 0.2f, 6}), {5, 0.8f, 0});
    ramp->set_rotation_degrees({15, 0, 0});
    for (float x : {-5.0f, 0.0f, 5.0f}) {
        for (float lift : {0.2f, 0.4f}) {
            Walker* w = add_player({x, 3, 0});
            // The ground is measured from 3 m up, above each surface, before the body is set down
            // close to it. The platform gives 1.0; the ramp, tilted about its centre, about 0.8 +
            // 0.1 / cos 15 = 0.90.
            float gy = ground_snap::ground_y(*w);
            w->set_global_position({x, gy + lift, 0});
            seconds(0.5f);
            EXPECT_NEAR(w->global_position().y, ground_snap::ground_y(*w), 0.5f) << x;
            EXPECT_NEAR(w->global_position().y, gy, 0.5f) << x;
            // The next body starts at the same x, so this one must be gone first; the frame
            // carries out the queued removal.
            w->queue_free();
            frame();
        }
    }
}

TEST_F(GroundSnapTest, ClimbsARiseUpToTheStepHeightOnly) {
    add_ground();
    struct Case {
        float rise;
        bool climbed;
    };
    // The limit lies at 0.2 inclusive: one centimetre more is already a wall.
    const Case cases[] = {{0.05f, true}, {0.15f, true}, {0.2f, true}, {0.21f, false}, {0.3f, false}};
    float z = 0.0f;
    for (const Case& c : cases) {
        add_block(3.0f, z, {4, c.rise, 1.5f}, c.rise);  // the step starts at x = 1
        Walker* w = add_player({0, 0, z});
        w->wish = {3, 0, 0};
        seconds(1.0f);
        // The step's face is at x = 1, so 1.3 asks for a body well onto the step and not one
        // resting against its edge.
        bool on_top = w->global_position().x > 1.3f && w->global_position().y > c.rise - 0.02f;
        EXPECT_EQ(on_top, c.climbed) << "rise " << c.rise << " at " << w->global_position().x << ","
                                     << w->global_position().y;
        if (!c.climbed) {
            // A blocked capsule of radius 0.35 stops with its centre near 0.65; 0.7 leaves a
            // little slack.
            EXPECT_LT(w->global_position().x, 1.0f - 0.3f);
        }
        // Each rise gets its own lane. The blocks are 1.5 m deep, so 4 m apart no walker touches a
        // neighbour's step.
        z += 4.0f;
    }
}

TEST_F(GroundSnapTest, ATinyRiseOrASteepTopIsNotAStep) {
    add_ground();
    // The block's face is at x = 0.5, so the body at 0.45 already overlaps it in plan. A rise of 1
    // cm is far below the climbing limit and still refused: the lift has a lower bound too.
    add_block(1.0f, 0, {1, 0.01f, 4}, 0.01f);
    Walker* w = add_player({0.45f, 0, 0});
    EXPECT_FALSE(ground_snap::_try_lift(*w, 0.0f, {1, 0, 0}));

    // A 0.15 step whose top slopes at 50 degrees.
    auto* wedge = add_block(1.0f, 8, {1, 0.15f, 4}, 0.15f);
    wedge->set_rotation_degrees({0, 0, 50});
    Walker* v = add_player({0.2f, 0, 8});
    EXPECT_FALSE(ground_snap::_try_lift(*v, 0.0f, {1, 0, 0}));
}

TEST_F(GroundSnapTest, ALiftPutsTheBodySquarelyOntoTheStepItMet) {
    add_ground();
    add_block(2.0f, 0, {2, 0.15f, 8}, 0.15f);  // the step's face runs along x = 1
    Walker* w = add_player({0.3f, 0, 0});
    w->climbs = false;
    w->wish = {2, 0, 2};  // meets the face at 45 degrees
    // step_up() acts on the wall contact of the last move, so the body walks until it has one.
    for (int i = 0; i < 60 && !w->is_on_wall(); ++i) physics_steps(1);
    ASSERT_TRUE(w->is_on_wall());
    glm::vec3 before = w->global_position();
    ASSERT_LT(before.x, 1.0f);

    ground_snap::step_up(*w, w->wish);
    // Nudged against the face's normal, not along the diagonal walk: just past the edge, same z.
    glm::vec3 after = w->global_position();
    // The centre goes from about 0.65 to just past the edge at 1, while z keeps its value. A nudge
    // along the wished direction would have moved z by as much as x.
    EXPECT_NEAR(after.y, 0.15f, 1e-3f);
    EXPECT_GE(after.x, 1.0f);
    EXPECT_LE(after.x, 1.0f + 0.05f);
    EXPECT_NEAR(after.z, before.z, 1e-4f);
}

TEST_F(GroundSnapTest, ClimbsStairsToAPlatformAndWalksBackDown) {
    add_ground();
    // 15 steps of 0.2 m, 0.4 m deep, rising along +x from x = 1, then a platform 3 m up.
    for (int i = 0; i < 15; ++i) add_block(1.2f + 0.4f * float(i), 0, {0.4f, 0.2f * float(i + 1), 3}, 0.2f * float(i + 1));
    add_block(9.0f, 0, {3, 3, 3}, 3.0f);
    Walker* w = add_player({0, 0, 0});
    w->wish = {3, 0, 0};
    int frames = 0;
    // Unhindered, 8 m at 3 m/s take about 160 steps; 420 leave room for time lost on the stairs
    // but not for a body that is stuck.
    while (w->global_position().x < 8.0f && frames < 7 * 60) {
        physics_steps(1);
        ++frames;
    }
    EXPECT_LT(frames, 7 * 60);
    EXPECT_NEAR(w->global_position().y, 3.0f, 0.05f);

    w->wish = glm::vec3(0.0f);
    float before = w->global_position().y;
    seconds(1.5f);
    EXPECT_LT(std::abs(w->global_position().y - before), 0.25f);

    w->wish = {-3, 0, 0};
    seconds(5.0f);
    EXPECT_LT(w->global_position().x, 0.5f);
    EXPECT_LT(w->global_position().y, 0.25f);
}

TEST_F(GroundSnapTest, PassesUnderAHighPlatformAndDropsOffAnEdge) {
    add_ground();
    add_block(3, 0, {2, 0.5f, 4}, 1.7f);  // underside at 1.2: above a 1.0 capsule, 0.6 over the probe start
    Walker* under = add_player({0, 0, 0});
    under->wish = {3, 0, 0};
    // Two seconds at 3 m/s are 6 m, so passing x = 5 means the walker was hardly held up. The
    // height check rules out that it got there over the top of the slab at 1.7.
    seconds(2.0f);
    EXPECT_GT(under->global_position().x, 5.0f);
    EXPECT_LT(under->highest_y, 0.5f);

    add_block(0, 10, {4, 2, 4}, 2.0f);  // an upper floor without a railing
    Walker* off = add_player({0, 2, 10});
    off->wish = {3, 0, 0};
    // The floor ends at x = 2, so the walker has to leave the edge and come down the full 2 m
    // within the same two seconds.
    seconds(2.0f);
    EXPECT_GT(off->global_position().x, 3.0f);
    EXPECT_NEAR(off->global_position().y, 0.0f, 0.05f);
}

TEST_F(GroundSnapTest, SlowOrFreeMovesAreNeverLifted) {
    add_ground();
    add_block(1.0f, 0, {1, 0.15f, 4}, 0.15f);
    Walker* w = add_player({0, 0, 0});
    w->climbs = false;
    w->wish = {3, 0, 0};
    // The face is at x = 0.5 and the capsule touches it after 0.15 m, about three steps at 3 m/s,
    // so ten are enough to be in contact.
    physics_steps(10);
    ASSERT_TRUE(w->is_on_wall());  // blocked by the step; a wanted move below 0.05 m/s does not count
    ground_snap::step_up(*w, {0.04f, 0, 0});
    EXPECT_NEAR(w->global_position().y, 0.0f, 0.01f);
    ground_snap::step_up(*w, {0.06f, 0, 0});  // the same contact a little faster climbs
    EXPECT_NEAR(w->global_position().y, 0.15f, 0.01f);

    Walker* free_walker = add_player({-3, 0, 5});
    free_walker->climbs = false;
    free_walker->wish = {3, 0, 0};
    physics_steps(1);
    ASSERT_FALSE(free_walker->is_on_wall());
    glm::vec3 before = free_walker->global_position();
    // A fast wish alone lifts nothing: without a wall contact the position stays exactly the same.
    ground_snap::step_up(*free_walker, {3, 0, 0});
    EXPECT_EQ(free_walker->global_position(), before);
}

TEST_F(GroundSnapTest, OnlyStaticFloorCountsAndNothingBelowMeansNoPull) {
    Walker* alone = add_player({0, 5, 0});
    EXPECT_EQ(ground_snap::ground_y(*alone), -INFINITY);
    // With no ground found the fall is switched off, so a body over empty space hangs still
    // instead of dropping for ever.
    ground_snap::apply(*alone, 1.0 / 60);
    EXPECT_EQ(alone->velocity.y, 0.0f);

    add_ground();
    auto* below = add_walker({0, 3.0f, 0});  // a character between the body and the ground
    // The search does not look through the character to the ground beneath it: what it meets first
    // is no static floor, so the answer is "no ground" until that body is moved aside.
    EXPECT_EQ(ground_snap::ground_y(*alone), -INFINITY);
    below->set_global_position({10, 0, 0});
    EXPECT_NEAR(ground_snap::ground_y(*alone), 0.0f, 1e-4f);
    alone->velocity.y = 0;
    ground_snap::apply(*alone, 1.0 / 60);
    // One call takes the speed from 0 to the full fall speed; there is no gradual acceleration.
    EXPECT_FLOAT_EQ(alone->velocity.y, -ground_snap::FALL_SPEED);

    eng::CharacterBody3D outside;  // in no tree: no world
    EXPECT_EQ(ground_snap::ground_y(outside), -INFINITY);
    // The upward speed of 3 is cleared as well, so a body without a world gets a vertical speed of
    // 0 whatever it had before.
    outside.velocity.y = 3;
    ground_snap::apply(outside, 1.0 / 60);
    EXPECT_EQ(outside.velocity.y, 0.0f);
}

}  // namespace
}  // namespace game::testing
