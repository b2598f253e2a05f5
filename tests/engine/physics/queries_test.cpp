/*
 * Each test builds a small scene from the fixture's helpers, fills in a ray, shape or point query
 * and asks the world for an answer. The tests mostly edit the same query field by field, so a
 * later expectation depends on the mask, exclude list, cap and position left by the lines above
 * it. No test calls physics_steps, so answers must come straight from the nodes as they stand.
 * Expected heights and distances follow from shape sizes: a centred shape ends half its height
 * above its position.
 */
#include "physics_fixture.h"

namespace eng::testing {
namespace {

// Adds nothing to the fixture. gtest makes a new object for each test, so no collider carries over
// from one test to the next.
class QueriesTest : public PhysicsTest {};

TEST_F(QueriesTest, RayReportsTheNearestColliderOnItsMaskWithPointNormalAndDistance) {
    auto* ground = add_ground();
    auto* rock = add_static(Shape::sphere(1.0f), {0, 1, 0}, layer_bit(2));
    // The rock's top is at 1 + 1 = 2, so a ray from y 5 travels 5 - 2 = 3 before it hits. The
    // ground at 0 lies further along the same ray.
    RayQuery q{{0, 5, 0}, {0, -5, 0}};
    auto hit = world().cast_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, rock);
    EXPECT_NEAR(hit->point.y, 2.0f, 1e-3f);
    EXPECT_NEAR(hit->normal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hit->distance, 3.0f, 1e-3f);

    q.filter.mask = layer_bit(1);  // the rock's layer is not looked at
    EXPECT_EQ(world().cast_ray(q)->collider, ground);
    q.filter.mask = ALL_LAYERS;
    // With the mask open again, only the exclude list can hide the rock, so both ways of filtering
    // must lead to the same ground.
    q.filter.exclude = {rock};
    EXPECT_EQ(world().cast_ray(q)->collider, ground);
    q.filter.exclude = {rock, ground};
    EXPECT_FALSE(world().cast_ray(q));
}

TEST_F(QueriesTest, RaySeesAreasOnlyWhenAskedAndIgnoresShapesItStartsIn) {
    add_ground();
    auto* area = add_area(Shape::box({2, 2, 2}), {0, 3, 0});
    area->set_collision_layer(layer_bit(5));
    // The area spans y 2 to 4, between the ray's start and the ground. It is therefore the nearest
    // thing on the ray, yet the default filter passes over it.
    RayQuery q{{0, 10, 0}, {0, -1, 0}};
    EXPECT_FALSE(world().cast_ray(q)->collider->is_area());
    q.filter.areas = true;
    EXPECT_EQ(world().cast_ray(q)->collider, area);
    q.filter.bodies = false;
    q.from = {0, 3, 0};  // inside the area
    EXPECT_FALSE(world().cast_ray(q));
}

TEST_F(QueriesTest, RaysLandOnTheSurfaceOfLargeAndRoundShapes) {
    // Walking bodies read floor heights to the centimetre: a ray onto a wide ground or a
    // boulder's top must not land off the surface, however large the shape.
    add_block(0, 0, {1000, 1, 1000}, 0.0f);
    // The cylinder stands on the ground with its flat top at 1.5 + 1.5 = 3, and covers x 2.5 to
    // 7.5. The ground samples below keep clear of it, the nearest being at x 0.7.
    add_static(Shape::cylinder(2.5f, 3.0f), {5, 1.5f, 0});
    for (float x : {-310.0f, -47.5f, 0.7f, 133.0f, 290.0f}) {
        for (float z : {-260.0f, -3.3f, 88.0f, 301.0f}) {
            auto hit = world().cast_ray({{x, 0.6f, z}, {x, -30.0f, z}});
            ASSERT_TRUE(hit);
            EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f) << x << "," << z;
        }
    }
    for (float x : {3.0f, 4.2f, 5.0f, 6.9f}) {
        auto hit = world().cast_ray({{x, 5.0f, 0.3f}, {x, -1.0f, 0.3f}});
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->point.y, 3.0f, 1e-4f) << x;
    }
}

TEST_F(QueriesTest, RayPassesThroughTheBodyItStartsInButFindsAFloorItStartsOn) {
    add_ground();
    add_walker({0, 0, 0});
    // This block fills y 0 to 1, so a ray that wrongly passed through its top would land on the
    // ground at 0 instead of at 1.
    add_block(5, 0, {2, 1, 2}, 1.0f);
    auto through = world().cast_ray({{0, 0.8f, 0}, {0, -5, 0}});  // inside the capsule
    ASSERT_TRUE(through);
    EXPECT_TRUE(through->collider->is_static_body());
    EXPECT_NEAR(through->point.y, 0.0f, 1e-4f);
    // The start lies exactly on the top face. That must count as a hit at distance zero, not as
    // starting inside the block.
    auto on_top = world().cast_ray({{5, 1.0f, 0}, {5, -5, 0}});
    ASSERT_TRUE(on_top);
    EXPECT_NEAR(on_top->point.y, 1.0f, 1e-4f);
}

