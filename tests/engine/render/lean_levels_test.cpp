// Primitives' lean levels: the same surface in fewer triangles (no inner rows along a
// straight side, no triangles of no area at a tip or pole), drawn by the software tier's
// colour pass only; every other tier draws the full mesh as before.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/stand_in_models.h"
#include "render_fixture.h"

namespace {

float triangle_area(const eng::SurfaceArrays& a, size_t t) {
    uint32_t v[3];
    a.triangle(t, v);
    return 0.5f * glm::length(glm::cross(a.positions[v[1]] - a.positions[v[0]], a.positions[v[2]] - a.positions[v[0]]));
}

float surface_area(const eng::SurfaceArrays& a) {
    float sum = 0.0f;
    for (size_t t = 0; t < a.triangle_count(); ++t) sum += triangle_area(a, t);
    return sum;
}

/// Whether `p` lies on one of the triangles of `a` (within `eps` metres).
bool on_surface(const eng::SurfaceArrays& a, glm::vec3 p, float eps) {
    for (size_t t = 0; t < a.triangle_count(); ++t) {
        uint32_t v[3];
        a.triangle(t, v);
        const glm::vec3 p0 = a.positions[v[0]], e1 = a.positions[v[1]] - p0, e2 = a.positions[v[2]] - p0;
        const glm::vec3 n = glm::cross(e1, e2);
        const float nn = glm::dot(n, n);
        if (nn <= 0.0f) continue;
        const glm::vec3 d = p - p0;
        if (std::abs(glm::dot(d, n)) / std::sqrt(nn) > eps) continue;
        // Barycentric coordinates of p's foot on the plane.
        const float b1 = glm::dot(glm::cross(d, e2), n) / nn, b2 = glm::dot(glm::cross(e1, d), n) / nn;
        if (b1 >= -1e-4f && b2 >= -1e-4f && b1 + b2 <= 1.0f + 1e-4f) return true;
    }
    return false;
}

/// The index of a vertex of `a` at `p` with normal `n` and UV `uv`, or -1.
int same_vertex(const eng::SurfaceArrays& a, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    for (size_t i = 0; i < a.positions.size(); ++i)
        if (glm::length(a.positions[i] - p) < 1e-6f && glm::length(a.normals[i] - n) < 1e-5f &&
            glm::length(a.uvs[i] - uv) < 1e-6f)
            return int(i);
    return -1;
}

// A table of primitives: the lean level's triangles, and that it is the same surface: every
// corner it keeps is one of the full mesh's (place, normal and UV), every corner of the full
// mesh lies on it, the area is the same and no triangle is without area.
TEST(LeanLevels, KeepTheSurfaceInFewerTriangles) {
    struct Case {
        const char* name;
        std::shared_ptr<eng::PrimitiveMesh> mesh;
        size_t full, lean;
    };
    const Case cases[] = {
        // A grass blade: a five-sided cone with a middle ring and a base.
        {"blade", std::make_shared<eng::CylinderMesh>(0.0f, 0.06f, 0.35f, 5, 1), 25, 10},
        {"upturned cone", std::make_shared<eng::CylinderMesh>(0.4f, 0.0f, 1.0f, 8, 3), 72, 16},
        // Fewer sides than any coarser level keeps: the lean copy keeps them as they are.
        {"three-sided spike", std::make_shared<eng::CylinderMesh>(0.0f, 0.2f, 0.5f, 3, 2), 21, 6},
        {"capped cylinder", std::make_shared<eng::CylinderMesh>(0.5f, 0.5f, 2.0f, 16, 4), 192, 64},
        {"open tube", std::make_shared<eng::CylinderMesh>(0.3f, 0.2f, 1.0f, 12, 2, false, false), 72, 24},
        {"sphere", std::make_shared<eng::SphereMesh>(0.5f, 1.0f, 16, 8), 256, 224},
        {"capsule", std::make_shared<eng::CapsuleMesh>(0.35f, 1.0f, 12, 4), 216, 192},
        {"round capsule", std::make_shared<eng::CapsuleMesh>(0.5f, 1.0f, 12, 4), 216, 168},
        {"torus", std::make_shared<eng::TorusMesh>(0.5f, 1.0f, 12, 8), 192, 192},
        {"box", std::make_shared<eng::BoxMesh>(), 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::SurfaceArrays& full = c.mesh->surface_arrays(0);
        const eng::Mesh& lean_mesh = c.mesh->lean_level();
        const eng::SurfaceArrays& lean = lean_mesh.surface_arrays(0);
        EXPECT_EQ(full.triangle_count(), c.full);
        EXPECT_EQ(lean.triangle_count(), c.lean);
        EXPECT_EQ(&c.mesh->lean_level(), &lean_mesh) << "made once and kept";
        EXPECT_EQ(&lean_mesh.lean_level(), &lean_mesh);
        for (size_t t = 0; t < lean.triangle_count(); ++t) EXPECT_GT(triangle_area(lean, t), 1e-6f) << "triangle " << t;
        EXPECT_NEAR(surface_area(lean), surface_area(full), 1e-4f * surface_area(full));
        for (size_t i = 0; i < lean.positions.size(); ++i)
            EXPECT_GE(same_vertex(full, lean.positions[i], lean.normals[i], lean.uvs[i]), 0) << "lean corner " << i;
        for (const glm::vec3& p : full.positions) EXPECT_TRUE(on_surface(lean, p, 1e-5f)) << "full corner off the lean surface";
        EXPECT_EQ(lean_mesh.aabb().size, c.mesh->aabb().size);
    }
}

// The coarser copies have lean levels of their own, made with them, so a merged cell that keeps
// a pointer to one keeps it while the mesh lives; a change of size makes them again.
TEST(LeanLevels, CoarserCopiesHaveTheirOwnMadeWithThem) {
    auto tube = std::make_shared<eng::CylinderMesh>(0.5f, 0.5f, 2.0f, 32, 4);
    tube->make_levels();
    const eng::Mesh& coarse = tube->level_of_detail(4.0f);
    ASSERT_NE(&coarse, tube.get());
    const eng::Mesh& lean = coarse.lean_level();
    ASSERT_NE(&lean, &coarse);
    EXPECT_LT(lean.surface_triangle_count(0), coarse.surface_triangle_count(0));
    EXPECT_EQ(&tube->level_of_detail(4.0f).lean_level(), &lean);
    tube->set_height(3.0f);
    EXPECT_NEAR(tube->lean_level().aabb().size.y, 3.0f, 1e-5f);
    EXPECT_NEAR(tube->level_of_detail(4.0f).lean_level().aabb().size.y, 3.0f, 1e-5f);
}

class LeanDrawTest : public RenderTest {
protected:
    /// A row of stand-in grass patches in front of the camera, drawn with the tier's outline rule.
    eng::RenderCounters draw_grass(float outline) {
        eng::Node3D* w = make_world({0, 0.35f, 1.1f}, {0, 0.15f, 0});
        auto* sun = w->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-0.9f, 0.4f, 0});
        for (int i = 0; i < 3; ++i) {
            auto* patch = w->add_child(eng::instantiate_model(*grass_));
            patch->set_position({-0.6f + 0.6f * float(i), 0, 0});
        }
        return draw_with_outline(outline);
    }
    std::shared_ptr<eng::ModelData> grass_ = eng::build_stand_in("models/nature/grass_patch.glb");
};

