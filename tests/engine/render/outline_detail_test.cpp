// The parts of the stand-in models (a tree's crown and trunk, a hero's body) pick their level
// of detail by the outline they show: at the half-pixel rule exactly the level their box has
// always picked, and at a tier's wider rule the coarsest the round outline allows, never one
// that strays further from the true outline than the rule lets it.

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/skeleton3d.h"
#include "engine/render/stand_in_models.h"
#include "lit_meshes.h"
#include "render_fixture.h"

namespace {

using lit_meshes::add_mesh;
using lit_meshes::lit;

/// The mesh of the first node of `model` called `name`.
eng::MeshPtr part_mesh(const eng::ModelData& model, const std::string& name) {
    for (const eng::ModelNode& n : model.nodes)
        if (n.name == name) return n.mesh;
    return nullptr;
}

/// Puts every part a bone carries onto its bone (a model outside a tree is not posed for it).
void follow_bones(eng::Node* n) {
    if (auto* a = dynamic_cast<eng::BoneAttachment3D*>(n)) a->follow();
    for (eng::Node* c : n->children()) follow_bones(c);
}

/// The middle of a picture's lit pixels, in pixels.
glm::vec2 lit_middle(const std::vector<uint8_t>& px, int width) {
    glm::vec2 sum(0.0f);
    int n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        if (px[i] + px[i + 1] + px[i + 2] > 30) sum += glm::vec2(float((i / 4) % size_t(width)), float((i / 4) / size_t(width))), ++n;
    return n ? sum / float(n) : sum;
}

/// Segments around a sphere's or cylinder's circle.
int segments_of(const eng::Mesh& mesh) {
    if (const auto* s = dynamic_cast<const eng::SphereMesh*>(&mesh)) return s->radial_segments();
    if (const auto* c = dynamic_cast<const eng::CylinderMesh*>(&mesh)) return c->radial_segments();
    return 0;
}

/// How far a circle of `radius` pixels drawn with `segments` straight sides strays from itself.
float stray_pixels(float radius, int segments) {
    return radius * (1.0f - std::cos(glm::pi<float>() / float(segments)));
}

class OutlineDetailTest : public RenderTest {
protected:
    /// Colour-pass triangles and objects of `mesh` drawn alone `depth` metres ahead with the
    /// tier's outline rule (no sun: the colour pass is all there is).
    eng::RenderCounters draw_alone(const eng::MeshPtr& mesh, float depth, float outline) {
        eng::Node3D* w = make_world({0, 0, 0}, {0, 0, -1});
        add_mesh(w, mesh, lit({0.4f, 0.7f, 0.3f, 1}), {0, 0, -depth});
        return draw_with_outline(outline);
    }
    /// Pixels that one metre covers one metre ahead, as the camera sees the test's target.
    static float pixels_per_metre() { return 0.5f * float(H) / std::tan(glm::radians(eng::Camera3D().fov) * 0.5f); }
};

// A table over sizes on screen (the part ever further off) and both rules. The crown's round
// outline is its widest radius, the trunk's its foot; both boxes overstate them (the trunk's
// by its height), and only the wider rule goes by the outline.
TEST_F(OutlineDetailTest, AStandInTreesPartsPickTheirLevelsByTheOutlineTheyShow) {
    const auto tree = eng::build_stand_in("models/nature/tree_oak.glb");
    struct Part {
        const char* name;
        float round_radius;  ///< of its widest circle, in metres
    };
    int64_t by_outline = 0, by_box = 0;
    for (const Part& part : {Part{"Crown", 0.65f}, Part{"Trunk", 0.14f}}) {
        SCOPED_TRACE(part.name);
        const eng::MeshPtr mesh = part_mesh(*tree, part.name);
        ASSERT_TRUE(mesh);
        const int full = segments_of(*mesh);
        ASSERT_GT(full, 0);
        const float box_radius = 0.5f * glm::length(mesh->aabb().size);
        for (float depth : {1.5f, 3.0f, 6.0f, 12.0f, 24.0f}) {
            SCOPED_TRACE(depth);
            const float box_pixels = box_radius * pixels_per_metre() / depth;
            const float round_pixels = part.round_radius * pixels_per_metre() / depth;
            for (float outline : {0.5f, 1.5f}) {
                SCOPED_TRACE(outline);
                const eng::RenderCounters c = draw_alone(mesh, depth, outline);
                ASSERT_EQ(c.objects, 1) << "drawn, however small";
                // The level drawn, known by its triangles among the ones the box rule picks at
                // every size (the wider rule draws each level lean).
                const eng::Mesh* drawn = nullptr;
                for (float r = 1e4f; r > 0.01f && !drawn; r *= 0.9f) {
                    const eng::Mesh& level = mesh->level_of_detail(r);
                    const eng::Mesh& shown = outline > 0.5f ? level.lean_level() : level;
                    if (int64_t(shown.surface_triangle_count(0)) == c.primitives) drawn = &level;
                }
                ASSERT_TRUE(drawn) << c.primitives << " triangles are no level of the part";
                const int segments = segments_of(*drawn);
                if (segments < full)
                    EXPECT_LE(stray_pixels(round_pixels, segments), outline + 1e-3f)
                        << segments << " segments stray too far from the outline";
                const eng::Mesh& boxed = mesh->level_of_detail(box_pixels * 0.5f / outline);
                if (outline == 0.5f) {
                    EXPECT_EQ(drawn, &boxed) << "the half-pixel rule keeps the level its box picks";
                } else {
                    EXPECT_LE(c.primitives, int64_t(boxed.surface_triangle_count(0)));
                    by_outline += c.primitives;
                    by_box += int64_t(boxed.surface_triangle_count(0));
                }
            }
        }
    }
    EXPECT_LT(by_outline, by_box * 9 / 10) << "going by the outline draws fewer triangles";
}

// A hero's parts ride its bones: drawn coarser under the wider rule, every part still shows,
// where it was, with fewer triangles: as much of it shows, around the same middle.
TEST_F(OutlineDetailTest, AStandInHeroDrawnCoarserKeepsEveryPartInItsPlace) {
    const auto hero = eng::build_stand_in("models/characters/hero_knight.glb");
    struct Drawn {
        std::vector<uint8_t> pixels;
        eng::RenderCounters counts;
    };
    auto draw_hero = [&](float depth, float outline) {
        eng::Node3D* w = make_world({0, 0.9f, depth}, {0, 0.6f, 0});
        auto* sun = w->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-0.9f, 0.4f, 0});
        auto* body = w->add_child(eng::instantiate_model(*hero));
        body->set_scale(glm::vec3(2.0f));
        follow_bones(body);
        const eng::RenderCounters counts = draw_with_outline(outline);
        return Drawn{pixels_, counts};
    };
    int64_t fine_total = 0, coarse_total = 0;
    for (float depth : {2.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(depth);
        const Drawn fine = draw_hero(depth, 0.5f), coarse = draw_hero(depth, 1.5f);
        EXPECT_GT(lit_pixels(fine.pixels), W * H / 200 / int(depth)) << "the hero is in view";
        EXPECT_EQ(coarse.counts.objects, fine.counts.objects) << "every part is drawn";
        EXPECT_EQ(coarse.counts.shadow_primitives, fine.counts.shadow_primitives) << "shadows keep their own figure";
        EXPECT_LE(coarse.counts.primitives, fine.counts.primitives);
        // Nothing left out or moved: as much shows, around the same middle; only outlines move.
        EXPECT_NEAR(lit_pixels(coarse.pixels), lit_pixels(fine.pixels), lit_pixels(fine.pixels) / 10 + 2);
        EXPECT_LT(glm::length(lit_middle(coarse.pixels, W) - lit_middle(fine.pixels, W)), 1.0f);
        EXPECT_LT(differing(coarse.pixels, fine.pixels), W * H / 25);
        fine_total += fine.counts.primitives - fine.counts.shadow_primitives;
        coarse_total += coarse.counts.primitives - coarse.counts.shadow_primitives;
    }
    EXPECT_LT(coarse_total, fine_total * 4 / 5);
}

}  // namespace