TEST_F(QueriesTest, RayReachesATiltedBoxWithItsSlopeNormal) {
    auto* ramp = add_static(Shape::box({4, 0.2f, 10}), {0, 1, 0});
    // Turning the upright normal (0, 1, 0) by 20 degrees about x gives (0, cos 20, sin 20), about
    // (0, 0.94, 0.34). The sign of z shows which way the ramp leans.
    ramp->set_rotation_degrees({20, 0, 0});
    auto hit = world().cast_ray({{0, 5, 0}, {0, -5, 0}});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->normal.y, std::cos(glm::radians(20.0f)), 1e-3f);
    EXPECT_NEAR(hit->normal.z, std::sin(glm::radians(20.0f)), 1e-3f);
}

TEST_F(QueriesTest, ShapeOverlapReportsEachColliderOnceInJoinOrderUpToTheCap) {
    add_ground();
    std::vector<CollisionObject3D*> posts;
    for (int i = 0; i < 12; ++i) {
        // Each post has two shapes, both inside the query box: it must still count once.
        auto* post = add_static(Shape::cylinder(0.2f, 2.0f), {float(i % 4) * 0.5f - 0.75f, 1, float(i / 4) * 0.5f - 0.5f},
                                layer_bit(3));
        post->make_child<CollisionShape3D>(Shape::sphere(0.1f))->set_position({0, 0.5f, 0});
        posts.push_back(post);
    }
    // The box spans y 0.1 to 2.1 and 0.75 to each side, which reaches all twelve posts in their
    // grid of four by three.
    ShapeQuery q{Shape::box({1.5f, 2.0f, 1.5f}), Transform3D(glm::vec3(0, 1.1f, 0))};
    q.filter.mask = layer_bit(3);
    // The cap counts colliders, not shapes. If each shape took a place, eight places would be full
    // after four posts.
    q.max_results = 8;
    auto found = world().intersect_shape(q);
    ASSERT_EQ(found.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(found[i], posts[i]);

    q.max_results = 32;
    EXPECT_EQ(world().intersect_shape(q).size(), 12u);
    q.filter.mask = ALL_LAYERS;  // the ground lies 0.1 below the box: touching nothing
    EXPECT_EQ(world().intersect_shape(q).size(), 12u);
    // Lowering the centre to 0.9 puts the underside at -0.1, inside the ground, so the count
    // becomes 12 + 1.
    q.transform.origin.y = 0.9f;
    EXPECT_EQ(world().intersect_shape(q).size(), 13u);
}

TEST_F(QueriesTest, RotatedBoxOverlapFindsWhatLiesAlongItsLongAxis) {
    // A melee box 1.4 x 1.4 x 2.0 pointing along +x (turned 90 degrees about y), mask 6.
    auto* target = add_walker({1.8f, 0, 0});
    target->set_collision_layer(layer_bit(3));
    auto* behind_side = add_walker({0, 0, 1.8f});
    behind_side->set_collision_layer(layer_bit(2));
    auto* wall = add_static(Shape::box({0.5f, 2, 0.5f}), {1.0f, 1, 0});
    // Turned, the box spans x 0 to 2 and z -0.7 to 0.7. The walker at z 1.8 is on a masked layer
    // but out of reach, while the wall is within reach but on a layer the mask leaves out.
    ShapeQuery q{Shape::box({1.4f, 1.4f, 2.0f}), Transform3D(basis_from_euler({0, glm::radians(90.0f), 0}), {1.0f, 1.0f, 0})};
    q.filter.mask = layer_bit(2) | layer_bit(3);
    q.max_results = 16;
    auto found = world().intersect_shape(q);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], target);
    (void)wall;
}

TEST_F(QueriesTest, CapsuleOverlapCanExcludeTheAskingBody) {
    add_ground();
    auto* body = add_walker({0, 0, 0});
    // The height takes in the round ends, so the capsule spans y 0.1 to 1.0 and clears the ground.
    // The one collider found is the walker itself.
    ShapeQuery q{Shape::capsule(0.3f, 0.9f), Transform3D(glm::vec3(0, 0.55f, 0))};
    EXPECT_EQ(world().intersect_shape(q).size(), 1u);
    q.filter.exclude = {body};
    EXPECT_TRUE(world().intersect_shape(q).empty());
}

