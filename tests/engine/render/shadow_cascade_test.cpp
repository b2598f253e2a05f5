// The sun's shadow cascades draw only the casters whose shadow can land where each one is
// read, and size a round caster's detail by the outline it traces.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/cascade_receivers.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/outline_radius.h"
#include "engine/render/primitive_mesh.h"
#include "render_fixture.h"

namespace {

/// The inward planes of the box from `lo` to `hi`: a slice of a view standing as a box.
std::array<glm::vec4, 6> box_planes(glm::vec3 lo, glm::vec3 hi) {
    return {glm::vec4(1, 0, 0, -lo.x), glm::vec4(-1, 0, 0, hi.x), glm::vec4(0, 1, 0, -lo.y),
            glm::vec4(0, -1, 0, hi.y), glm::vec4(0, 0, 1, -lo.z), glm::vec4(0, 0, -1, hi.z)};
}

eng::Aabb cube(glm::vec3 centre, float half = 0.5f) { return {centre - glm::vec3(half), glm::vec3(2.0f * half)}; }

}  // namespace

// The slice is x and z in [-5, 5], y in [0, 10]; shadows fall no lower than y = 0.
TEST(CascadeReceivers, KeepsACasterOnlyWhereItsShadowCanFallIntoTheSlice) {
    const auto slice = box_planes({-5, 0, -5}, {5, 10, 5});
    const glm::vec3 down(0, -1, 0);
    const glm::vec3 slanted = glm::normalize(glm::vec3(1, -1, 0));  // falls one metre east a metre down
    const eng::Aabb shown{{-5, 0, -5}, {5, 1, 10}};                  // the ground's west half shows shadows
    struct Case {
        const char* what;
        glm::vec3 dir;
        eng::Aabb caster;
        const eng::Aabb* shown;
        float margin;
        bool kept;
    };
    const Case cases[] = {
        {"inside the slice", down, cube({0, 2, 0}), nullptr, 0, true},
        {"high above it, the light straight down", down, cube({0, 40, 0}), nullptr, 0, true},
        {"beside it, the light straight down", down, cube({8, 2, 0}), nullptr, 0, false},
        {"west of it, thrown east into it", slanted, cube({-8, 6, 0}), nullptr, 0, true},
        {"east of it, thrown further east", slanted, cube({8, 6, 0}), nullptr, 0, false},
        {"west, too low to be thrown as far as the slice before the ground", slanted, cube({-12, 3, 0}), nullptr,
         0, false},
        {"just beside it, within the margin", down, cube({5.8f, 2, 0}), nullptr, 0.5f, true},
        {"just beside it, past the margin", down, cube({6.2f, 2, 0}), nullptr, 0.5f, false},
        {"in the slice, over the ground that shows shadows", down, cube({-2, 8, 0}), &shown, 0, true},
        {"in the slice, over ground that shows none", down, cube({3, 8, 0}), &shown, 0, false},
        {"in the slice, thrown onto ground that shows them", slanted, cube({-4, 3, 0}), &shown, 0, true},
        {"far off and the light level", glm::normalize(glm::vec3(1, -0.01f, 0)), cube({-60, 2, 0}), nullptr, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const eng::CascadeReceivers receivers(slice, c.shown, c.dir, 0.0f, c.margin);
        EXPECT_EQ(receivers.reached_by(c.caster), c.kept);
    }
}

// A round primitive's outline is its own radius times its largest stretch, not half the
// diagonal of the box around it; a turned, flat or stretched thing never goes over that.
TEST(OutlineRadius, FollowsTheWidestCircleNotTheBox) {
    const eng::Aabb ball = eng::SphereMesh(0.5f, 1.0f).aabb();
    const eng::Aabb slab = eng::BoxMesh(glm::vec3(4.0f, 0.2f, 1.0f)).aabb();
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1, 2, 0.5f)));
    struct Case {
        const char* what;
        eng::Aabb local;
        glm::mat4 world;
        float radius;
    };
    const Case cases[] = {
        {"a ball", ball, glm::mat4(1.0f), 0.5f},
        {"a ball three times as large, turned and moved",
         ball, glm::translate(glm::mat4(1.0f), {5, 1, -3}) * turned * glm::scale(glm::mat4(1.0f), glm::vec3(3.0f)),
         1.5f},
        {"a ball stretched tall", ball, glm::scale(glm::mat4(1.0f), {1, 4, 1}), 2.0f},
        {"a flat slab", slab, glm::mat4(1.0f), 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(eng::outline_radius(c.local, c.world), c.radius, 1e-4f);
        EXPECT_LE(eng::outline_radius(c.local, c.world), 0.5f * glm::length(c.local.transformed(c.world).size) + 1e-4f);
    }
}

