#include <cmath>

#include "engine/core/random.h"
#include "engine/physics/physics_fixture.h"
#include "game/base/drop_placement.h"

namespace game::testing {
namespace {

using eng::Shape;
namespace dp = drop_placement;

float horizontal(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class DropPlacementTest : public eng::testing::PhysicsTest {
protected:
    void SetUp() override {
        eng::random::seed(7);
        add_ground();
        add_static(Shape::cylinder(2.5f, 3.0f), {5, 1.5f, 0});  // the boulder
    }
    eng::Node3D* add_zone(const glm::vec3& at, float hx, float hz) {
        auto* marker = scene->make_child<eng::Node3D>("AvoidZone");
        marker->set_position(at);
        marker->set_meta(dp::AVOID_HALF_META, eng::Array{hx, hz});
        marker->add_to_group(dp::AVOID_GROUP);
        return marker;
    }
    glm::vec3 resolve(const glm::vec3& want) { return dp::resolve(scene, want); }
    void expect_fixed_point(const glm::vec3& p) {
        glm::vec3 again = resolve(p);
        EXPECT_LT(glm::length(again - p), 0.001f);
    }
};

TEST_F(DropPlacementTest, ADropInsideTheBoulderLandsBesideItOnTheGround) {
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        eng::random::seed(seed);
        glm::vec3 p = resolve({5, 0, 0});
        float d = horizontal(p, {5, 0, 0});
        EXPECT_GE(d, 3.0f) << seed;
        EXPECT_LE(d, 4.5f) << seed;
        EXPECT_NEAR(p.y, 0.0f, 0.05f);
        expect_fixed_point(p);
    }
}

TEST_F(DropPlacementTest, TheOuterRingIsStillSearched) {
    // A boulder of radius 3 leaves only the last ring (4.2 m) clear of the free-test box.
    add_static(Shape::cylinder(3.0f, 3.0f), {40, 1.5f, -40});
    for (uint64_t seed : {1u, 2u, 3u}) {
        eng::random::seed(seed);
        glm::vec3 p = resolve({40, 0, -40});
        EXPECT_NEAR(horizontal(p, {40, 0, -40}), dp::MAX_R, 1e-3f) << seed;
        EXPECT_NEAR(p.y, 0.0f, 0.05f);
    }
}

TEST_F(DropPlacementTest, AFreeSpotStaysAndAPointInTheAirComesDown) {
    glm::vec3 open = resolve({-12, 0, 9});
    EXPECT_LT(glm::length(open - glm::vec3(-12, 0, 9)), 0.05f);
    glm::vec3 air = resolve({-12, 1.7f, 9});
    EXPECT_NEAR(air.y, 0.0f, 0.05f);
    EXPECT_NEAR(air.x, -12.0f, 1e-4f);
    EXPECT_NEAR(air.z, 9.0f, 1e-4f);
    // Too high for the ground search (more than 8.3 above the ground): kept where it is.
    glm::vec3 high = resolve({-12, 9.0f, 9});
    EXPECT_NEAR(high.y, 9.0f, 1e-4f);
}

TEST_F(DropPlacementTest, AvoidZonesAreLeftIncludingTheirEdges) {
    add_zone({5, 7, 5}, 2, 2);  // the marker's height does not matter
    glm::vec3 p = resolve({5, 0, 5});
    EXPECT_TRUE(std::abs(p.x - 5) > 2 || std::abs(p.z - 5) > 2);
    EXPECT_LE(horizontal(p, {5, 0, 5}), 4.5f);
    expect_fixed_point(p);
    expect_fixed_point(resolve({-5, 0, 5}));

    EXPECT_TRUE(dp::_in_avoid_zone(scene, {7, 0, 3}));  // on the corner
    EXPECT_FALSE(dp::_in_avoid_zone(scene, {7.01f, 0, 3}));

    // A marker without the metadata, or with a malformed one, closes nothing.
    add_zone({-20, 0, -20}, 1, 1)->remove_meta(dp::AVOID_HALF_META);
    add_zone({-30, 0, -30}, 1, 1)->set_meta(dp::AVOID_HALF_META, "wide");
    EXPECT_FALSE(dp::_in_avoid_zone(scene, {-20, 0, -20}));
    EXPECT_FALSE(dp::_in_avoid_zone(scene, {-30, 0, -30}));
}

TEST_F(DropPlacementTest, ABoxBoulderIsLeftWithRoomToSpare) {
    add_static(Shape::box({3, 2, 2}), {-5, 1, -5});
    glm::vec3 p = resolve({-5, 0, -5});
    EXPECT_TRUE(std::abs(p.x + 5) > 1.5f + 0.3f || std::abs(p.z + 5) > 1.0f + 0.3f);
    expect_fixed_point(p);
}

TEST_F(DropPlacementTest, CharactersNeitherBlockNorHideTheGround) {
    auto* npc = add_walker({-12, 0, 9});
    glm::vec3 p = resolve({-12, 1.0f, 9});
    EXPECT_LT(glm::length(p - glm::vec3(-12, 0, 9)), 0.05f);
    EXPECT_NEAR(dp::_ground_y(world(), -12, 9, 1.0f), 0.0f, 1e-4f);
    npc->set_collision_layer(eng::layer_bit(3));
    EXPECT_TRUE(dp::_is_free(world(), {-12, 0, 9}));
    EXPECT_FALSE(dp::_is_free(world(), {4, 0, 0}));
}

TEST_F(DropPlacementTest, CandidatesOverAPitOrAHoleAreSkipped) {
    // A 1 m pillar standing 4 m above a pit floor, a stone on it: every ring point lies over
    // the pit (more than 3 m down), so the blocked home point is all there is.
    add_block(300, 0, {20, 1, 20}, -4.0f);
    add_block(300, 0, {1, 4, 1}, 0.0f);
    add_block(300, 0, {0.4f, 1, 0.4f}, 1.0f);
    EXPECT_EQ(resolve({300, 0, 0}), glm::vec3(300, 0, 0));
    // Nothing at all below: no ground.
    EXPECT_EQ(dp::_ground_y(world(), 500, 500, 0), -INFINITY);
}

TEST(DropPlacementOutsideAWorld, KeepsTheWantedPoint) {
    eng::Node3D loose;
    EXPECT_EQ(dp::resolve(&loose, {1, 2, 3}), glm::vec3(1, 2, 3));
    EXPECT_EQ(dp::resolve(nullptr, {1, 2, 3}), glm::vec3(1, 2, 3));
    EXPECT_EQ(dp::_space_of(&loose), nullptr);
}

}  // namespace
}  // namespace game::testing