TEST_F(QueriesTest, PointQueryFindsAreasHoldingThePoint) {
    add_ground();
    auto* a = add_area(Shape::sphere(1.0f), {0, 1, 0});
    auto* b = add_area(Shape::cylinder(2.0f, 8.0f), {0, 4, 0});
    add_area(Shape::box({1, 1, 1}), {5, 0, 0});
    PointQuery q{{0.5f, 1, 0}};
    EXPECT_EQ(world().intersect_point(q), (std::vector<CollisionObject3D*>{a, b}));
    q.max_results = 1;
    EXPECT_EQ(world().intersect_point(q), (std::vector<CollisionObject3D*>{a}));
    q.max_results = 8;
    // Just inside the cylinder, 1.9 of its radius 2 and 7.9 of its top at 8, and well outside the
    // sphere.
    q.point = {1.9f, 7.9f, 0};
    EXPECT_EQ(world().intersect_point(q), (std::vector<CollisionObject3D*>{b}));
    q.point = {0, -0.2f, 0};  // inside the ground, but bodies are not asked for
    EXPECT_TRUE(world().intersect_point(q).empty());
    q.bodies = true;
    EXPECT_EQ(world().intersect_point(q).size(), 1u);
}

TEST_F(QueriesTest, QueriesSeeChangesAtOnce) {
    add_ground();
    RayQuery q{{0, 10, 0}, {0, -1, 0}};
    q.filter.mask = layer_bit(1);

    // Placed this frame: hit at once.
    auto* box = add_static(Shape::box({1, 1, 1}), {0, 3, 0});
    EXPECT_EQ(world().cast_ray(q)->collider, box);
    // Moved, re-layered, its shape switched off: each takes effect at once.
    box->set_position({0, 5, 0});
    // The box is 1 high, so its top is at 5 + 0.5.
    EXPECT_NEAR(world().cast_ray(q)->point.y, 5.5f, 1e-3f);
    box->set_collision_layer(layer_bit(4));
    EXPECT_NE(world().cast_ray(q)->collider, box);
    box->set_collision_layer(layer_bit(1));
    auto* shape = box->find_child_of<CollisionShape3D>();
    shape->set_disabled(true);
    EXPECT_NE(world().cast_ray(q)->collider, box);
    shape->set_disabled(false);
    EXPECT_EQ(world().cast_ray(q)->collider, box);

    // Freed this frame: gone once the frame ends, before the next physics step.
    box->queue_free();
    frame();
    auto hit = world().cast_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 0.0f, 1e-3f);
    // The sphere's lowest point is at y 4, far above the ground, so only a remnant of the freed
    // box could be found here.
    EXPECT_TRUE(world().intersect_shape({Shape::sphere(1), Transform3D(glm::vec3(0, 5, 0))}).empty());
}

TEST_F(QueriesTest, ScaledBodiesCollideAtTheirScaledSize) {
    auto* rock = add_static(Shape::box({1, 1, 1}), {0, 0, 0});
    // Half sizes become 2, 1 and 2, which puts the top at y 1 and the side at x 2.
    rock->set_scale({4, 2, 4});
    EXPECT_NEAR(world().cast_ray({{0, 5, 0}, {0, -5, 0}})->point.y, 1.0f, 1e-3f);
    EXPECT_NEAR(world().cast_ray({{5, 0, 0}, {-5, 0, 0}})->point.x, 2.0f, 1e-3f);
}


TEST_F(QueriesTest, TallCylinderOverlapStopsAtItsCap) {
    add_ground();
    for (int i = 0; i < 30; ++i) {
        // Thirty steps of 0.2094 radians, about 12 degrees each, make one full turn. The walkers
        // stand on a circle of radius 2, inside the query's radius of 3.
        float a = float(i) * 0.2094f;
        add_walker({std::cos(a) * 2.0f, float(i % 5), std::sin(a) * 2.0f})->set_collision_layer(layer_bit(3));
    }
    ShapeQuery q{Shape::cylinder(3.0f, 8.0f), Transform3D(glm::vec3(0, 4.0f, 0))};
    q.filter.mask = layer_bit(3);
    q.max_results = 24;
    EXPECT_EQ(world().intersect_shape(q).size(), 24u);
    q.max_results = 100;
    EXPECT_EQ(world().intersect_shape(q).size(), 30u);
}

TEST_F(QueriesTest, ARayCanLookPastWhatItHitsWithAGrowingExcludeList) {
    // Three posts in a row along +x; a probe re-casts 0.02 past each hit, excluding what it met.
    std::vector<CollisionObject3D*> posts;
    for (float x : {2.0f, 4.0f, 6.0f}) posts.push_back(add_static(Shape::box({0.5f, 2, 0.5f}), {x, 1, 0}));
    const glm::vec3 end(10, 1, 0);
    RayQuery q{{0, 1, 0}, end};
    std::vector<CollisionObject3D*> met;
    // The fourth cast finds nothing and ends the loop. The bound keeps the loop finite even if an
    // excluded post were hit again.
    for (int cast = 0; cast < 4; ++cast) {
        auto hit = world().cast_ray(q);
        if (!hit) break;
        met.push_back(hit->collider);
        q.filter.exclude.push_back(hit->collider);
        // The new start, for example x 1.75 + 0.02 = 1.77, is still inside the post just hit; the
        // exclude list keeps that post from being met again.
        q.from = hit->point + glm::normalize(end - q.from) * 0.02f;
    }
    EXPECT_EQ(met, posts);
}

}  // namespace
}  // namespace eng::testing
