/*
 * Checks the repair that gives normals to mesh surfaces lacking them, and the tinting that can
 * follow it. A node's mesh is swapped for a rebuilt one when a surface has no normals, and the
 * rebuilt mesh is stored per source mesh so that nodes sharing a source go on sharing the result.
 * Tints go into the node's surface override, so the material held by the mesh keeps its values.
 * The store outlives a single test, which is why the fixture empties it around each one.
 */
#include <gtest/gtest.h>

#include "engine/render/mesh_instance.h"
#include "engine/render/texture.h"
#include "game/items/mesh_normals.h"

namespace {

class MeshNormals : public ::testing::Test {
protected:
    // The cache_size checks below count from zero, so meshes stored by an earlier test must be
    // gone first.
    void SetUp() override { game::mesh_normals::reset(); }
    void TearDown() override { SetUp(); }
};

/// A mesh with one surface with normals and one without.
std::shared_ptr<eng::Mesh> mixed_mesh(std::shared_ptr<eng::StandardMaterial> m1, std::shared_ptr<eng::StandardMaterial> m2) {
    auto mesh = std::make_shared<eng::Mesh>();
    eng::SurfaceArrays with;
    with.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    with.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    mesh->add_surface(with, m1);
    eng::SurfaceArrays without;
    // This triangle lies in the plane x = 0, so a computed normal can point only along +x or -x,
    // and its sign shows which winding was used.
    without.positions = {{0, 0, 0}, {0, 0, -1}, {0, -1, 0}};
    without.uvs = {{0, 0}, {1, 0}, {0, 1}};
    mesh->add_surface(without, m2);
    return mesh;
}

TEST_F(MeshNormals, NormalRepairRebuildsOncePerSourceMeshAndKeepsSurfaceOrder) {
    auto m1 = eng::StandardMaterial::colored({1, 1, 1, 1}), m2 = eng::StandardMaterial::colored({0, 1, 0, 1});
    auto source = mixed_mesh(m1, m2);
    eng::Node3D model("Sword");
    auto* a = model.make_child<eng::MeshInstance3D>();
    auto* b = model.make_child<eng::MeshInstance3D>();
    // Both nodes hold the same mesh pointer, the case in which a single rebuild must serve two
    // nodes.
    a->mesh = b->mesh = source;
    game::mesh_normals::fix(&model);
    ASSERT_NE(a->mesh, source);
    EXPECT_EQ(a->mesh, b->mesh) << "the second node gets the stored copy";
    EXPECT_EQ(game::mesh_normals::cache_size(), 1);
    ASSERT_EQ(a->mesh->surface_count(), 2);
    EXPECT_EQ(a->mesh->surface_material(0), m1);
    EXPECT_EQ(a->mesh->surface_material(1), m2);
    EXPECT_EQ(a->mesh->surface_arrays(1).normals.size(), 3u);
    // The edges from the first corner are (0,0,-1) and (0,-1,0); their cross product has x = 0*0 -
    // (-1)*(-1) = -1. Swapping two corners would give +1.
    EXPECT_NEAR(a->mesh->surface_arrays(1).normals[0].x, -1.0f, 1e-5f) << "by the front-face winding";
    EXPECT_EQ(a->mesh->surface_arrays(1).uvs.size(), 3u) << "other arrays carry over";

    // A model whose surfaces all have normals is left as it is, and nothing is stored.
    auto fine = std::make_shared<eng::Mesh>();
    // Surface 0 already came with normals, so a mesh made of it alone needs no repair.
    fine->add_surface(source->surface_arrays(0), m1);
    eng::MeshInstance3D plain;
    plain.mesh = fine;
    game::mesh_normals::ensure(&plain);
    EXPECT_EQ(plain.mesh, fine);
    EXPECT_EQ(game::mesh_normals::cache_size(), 1);
}

TEST_F(MeshNormals, MaterialConfigTintsPerNodeCopiesOnly) {
    auto tex = eng::Texture::from_pixels(1, 1, {255, 255, 255, 255});
    auto own = eng::StandardMaterial::colored({0.5f, 0.5f, 0.5f, 1});
    own->albedo_texture = tex;
    auto mesh = std::make_shared<eng::Mesh>();
    eng::SurfaceArrays s;
    s.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, -1}};
    s.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    mesh->add_surface(s, own);
    eng::MeshInstance3D node;
    node.mesh = mesh;

    game::mesh_normals::fix(&node, "models/sword.glb", {});
    EXPECT_EQ(node.get_surface_override_material(0), nullptr) << "an empty configuration changes no material";

    // Three numbers suffice for a colour and alpha becomes 1. With no remove_texture key, setting
    // albedo also drops the texture.
    game::mesh_normals::fix(&node, "models/sword.glb", eng::Dict{{"albedo", eng::Array{1, 0, 0}}, {"metallic", 0.8}});
    auto red = std::dynamic_pointer_cast<eng::StandardMaterial>(node.get_surface_override_material(0));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->albedo_color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(red->albedo_texture, nullptr);
    EXPECT_FLOAT_EQ(red->metallic, 0.8f);
    EXPECT_EQ(own->albedo_color, glm::vec4(0.5f, 0.5f, 0.5f, 1)) << "the mesh's own material is untouched";

    // The red override has lost its texture, yet the texture is back here: a new tint starts from
    // the mesh's own material, not from the previous override.
    game::mesh_normals::fix(&node, "", eng::Dict{{"albedo", eng::Array{0, 0, 1}}, {"remove_texture", false}});
    auto blue = std::dynamic_pointer_cast<eng::StandardMaterial>(node.get_surface_override_material(0));
    EXPECT_EQ(blue->albedo_texture, tex);
    // For the same reason the colour falls back to the material's grey and not to the blue set
    // just before.
    game::mesh_normals::fix(&node, "", eng::Dict{{"albedo", eng::Array{0, 1}}});
    EXPECT_EQ(std::dynamic_pointer_cast<eng::StandardMaterial>(node.get_surface_override_material(0))->albedo_color,
              glm::vec4(0.5f, 0.5f, 0.5f, 1)) << "fewer than three numbers: no colour";
}

}  // namespace
