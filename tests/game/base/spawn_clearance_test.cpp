#include "engine/core/log.h"
#include "engine/physics/physics_fixture.h"
#include "game/base/spawn_clearance.h"

namespace game::testing {
namespace {

using namespace spawn_clearance;

using eng::Shape;

class SpawnClearanceTest : public eng::testing::PhysicsTest {
protected:
    void SetUp() override { add_ground(); }
};

TEST_F(SpawnClearanceTest, MovesABlockedBodyTwoPhysicsStepsLaterToTheFirstFreeRingPoint) {
    add_block(0, 0, {1.2f, 2, 1.2f}, 2.0f);  // covers the base; the ring at 0.7 clears it only beyond 0.6 + 0.3
    add_block(-1.7f, 0, {1, 2, 4}, 2.0f);
    auto* body = add_walker({0, 0, 0});
    body->set_collision_layer(eng::layer_bit(1));
    body->set_collision_mask(0);  // no push-out of its own: the helper must do the moving
    body->velocity = {1, 0, 0};
    ensure_clear_position(body);
    physics_steps(1);
    EXPECT_EQ(body->global_position(), glm::vec3(0, 0, 0));
    physics_steps(1);
    // 0.7 is too close on every ring point; 1.4 toward +x is the first free one.
    EXPECT_NEAR(body->global_position().x, 1.4f, 1e-4f);
    EXPECT_NEAR(body->global_position().z, 0.0f, 1e-4f);
    EXPECT_EQ(body->velocity, glm::vec3(0.0f));
}

TEST_F(SpawnClearanceTest, AFreeSpotStaysAndRingsThenHeightsAreTried) {
    auto* body = add_walker({-20, 0, -20});
    ASSERT_EQ(find_clear_position(world(), {-20, 0, -20}, body), glm::vec3(-20, 0, -20));
    EXPECT_FALSE(_spawn_pos_blocked(world(), {-20, 0, -20}, body));
    EXPECT_TRUE(_spawn_pos_blocked(world(), {-20, 0, -20}, nullptr));  // the body itself counts unless excluded

    // Walls all around within 4 m, open 1.5 m up.
    add_block(20, 20, {9, 1.5f, 9}, 1.5f);
    auto spot = find_clear_position(world(), {20, 0, 20}, nullptr);
    ASSERT_TRUE(spot);
    EXPECT_EQ(*spot, glm::vec3(20, 1.5f, 20));
}

TEST_F(SpawnClearanceTest, NoFreeSpotLogsAWarningAndLeavesTheBody) {
    add_block(0, 0, {12, 10, 12}, 10.0f);
    auto* body = add_walker({0, 0, 0});
    body->set_collision_mask(0);
    eng::log::Capture capture;
    ensure_clear_position(body);
    physics_steps(2);
    EXPECT_EQ(body->global_position(), glm::vec3(0, 0, 0));
    EXPECT_TRUE(capture.contains("ensure_clear_position: 落点周围 3.5m 内无空位，保持原坐标", eng::log::Level::Warning));
}

TEST_F(SpawnClearanceTest, ABodyFreedBeforeTheCheckIsLeftAlone) {
    add_block(0, 0, {1.2f, 2, 1.2f}, 2.0f);
    auto* body = add_walker({0, 0, 0});
    ensure_clear_position(body);
    body->queue_free();
    frame();
    physics_steps(3);
    EXPECT_EQ(world().object_count(), 2);  // ground and block only
}

}  // namespace
}  // namespace game::testing
