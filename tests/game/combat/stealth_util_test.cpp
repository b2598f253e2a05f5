// The stealth test every attacker asks, and the translucent look of a stealthed model.

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/combat/stealth_util.h"
#include "support/test_unit.h"

namespace {

using game::stealth_util::apply_alpha;

class StealthUtil : public ::testing::Test {
protected:
    // TearDown runs before the fixture's members are destroyed, so the tree and its nodes still
    // exist when the reset happens.
    void TearDown() override { game::stealth_util::reset(); }
    eng::SceneTree tree;
};

TEST_F(StealthUtil, OnlyAUnitWhoseStealthRunsIsStealthed) {
    EXPECT_FALSE(game::stealth_util::is_stealthed(nullptr));
    auto* plain = tree.root()->make_child<eng::Node3D>("Plain");
    EXPECT_FALSE(game::stealth_util::is_stealthed(plain)) << "a node that cannot hide";
    auto* unit = tree.root()->make_child<testing_support::TestUnit>(testing_support::UnitKind::Player);
    EXPECT_FALSE(game::stealth_util::is_stealthed(unit));
    // The same unit is asked before and after, so only the flag can account for the changed
    // answer.
    unit->stealthed = true;
    EXPECT_TRUE(game::stealth_util::is_stealthed(unit));
}

TEST_F(StealthUtil, ATintWorksOnACopyAndARestorePutsTheOriginalBack) {
    auto* root = tree.root()->make_child<eng::Node3D>("Model");
    auto* child = root->make_child<eng::Node3D>("Arm");
    auto* mesh = child->make_child<eng::MeshInstance3D>("Mesh");
    auto sphere = std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 8, 4);
    auto original = eng::StandardMaterial::colored({1, 1, 1, 1});
    // The material sits on the mesh resource, not on the instance, so the tint has to find it
    // there.
    sphere->set_material(original);
    mesh->mesh = sphere;

    apply_alpha(root, game::stealth_util::STEALTH_ALPHA);
    // This raw pointer owns nothing, so it is read only while the tint is in place and not after
    // the restore below.
    auto* tinted = dynamic_cast<eng::StandardMaterial*>(mesh->get_surface_override_material(0).get());
    ASSERT_TRUE(tinted) << "the parent's tint reaches a mesh below it";
    EXPECT_NE(tinted, original.get());
    EXPECT_FLOAT_EQ(tinted->albedo_color.a, 0.35f);
    EXPECT_EQ(tinted->transparency, eng::StandardMaterial::Transparency::Alpha);
    EXPECT_FLOAT_EQ(original->albedo_color.a, 1.0f) << "the untinted material is never changed";

    apply_alpha(root, 0.5f);
    // Alpha is set outright, not multiplied into the last tint: 0.35 followed by 0.5 gives 0.5,
    // not 0.175.
    EXPECT_EQ(mesh->get_surface_override_material(0).get(), tinted) << "a second tint keeps the copy";
    EXPECT_FLOAT_EQ(tinted->albedo_color.a, 0.5f);

    apply_alpha(root, 1.0f);
    // An alpha of 1 must bring back the very same material object, not an opaque copy.
    EXPECT_EQ(mesh->get_surface_override_material(0), original);
    EXPECT_FLOAT_EQ(original->albedo_color.a, 1.0f);
    // No expectation follows; a null root passes by returning without a crash.
    apply_alpha(nullptr, 0.3f);
}

}  // namespace
