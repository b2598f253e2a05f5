// The stand-in models that skills scale from, at the sizes the game scales them by, and
// model bounds that leave hidden parts out.

#include <gtest/gtest.h>

#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"

namespace eng {
namespace {

TEST(ModelBounds, StandInsHaveTheSizesTheGameScalesThemFrom) {
    struct Case {
        const char* path;
        glm::vec3 size;
        float tolerance;
    } cases[] = {
        // 2.5 times the target is the training dummy's 1.5 m box.
        {"kenney_mini-forest_1.0/Models/GLB format/target.glb", {0.0f, 0.6f, 0.0f}, 0.05f},
        // The rock strip is scaled from the cave kit's corridor piece.
        {"kenney_modular-cave-kit_1.0/Models/GLB format/corridor-wide.glb", {8.0f, 4.400535f, 8.234478f}, 1e-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        std::unique_ptr<Node3D> model = instantiate_model_file(c.path, &error);
        ASSERT_TRUE(model) << error;
        const Aabb box = model_bounds(model.get(), BoundsOf::VisibleMeshes);
        for (int axis = 0; axis < 3; ++axis)
            if (c.size[axis] > 0.0f) EXPECT_NEAR(box.size[axis], c.size[axis], c.tolerance) << "axis " << axis;
    }
}

TEST(ModelBounds, VisibleBoundsLeaveOutHiddenMeshesAndWhatHangsBelowHiddenNodes) {
    Node3D root("Root");
    auto* blade = root.make_child<MeshInstance3D>("Blade");
    blade->mesh = std::make_shared<BoxMesh>(glm::vec3(0.2f, 3.0f, 0.1f));
    auto* helper = root.make_child<MeshInstance3D>("Helper");
    helper->mesh = std::make_shared<BoxMesh>(glm::vec3(10.0f, 0.1f, 0.1f));
    helper->set_visible(false);
    auto* group = root.make_child<Node3D>("Hidden");
    group->set_visible(false);
    auto* under = group->make_child<MeshInstance3D>("Under");
    under->mesh = std::make_shared<BoxMesh>(glm::vec3(0.1f, 0.1f, 12.0f));

    const Aabb all = model_bounds(&root);
    EXPECT_NEAR(all.size.x, 10.0f, 1e-5f);
    EXPECT_NEAR(all.size.z, 12.0f, 1e-5f);
    const Aabb visible = model_bounds(&root, BoundsOf::VisibleMeshes);
    EXPECT_NEAR(visible.size.x, 0.2f, 1e-5f);
    EXPECT_NEAR(visible.size.y, 3.0f, 1e-5f);
    EXPECT_NEAR(visible.size.z, 0.1f, 1e-5f);
}

}  // namespace
}  // namespace eng
