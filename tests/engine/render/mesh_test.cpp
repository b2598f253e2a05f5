/*
 * Checks the generated meshes by their geometry: sizes from the bounding box, triangle counts, and
 * winding against normals. The primitive shapes and the builder's tube go through one shared
 * winding check, which reads surface 0 alone. The other tests cover resizing a box, reusing one
 * builder for several shapes, and smoothing normals over duplicated vertices.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/primitive_mesh.h"

namespace {

/// Every triangle's winding agrees with its vertices' normals (front faces point outward).
void expect_outward(const eng::Mesh& mesh, const char* what) {
    const eng::SurfaceArrays& a = mesh.surface_arrays(0);
    // The loop indexes normals by position index, so a mismatch has to stop here; the ASSERT
    // leaves only this helper, and the calling test carries on.
    ASSERT_EQ(a.normals.size(), a.positions.size()) << what;
    int wrong = 0;
    for (size_t t = 0; t < a.triangle_count(); ++t) {
        uint32_t v[3];
        a.triangle(t, v);
        glm::vec3 face = glm::cross(a.positions[v[1]] - a.positions[v[0]], a.positions[v[2]] - a.positions[v[0]]);
        // A triangle collapsed to almost no area has no dependable facing, so it is not judged.
        if (glm::length(face) < 1e-7f) continue;
        // Summing the three normals judges the face by their overall direction, so one corner
        // smoothed away from it does not count as wrong.
        if (glm::dot(face, a.normals[v[0]] + a.normals[v[1]] + a.normals[v[2]]) < 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(PrimitiveMesh, EachKindHasItsSizeAndOutwardFaces) {
    struct Case {
        const char* name;
        std::shared_ptr<eng::PrimitiveMesh> mesh;
        glm::vec3 size;
    };
    // Sizes are full extents: the torus with radii 0.5 and 1.0 is 2 wide and 1.0 - 0.5 = 0.5 high,
    // and the capsule's height of 1.0 includes its round ends.
    const Case cases[] = {
        {"box", std::make_shared<eng::BoxMesh>(glm::vec3(2, 3, 4)), {2, 3, 4}},
        {"sphere", std::make_shared<eng::SphereMesh>(0.35f, 0.7f, 16, 8), {0.7f, 0.7f, 0.7f}},
        {"squashed sphere", std::make_shared<eng::SphereMesh>(1.5f, 2.0f, 48, 24), {3, 2, 3}},
        {"cylinder", std::make_shared<eng::CylinderMesh>(0.5f, 0.5f, 2.0f), {1, 2, 1}},
        {"cone", std::make_shared<eng::CylinderMesh>(0.0f, 1.0f, 1.0f, 32), {2, 1, 2}},
        {"plane", std::make_shared<eng::PlaneMesh>(glm::vec2(4, 6)), {4, 0, 6}},
        {"torus", std::make_shared<eng::TorusMesh>(0.5f, 1.0f), {2, 0.5f, 2}},
        {"capsule", std::make_shared<eng::CapsuleMesh>(0.35f, 1.0f), {0.7f, 1.0f, 0.7f}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.mesh->kind(), eng::Mesh::Kind::Primitive);
        glm::vec3 got = c.mesh->aabb().size;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.size[k], 0.02f) << c.name << " axis " << k;
        expect_outward(*c.mesh, c.name);
    }
}

TEST(PrimitiveMesh, ChangingASizeRebuildsAndKeepsTheMaterial) {
    auto box = std::make_shared<eng::BoxMesh>();
    auto mat = eng::StandardMaterial::colored({1, 0, 0, 1});
    box->set_material(mat);
    // Read after the material is set, so only the resize can account for the higher version.
    uint64_t before = box->version();
    box->set_size({4, 1, 1});
    EXPECT_NEAR(box->aabb().size.x, 4.0f, 1e-5f);
    EXPECT_GT(box->version(), before);
    EXPECT_EQ(box->surface_material(0), mat);
}

TEST(MeshBuilder, ShapesComeOutClosedWithGeneratedNormals) {
    eng::MeshBuilder b;
    b.add_tube({{0, 0, 0}, {0, 1, 0}, {0.5f, 2, 0}}, {0.2f, 0.15f, 0.1f}, 8, true);
    auto tube = b.commit();
    const eng::SurfaceArrays& t = tube->surface_arrays(0);
    EXPECT_EQ(t.triangle_count(), size_t(2 * 8 * 2 + 2 * 8));  // two segments of quads plus two caps
    expect_outward(*tube, "tube");

    // The builder is reused after commit, so 4 triangles also shows that none of the tube's 48
    // were carried over. Four rim points give four triangles only if the last joins back to the
    // first.
    b.add_fan({0, 0, 0}, {{1, 0, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 0, 1}});
    auto fan = b.commit();
    EXPECT_EQ(fan->surface_arrays(0).triangle_count(), 4u);
    for (const glm::vec3& n : fan->surface_arrays(0).normals) EXPECT_NEAR(n.y, 1.0f, 1e-5f) << "a fan wound counter-clockwise faces up";

    b.add_crescent({0, 0, 0}, 2.0f, 0.5f, -1.0f, 1.0f, 12);
    auto moon = b.commit();
    EXPECT_EQ(moon->surface_arrays(0).triangle_count(), 24u);
    EXPECT_NEAR(moon->aabb().size.y, 0.0f, 1e-5f) << "flat in the x-z plane";

    b.add_polygon({{0, 0, 0}, {1, 0, 0}, {1, 0, -1}}, {0, 1, 2, 0, 1, 9});
    EXPECT_EQ(b.commit()->surface_arrays(0).triangle_count(), 1u) << "the triangle with a bad index is skipped";
}

TEST(MeshNormals, SmoothNormalsAreSharedAcrossSplitVertices) {
    // Two triangles folded along x, with the fold's vertices duplicated.
    eng::SurfaceArrays a;
    // With no indices, each three positions form a triangle: the first faces +y, the second -z. At
    // the fold they blend to about (0, 0.71, -0.71), while vertex 2 belongs to the first alone and
    // keeps pointing up.
    a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    eng::generate_smooth_normals(a);
    ASSERT_EQ(a.normals.size(), 6u);
    EXPECT_NEAR(glm::length(a.normals[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(a.normals[0], a.normals[3]), 0.0f, 1e-5f) << "same position, same normal";
    EXPECT_GT(a.normals[2].y, 0.99f);
}

}  // namespace
