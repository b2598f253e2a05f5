/*
 * Checks that the mesh pool hands out one shared mesh for equal requests, and that using a pooled
 * mesh at any of the sampled sizes allocates nothing. The pool is process-wide, so the fixture
 * empties it before and after each test, and the expected pool sizes rely on that.
 */
#include <gtest/gtest.h>

#include "game/base/mesh_pool.h"
#include "support/counted_new.h"

using testing_support::t_news;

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
    // 0.35004 rounds to 0.3500 and finds the first mesh, while 0.3501 below differs in the fourth
    // decimal and gets its own.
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
    // Three spheres (0.35, 0.3501 and the detailed one), a cylinder, a box, a plane and a torus.
    EXPECT_EQ(game::mesh_pool::size(), 7);
}

TEST_F(MeshPool, AMeshIsMadeWholeSoItsFirstDrawsAtAnyDistanceAllocateNothing) {
    // An effect's mesh asked for ahead of a fight (a status sphere, a spreading disc) is first
    // drawn mid-fight, near or far.
    const std::shared_ptr<eng::PrimitiveMesh> meshes[] = {game::mesh_pool::sphere(1.3, 2.4, 24, 12),
                                                          game::mesh_pool::cylinder(1.0, 1.0, 0.06),
                                                          game::mesh_pool::torus(0.5, 1.0)};
    for (const auto& mesh : meshes) {
        const int64_t before = t_news;
        // Summed up to prove that the levels hold geometry; empty ones would allocate nothing
        // either.
        size_t triangles = 0;
        for (float radius : {0.5f, 4.0f, 20.0f, 90.0f, 400.0f, 1e5f})
            triangles += mesh->level_of_detail(radius).surface_arrays(0).triangle_count();
        EXPECT_EQ(t_news - before, 0);
        EXPECT_GT(triangles, 0u);
    }
}

}  // namespace
