#include <gtest/gtest.h>

#include "game/base/mesh_pool.h"

namespace {

class MeshPool : public ::testing::Test {
protected:
    void SetUp() override {
        game::mesh_pool::reset();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(MeshPool, EqualRequestsShareOneMeshToFourDecimals) {
    auto a = game::mesh_pool::sphere(0.35, 0.7);
    EXPECT_EQ(game::mesh_pool::sphere(0.35, 0.7), a);
    EXPECT_EQ(game::mesh_pool::sphere(0.35004, 0.7), a);
    EXPECT_EQ(game::mesh_pool::size(), 1);
    EXPECT_NE(game::mesh_pool::sphere(0.3501, 0.7), a);
    auto detailed = game::mesh_pool::sphere(0.35, 0.7, 24, 12);
    EXPECT_NE(detailed, a);
    EXPECT_EQ(detailed->radial_segments(), 24);
    EXPECT_EQ(game::mesh_pool::cylinder(0.0, 0.5, 1.0)->top_radius(), 0.0f) << "a cone";
    game::mesh_pool::box(1, 2, 3);
    game::mesh_pool::plane(2, 2);
    game::mesh_pool::torus(0.5, 1.0);
    EXPECT_EQ(game::mesh_pool::size(), 7);
}

}  // namespace
