// Character parts of every size share unit shapes stretched on their nodes: what is drawn
// (the outline, and the light on it, which follows the normals) must be what drawing each
// part at its own size shows, one by one, batched and merged into a cell.

#include <cmath>
#include <set>

#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/shared_parts.h"
#include "engine/render/static_batches.h"
#include "render_fixture.h"

namespace {

/// Parts of every kind a stand-in uses, at sizes far from even (a flat ellipsoid, a tall
/// one, a tapered leg, a cone, two boxes, capsules of one proportion at two sizes and one
/// of another, a ring), each turned and in its own colour.
eng::ModelData creature() {
    eng::ModelData m;
    struct Part {
        eng::MeshPtr mesh;
        glm::vec3 at;
    };
    const Part parts[] = {
        {std::make_shared<eng::SphereMesh>(0.9f, 0.6f, 24, 12), {-2.2f, 0.9f, 0.0f}},
        {std::make_shared<eng::SphereMesh>(0.35f, 1.8f, 24, 12), {-0.9f, 0.9f, -0.4f}},
        {std::make_shared<eng::CylinderMesh>(0.15f, 0.45f, 1.6f, 12, 1), {0.3f, 0.8f, 0.3f}},
        {std::make_shared<eng::CylinderMesh>(0.0f, 0.5f, 1.2f, 12, 1), {1.5f, 0.6f, -0.2f}},
        {std::make_shared<eng::BoxMesh>(glm::vec3(0.4f, 1.2f, 0.8f)), {2.6f, 0.6f, 0.4f}},
        {std::make_shared<eng::BoxMesh>(glm::vec3(1.4f, 0.3f, 0.5f)), {-1.8f, 0.2f, 1.6f}},
        {std::make_shared<eng::CapsuleMesh>(0.2f, 1.0f, 12, 4), {-0.2f, 0.6f, 1.6f}},
        {std::make_shared<eng::CapsuleMesh>(0.3f, 1.5f, 12, 4), {0.9f, 0.8f, 1.7f}},
        {std::make_shared<eng::CapsuleMesh>(0.2f, 1.4f, 12, 4), {2.0f, 0.7f, 1.8f}},
        {std::make_shared<eng::TorusMesh>(0.3f, 0.6f, 16, 6), {0.0f, 1.4f, -1.6f}},
    };
    int k = 0;
    for (const Part& p : parts) {
        auto colour = eng::StandardMaterial::colored({0.3f + 0.07f * float(k), 0.9f - 0.06f * float(k), 0.4f, 1.0f});
        static_cast<eng::PrimitiveMesh&>(*p.mesh).set_material(colour);
        eng::ModelNode n;
        n.name = "Part" + std::to_string(k);
        n.mesh = p.mesh;
        n.position = p.at;
        n.rotation = glm::quat(glm::vec3(0.5f * float(k % 3), 0.7f * float(k), -0.3f * float(k % 2)));
        m.add_node(n);
        ++k;
    }
    return m;
}

class StretchedPartsTest : public RenderTest {
protected:
    /// A sunlit ground with a lamp beside it, the camera close enough that the parts fill the view.
    void stage(const eng::ModelData& model) {
        eng::Node3D* w = make_world({0, 3.5f, 6.0f}, {0, 0.6f, 0});
        env_->environment.ambient_energy = 0.25f;
        auto* sun = w->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-1.0f, 0.6f, 0});
        sun->shadow_enabled = true;
        auto* lamp = w->make_child<eng::OmniLight3D>();
        lamp->set_position({1.5f, 2.0f, 2.5f});
        lamp->omni_range = 6.0f;
        auto* ground = w->make_child<eng::MeshInstance3D>();
        ground->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(30.0f));
        ground->material_override = eng::StandardMaterial::colored({0.7f, 0.7f, 0.7f, 1});
        w->add_child(eng::instantiate_model(model));
        renderer_->renderer().set_limits({2.0f, 1, 1024});  // one cascade
    }
    std::vector<uint8_t> draw_with(bool batching, eng::RenderCounters* counts = nullptr) {
        renderer_->renderer().set_batching(batching);
        renderer_->renderer().reset_counters();
        draw();
        if (counts) *counts = renderer_->renderer().counters();
        renderer_->renderer().set_batching(true);
        return pixels_;
    }
};

// The parts drawn at their own sizes, then as shared unit shapes: one by one, batched (one
// call per shape), and once they have stayed put long enough to merge, the picture is the same.
TEST_F(StretchedPartsTest, UnitShapesStretchedOnTheirNodesDrawAsThePartsAtTheirOwnSizes) {
    eng::clear_shared_parts();
    const eng::ModelData sized = creature();
    stage(sized);
    const std::vector<uint8_t> want = draw_with(false);
    ASSERT_GT(lit_pixels(want), W * H / 2);

    eng::ModelData shared = creature();
    eng::share_part_meshes(shared);
    std::set<const eng::Mesh*> shapes;
    for (const eng::ModelNode& n : shared.nodes) shapes.insert(n.mesh.get());
    // One sphere, two cylinders (a taper and a cone), one box, two capsule proportions, one ring.
    EXPECT_EQ(shapes.size(), 7u);

    stage(shared);
    eng::RenderCounters one_by_one, batched;
    const std::vector<uint8_t> alone = draw_with(false, &one_by_one);
    const std::vector<uint8_t> together = draw_with(true, &batched);
    // A wrong lean of the normals shades whole faces wrong; only the odd edge pixel may
    // round the other way.
    EXPECT_LE(differing(alone, want), 6) << "one by one";
    EXPECT_LE(differing(together, want), 6) << "batched";
    // Ground, seven shapes; and the composite.
    EXPECT_EQ(batched.draw_calls - batched.shadow_draw_calls, 1 + 7 + 1);
    EXPECT_EQ(one_by_one.draw_calls - one_by_one.shadow_draw_calls, 1 + 10 + 1);

    for (int i = 0; i < eng::StaticBatches::SETTLE_FRAMES; ++i) draw();
    eng::RenderCounters merged;
    const std::vector<uint8_t> cell = draw_with(true, &merged);
    EXPECT_LT(merged.draw_calls, batched.draw_calls) << "the parts should have merged into their cell";
    EXPECT_LE(differing(cell, want), 6) << "merged";
    eng::clear_shared_parts();
}

}  // namespace