class ShadowCascadeTest : public RenderTest {};

// With four cascades a caster goes into the map of each cascade its shadow lands in, not
// of every cascade whose square of the map it overlaps: a box near the camera draws only in
// the nearest, one thirty metres on only in the third; both still shade the ground.
TEST_F(ShadowCascadeTest, ACasterDrawsOnlyInTheCascadesItsShadowLandsIn) {
    eng::Node3D* w = make_world({0, 3, 8}, {0, 0, 0});
    env_->environment.ambient_energy = 0.2f;
    auto* sun = w->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-1.5707f, 0, 0});
    sun->shadow_enabled = true;
    auto* ground = w->make_child<eng::MeshInstance3D>();
    ground->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(200.0f));
    ground->material_override = eng::StandardMaterial::colored({1, 1, 1, 1});
    ground->cast_shadow = eng::ShadowCasting::Off;
    auto box = std::make_shared<eng::BoxMesh>();
    const glm::vec3 spots[] = {{0, 1.5f, 4}, {0, 1.5f, -27}};
    for (const glm::vec3& at : spots) {
        auto* m = w->make_child<eng::MeshInstance3D>();
        m->mesh = box;
        m->material_override = eng::StandardMaterial::colored({1, 1, 1, 1});
        m->set_position(at);
    }
    renderer_->renderer().set_limits({2.0f, 4, 2048});
    renderer_->renderer().reset_counters();
    draw();
    ASSERT_EQ(renderer_->renderer().last_shadow_cascades(), 4);
    EXPECT_EQ(renderer_->renderer().counters().shadow_primitives, 12 + 12);

    const eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    const glm::vec2 shaded = view.unproject_position({0, 0, 4.3f}, {W, H});
    const glm::vec2 bright = view.unproject_position({2.0f, 0, 4.3f}, {W, H});
    EXPECT_LT(px(int(shaded.x), int(shaded.y)).r + 40, px(int(bright.x), int(bright.y)).r);
}

// A tier that lets shadow outlines stray further draws a round caster's shadow coarser, and
// the shadow still falls where it did.
TEST_F(ShadowCascadeTest, ALooserOutlineLimitDrawsRoundShadowsCoarserInTheSamePlace) {
    eng::Node3D* w = make_world({0, 10, 14}, {0, 0, 0});
    env_->environment.ambient_energy = 0.2f;
    auto* sun = w->make_child<eng::DirectionalLight3D>();
    sun->set_rotation({-1.5707f, 0, 0});
    sun->shadow_enabled = true;
    auto* ground = w->make_child<eng::MeshInstance3D>();
    ground->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(80.0f));
    ground->material_override = eng::StandardMaterial::colored({1, 1, 1, 1});
    ground->cast_shadow = eng::ShadowCasting::Off;
    auto* ball = w->make_child<eng::MeshInstance3D>();
    ball->mesh = std::make_shared<eng::SphereMesh>(3.0f, 6.0f, 48, 24);
    ball->material_override = eng::StandardMaterial::colored({1, 1, 1, 1});
    ball->set_position({0, 8.0f, 0});

    const eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    const glm::vec2 shaded = view.unproject_position({0, 0, 2.0f}, {W, H});
    const glm::vec2 bright = view.unproject_position({6.0f, 0, 2.0f}, {W, H});
    int64_t triangles[2] = {};
    for (int i = 0; i < 2; ++i) {
        eng::RenderLimits limits{2.0f, 1, 256};
        limits.shadow_outline_texels = i == 0 ? 1.0f : 2.0f;
        SCOPED_TRACE(limits.shadow_outline_texels);
        renderer_->renderer().set_limits(limits);
        renderer_->renderer().reset_counters();
        draw();
        triangles[i] = renderer_->renderer().counters().shadow_primitives;
        EXPECT_LT(px(int(shaded.x), int(shaded.y)).r + 40, px(int(bright.x), int(bright.y)).r);
    }
    EXPECT_GT(triangles[1], 0);
    EXPECT_LT(triangles[1], triangles[0]) << triangles[0];
}