// The default rule draws every blade whole (25 triangles each, as it always has); the tier draws
// the lean blades (10 each), with the same blades showing in the same place.
TEST_F(LeanDrawTest, OnlyTheSoftwareTierDrawsLeanBlades) {
    const eng::RenderCounters full = draw_grass(0.5f);
    const std::vector<uint8_t> full_px = pixels_;
    const eng::RenderCounters lean = draw_grass(1.5f);
    const int64_t blades = 15;
    EXPECT_EQ(full.primitives - full.shadow_primitives, blades * 25);
    EXPECT_EQ(lean.primitives - lean.shadow_primitives, blades * 10);
    EXPECT_EQ(lean.objects, full.objects);
    EXPECT_EQ(lean.shadow_primitives, full.shadow_primitives) << "the shadow pass keeps its own levels";
    ASSERT_GT(lit_pixels(full_px), W * H / 50) << "the grass is in view";
    EXPECT_NEAR(lit_pixels(pixels_), lit_pixels(full_px), lit_pixels(full_px) / 50 + 2);
    // Only the shading between a blade's corners moves, and a little: no pixel turns from
    // grass to background or the other way, or changes much.
    int far_off = 0;
    for (size_t i = 0; i + 3 < full_px.size(); i += 4) {
        int d = 0;
        for (size_t k = 0; k < 3; ++k) d = std::max(d, std::abs(int(pixels_[i + k]) - int(full_px[i + k])));
        far_off += d > 40;
    }
    EXPECT_LE(far_off, lit_pixels(full_px) / 50) << differing(pixels_, full_px) << " differ at all";
}

}  // namespace
