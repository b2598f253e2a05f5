/*
 * Sets a velocity on a character body, calls move_and_slide once per simulated tick and checks
 * where the body ends up and which contacts it reports. The expected distances assume 60 moves to
 * a second. A body's position is at its feet, so standing on the ground means y = 0, and a default
 * walker touches a wall when its axis is 0.35 from the face. Loops assign the velocity again
 * before each move, so every move starts from the same input.
 */
#include <cmath>

#include "physics_fixture.h"

namespace eng::testing {
namespace {

class CharacterBodyTest : public PhysicsTest {};

TEST_F(CharacterBodyTest, GravityBringsABodyToRestOnTheFloor) {
    add_ground();
    auto* body = add_walker({0, 2, 0});
    body->gravity = 9.8f;
    int frames = 0;
    // A fall of 2 at 9.8 takes about 0.64 s, or some 38 moves; the cap of 180 ends the loop if the
    // floor is never reported.
    while (!body->is_on_floor() && frames < 180) {
        body->move_and_slide();
        ++frames;
    }
    ASSERT_TRUE(body->is_on_floor());
    EXPECT_NEAR(body->global_position().y, 0.0f, 0.01f);
    EXPECT_NEAR(body->floor_normal().y, 1.0f, 1e-3f);
    // Resting: it stays on the floor with no drift.
    for (int i = 0; i < 60; ++i) {
        // Gravity is still set on this body, so speed is zeroed before each move to keep it from
        // carrying over.
        body->velocity = glm::vec3(0.0f);
        body->move_and_slide();
    }
    EXPECT_TRUE(body->is_on_floor());
    EXPECT_NEAR(body->global_position().y, 0.0f, 0.01f);
}

TEST_F(CharacterBodyTest, OnlyStaticBodiesAreFloor) {
    add_ground(-5.0f);
    auto* below = add_walker({0, 0, 0}, 0.5f, 1.0f);
    auto* above = add_walker({0, 1.5f, 0});
    // One move at this speed covers 1 unit, which would end at y = 0.5 if nothing were in the way.
    // Stopping near 1.0, the top of the lower capsule, shows that the contact blocks even though
    // it does not count as floor.
    above->velocity = {0, -60, 0};
    above->move_and_slide();
    EXPECT_LT(above->global_position().y, 1.5f);
    EXPECT_GT(above->global_position().y, 0.95f);
    EXPECT_FALSE(above->is_on_floor());
    ASSERT_EQ(above->slide_collision_count(), 1);
    EXPECT_EQ(above->slide_collisions()[0].collider.get(), below);
}

TEST_F(CharacterBodyTest, SlidesAlongAWallHitAtAnAngle) {
    add_ground();
    // A wall along x at z = -2 (its face at z = -1.5).
    add_block(0, -2, {20, 3, 1}, 3.0f);
    auto* body = add_walker({0, 0, -1.0f});
    // About 2.83 along x and -2.83 along z, so the wall cancels one half and leaves the other.
    const glm::vec3 v = glm::normalize(glm::vec3(1, 0, -1)) * 4.0f;
    for (int i = 0; i < 30; ++i) {
        body->velocity = v;
        body->move_and_slide();
    }
    glm::vec3 p = body->global_position();
    EXPECT_TRUE(body->is_on_wall());
    EXPECT_NEAR(body->wall_normal().z, 1.0f, 1e-3f);
    EXPECT_NEAR(p.z, -1.5f + 0.35f, 0.01f);  // against the face, not in it
    EXPECT_NEAR(p.y, 0.0f, 0.01f);           // never climbs it
    // The part of the move along the wall is kept.
    EXPECT_NEAR(body->real_velocity().x, v.x, 0.05f);
    EXPECT_NEAR(body->real_velocity().z, 0.0f, 0.05f);
    // 30 moves last 0.5 s, a free run of about 1.41; at least half of it is required.
    EXPECT_GT(p.x, 0.5f * v.x * 0.5f);
}

TEST_F(CharacterBodyTest, WalksUpARampAtItsHorizontalSpeedAndCannotWalkUpAWallSlope) {
    add_ground();
    // A 20 degree ramp rising toward -z, and a 60 degree slope beside it.
    auto* ramp = add_static(Shape::box({4, 0.2f, 10}), {0, 1.2f, -5});
    ramp->set_rotation_degrees({20, 0, 0});
    auto* steep = add_static(Shape::box({4, 0.2f, 10}), {10, 2.0f, -5});
    steep->set_rotation_degrees({60, 0, 0});

    struct Case {
        float x;
        bool climbs;
    };
    // 150 moves at speed 3 cover 7.5 units, from z = 2 to about -5.5. On the ramp that is past its
    // middle, at a height near 1.5. The steep slope meets the ground near z = -3.7, so the second
    // body reaches it and has to stay low.
    for (Case c : {Case{0, true}, Case{10, false}}) {
        auto* body = add_walker({c.x, 0, 2});
        for (int i = 0; i < 150; ++i) {
            body->velocity = {0, -1, -3};  // a small pull down, as the ground snap gives
            body->move_and_slide();
        }
        if (c.climbs) {
            EXPECT_GT(body->global_position().y, 1.0f) << c.x;
            EXPECT_TRUE(body->is_on_floor());
        } else {
            EXPECT_LT(body->global_position().y, 0.2f) << c.x;
            EXPECT_TRUE(body->is_on_wall());
        }
    }
}

TEST_F(CharacterBodyTest, APlacedBodyIsPushedOutOfAStaticShape) {
    add_ground();
    add_block(0, 0, {2, 2, 2}, 2.0f);
    // No velocity is given, so the shift in x has to come from resolving the overlap.
    auto* body = add_walker({0.9f, 0.5f, 0});  // axis 0.1 inside the block's +x face
    body->move_and_slide();
    glm::vec3 p = body->global_position();
    EXPECT_GE(p.x, 1.0f + 0.35f - 0.01f);
    EXPECT_NEAR(p.y, 0.5f, 0.05f);
}

TEST_F(CharacterBodyTest, ExceptionsAndMasksLetBodiesPassThrough) {
    add_ground(-5.0f);
    // The last argument is the height of the block's top: this one spans y from -2 to 2, with its
    // near face at z = -1.5.
    auto* block = add_block(0, -2, {4, 4, 1}, 2.0f);
    // 60 moves at speed 4 take an unhindered body from z = 0 to -4, while a blocked one stops near
    // -1.15. The ground lies at -5, so it plays no part.
    auto walk = [&](CharacterBody3D* b) {
        for (int i = 0; i < 60; ++i) {
            b->velocity = {0, 0, -4};
            b->move_and_slide();
        }
        return b->global_position().z;
    };
    auto* blocked = add_walker({-1, 0, 0});
    EXPECT_GT(walk(blocked), -1.2f);

    auto* excepted = add_walker({1, 0, 0});
    excepted->add_collision_exception_with(block);
    // The exception was added on the walker but is asked of the block: it holds in both
    // directions.
    EXPECT_TRUE(block->has_collision_exception_with(excepted));
    EXPECT_LT(walk(excepted), -3.0f);

    auto* other_layer = add_walker({0, 0, 0});
    other_layer->set_collision_mask(layer_bit(2));
    EXPECT_LT(walk(other_layer), -3.0f);
}

TEST_F(CharacterBodyTest, ReportsTheCollisionsOfTheLastMoveOnly) {
    add_ground();
    auto* wall = add_block(0, -2, {20, 3, 1}, 3.0f);
    // The gap to contact is 0.05 and one move covers about 0.067, so a single call is enough to
    // hit the wall.
    auto* body = add_walker({0, 0, -1.1f});
    body->velocity = {0, 0, -4};
    EXPECT_TRUE(body->move_and_slide());
    ASSERT_GE(body->slide_collision_count(), 1);
    const SlideCollision* last = body->last_slide_collision();
    EXPECT_EQ(last->collider.get(), wall);
    EXPECT_NEAR(last->normal.z, 1.0f, 1e-3f);
    EXPECT_NEAR(last->position.z, -1.5f, 0.02f);

    // Moving away touches nothing, so the return value, the collision list and the wall flag must
    // all drop what the previous move left.
    body->velocity = {0, 0, 4};
    EXPECT_FALSE(body->move_and_slide());
    EXPECT_EQ(body->slide_collision_count(), 0);
    EXPECT_FALSE(body->is_on_wall());
}

TEST_F(CharacterBodyTest, TheCapsuleCanChangeAtRunTime) {
    add_ground();
    add_block(0, 0, {4, 1, 4}, 2.2f);  // a ledge whose underside is at 1.2
    auto* body = add_walker({0, 0, 4});
    for (int i = 0; i < 120; ++i) {
        body->velocity = {0, 0, -4};
        body->move_and_slide();
    }
    EXPECT_LT(body->global_position().z, -3.0f);  // passes under with height 1.0
    // Resized at about z = -4, clear of the ledge, whose far edge is at -2. The new height no
    // longer fits under 1.2, so the way back, which would otherwise reach z = 0, ends at that
    // edge.
    body->set_capsule(0.35f, 1.6f);
    EXPECT_FLOAT_EQ(body->capsule_height(), 1.6f);
    for (int i = 0; i < 60; ++i) {
        body->velocity = {0, 0, 4};
        body->move_and_slide();
    }
    EXPECT_LT(body->global_position().z, -2.0f + 0.01f);  // now too tall: stopped at the ledge
}

}  // namespace
}  // namespace eng::testing
