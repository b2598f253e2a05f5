/*
 * Checks how the camera is placed around the hero and how a quality level becomes render settings.
 * The camera tests call plain functions with fixed vectors; for obstacles they swap the ray cast
 * for box_ray, which sees one movable box held in globals, until the last test casts against a
 * real static body. The quality tests build a scene tree, store a level, apply it and read the
 * view, the sun and the render limits back. The ray cast, the mobile override and the stored
 * settings outlive a test, so a test that changes them must put them back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/light3d.h"
#include "engine/render/render_world.h"
#include "game/settings/camera_placement.h"
#include "game/settings/quality_settings.h"
#include "game/settings/settings.h"
#include "game/settings/sun_shadow_mobile.h"

namespace st = game::settings;

namespace {

const glm::vec3 BASE(0, 7, 8);

// A tolerance of 0 demands exact equality, since EXPECT_NEAR passes when the difference is at most
// the tolerance.
void expect_vec(glm::vec3 got, glm::vec3 want, float tol, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " axis " << k;
}

TEST(CameraPlacement, OffsetTurnsWithYawAndPitchWithoutChangingLength) {
    for (int mode : {st::CAMERA_FIXED, st::CAMERA_FOLLOW}) {
        expect_vec(st::camera_offset_for(mode, BASE, 0.0), BASE, 1e-5f, "yaw 0");
        expect_vec(st::camera_offset_for(mode, BASE, M_PI / 2), {8, 7, 0}, 1e-4f, "yaw pi/2");
        // Yaw turns only the horizontal part, here 8 long: 8 * sin(1.23) = 7.54 on x and 8 *
        // cos(1.23) = 2.67 on z, while the height stays 7.
        expect_vec(st::camera_offset_for(mode, BASE, 1.23), {7.54f, 7, 2.67f}, 0.01f, "yaw 1.23");
    }
    for (double yaw : {0.0, M_PI / 2, M_PI, -1.1}) {
        glm::vec3 o = st::camera_offset_for(0, BASE, yaw);
        glm::vec2 to_focus = glm::normalize(glm::vec2(-o.x, -o.z));
        EXPECT_NEAR(to_focus.x, -std::sin(yaw), 1e-4) << yaw;
        EXPECT_NEAR(to_focus.y, -std::cos(yaw), 1e-4) << yaw;
    }
    // A negative pitch lifts the camera: y = 7 cos 0.3 + 8 sin 0.3 = 9.05 and z = 8 cos 0.3 - 7
    // sin 0.3 = 5.57. The length stays sqrt(49 + 64) = 10.63, or tilting would also zoom.
    glm::vec3 steep = st::camera_offset_for(0, BASE, 0.0, -0.3);
    EXPECT_NEAR(glm::length(steep), 10.63f, 0.01f);
    expect_vec(steep, {0, 9.05f, 5.57f}, 0.01f, "pitch -0.3");
}

TEST(CameraPlacement, FocusFollowsWithDeadZonesAndJumpsFromFarAway) {
    glm::vec3 f(0, 0, 0);
    expect_vec(st::camera_focus_step(f, {25, 0, 0}, 1.5, 0.6), {25, 0, 0}, 1e-5f, "jump");
    expect_vec(st::camera_focus_step(f, {1, 0, 0}, 1.5, 0.6), f, 1e-5f, "inside the circle");
    // The focus moves just far enough to put the hero back on the edge of the circle: 3 - 1.5 =
    // 1.5. Height has its own zone, so a metre up or down moves it 1 - 0.6 = 0.4.
    expect_vec(st::camera_focus_step(f, {3, 0, 0}, 1.5, 0.6), {1.5f, 0, 0}, 1e-5f, "3 m away");
    expect_vec(st::camera_focus_step(f, {0, 1, 0}, 1.5, 0.6), {0, 0.4f, 0}, 1e-5f, "1 m higher");
    expect_vec(st::camera_focus_step(f, {0, -1, 0}, 1.5, 0.6), {0, -0.4f, 0}, 1e-5f, "1 m lower");
}

TEST(CameraPlacement, ADeadZoneBelowZeroCountsAsNone) {
    // At scene start the focus stands on the hero; it must stay there, not turn into NaN or sink.
    glm::vec3 f(2, 1, 3);
    expect_vec(st::camera_focus_step(f, f, -1.0, -0.5), f, 1e-6f, "hero on the focus");
    // Taken as it stands, a radius of -1 would carry the focus 3 + 1 = 4 along x, past the hero;
    // counted as zero it stops at 3.
    expect_vec(st::camera_focus_step(f, f + glm::vec3(3, 0, 0), -1.0, -0.5), f + glm::vec3(3, 0, 0), 1e-5f,
               "focus goes onto the hero, no farther");
    expect_vec(st::camera_focus_step(f, f + glm::vec3(0, 1, 0), 1.5, -0.5), f + glm::vec3(0, 1, 0), 1e-5f,
               "vertical: onto the hero");
}

// A world with one obstacle: a box on `g_layer` centred at `g_box` with half size 1, ignoring excluded nodes.
glm::vec3 g_box(0, 4, 4);
// A bit mask, not an index: box_ray ANDs it with the caller's mask.
uint32_t g_layer = 1;
const eng::Node* g_box_node = nullptr;

// Slab test on the segment from + d * t, with t from 0 to 1. Each axis narrows [t0, t1] to the
// stretch between the box's two faces on that axis, and t0 ends up as the entry point. From the
// origin to z = 20 with the box at z = 6, the z faces give 0.25 and 0.35, so the hit is at
// distance 5. A start inside the box hits at distance 0.
std::optional<st::OcclusionHit> box_ray(const eng::Node*, const glm::vec3& from, const glm::vec3& to,
                                        const std::vector<const eng::Node*>& exclude, uint32_t mask) {
    if (!(mask & g_layer)) return std::nullopt;
    for (const eng::Node* e : exclude)
        if (e == g_box_node) return std::nullopt;
    glm::vec3 d = to - from;
    float t0 = 0.0f, t1 = 1.0f;
    for (int k = 0; k < 3; ++k) {
        float lo = g_box[k] - 1, hi = g_box[k] + 1;
        // Parallel to this pair of faces, the division below would blow up. The segment is either
        // outside the slab for its whole length or inside it, where the axis sets no limit on t.
        if (std::abs(d[k]) < 1e-9f) {
            if (from[k] < lo || from[k] > hi) return std::nullopt;
            continue;
        }
        float a = (lo - from[k]) / d[k], b = (hi - from[k]) / d[k];
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    if (t0 > t1) return std::nullopt;
    st::OcclusionHit hit;
    hit.point = from + d * t0;
    hit.distance = glm::length(d) * t0;
    return hit;
}

TEST(CameraPlacement, ObstaclesPullTheCameraInOnlyOnTheirLayer) {
    eng::Node space;
    eng::Node box;
    g_box_node = &box;
    st::set_ray_cast(box_ray);
    glm::vec3 eye(0, 0.8f, 0), desired(0, 7, 8);
    g_box = {0, 50, 0};
    expect_vec(st::resolve_camera_occlusion(&space, eye, desired, {}), desired, 0, "nothing in the way");
    // The box centre is the midpoint of eye and desired. The ray enters through z = 3, at 3/8 of
    // its length of 10.12, so the hit is about 3.8 from the eye.
    g_box = {0, 3.9f, 4};
    glm::vec3 pulled = st::resolve_camera_occlusion(&space, eye, desired, {});
    EXPECT_LT(glm::distance(pulled, eye), glm::distance(desired, eye) * 0.6f);
    g_layer = 4;
    expect_vec(st::resolve_camera_occlusion(&space, eye, desired, {}), desired, 0, "a box on the NPC layer");
    EXPECT_LT(glm::distance(st::resolve_camera_occlusion(&space, eye, desired, {}, 0.4, 0.5, 0xffffffffu), eye), 7.0f);
    g_layer = 1;
    // With the layer back at 1 the box surrounds the eye and would be hit at distance 0, so only
    // the exclusion can keep the camera in place.
    g_box = eye;
    expect_vec(st::resolve_camera_occlusion(&space, eye, desired, {&box}), desired, 0, "an excluded body at the eye");
    // box_ray ignores its space argument and the box still surrounds the eye, so both empty
    // results must come from camera_occlusion_hit itself: one for the null space, one for a ray
    // only about 0.0009 long.
    EXPECT_FALSE(st::camera_occlusion_hit(nullptr, eye, desired, {}).has_value()) << "no space";
    EXPECT_FALSE(st::camera_occlusion_hit(&space, eye, eye + glm::vec3(0.0005f), {}).has_value());

    // Hit at 5 m: 4.6 m from the eye; hit at 0.6 m: never nearer than 0.5 m.
    glm::vec3 e(0, 0, 0), far(0, 0, 20);
    g_box = {0, 0, 6};
    EXPECT_NEAR(glm::length(st::resolve_camera_occlusion(&space, e, far, {}) - e), 4.6f, 1e-4f);
    g_box = {0, 0, 1.6f};
    EXPECT_NEAR(glm::length(st::resolve_camera_occlusion(&space, e, far, {}) - e), 0.5f, 1e-4f);
    // The physics test below installs no ray of its own and needs the world's, so box_ray must not
    // stay in place.
    st::set_ray_cast(nullptr);
}

class QualityTest : public ::testing::Test {
protected:
    void SetUp() override { st::reset(); }
    void TearDown() override {
        game::quality_settings::set_mobile_override(std::nullopt);
        st::reset();
    }
};

TEST_F(QualityTest, LevelsTurnIntoScaleMsaaAndSunShadowsOnPhonesOnly) {
    eng::SceneTree tree;
    auto* sun = tree.root()->make_child<game::SunShadowMobile>();
    auto* other = tree.root()->make_child<eng::OmniLight3D>();
    other->add_to_group(game::sun_shadow_mobile::GROUP);  // not a directional light: left alone
    auto& view = tree.service<eng::RenderService>().root_view;

    game::quality_settings::set_mobile_override(false);
    // No level in the table below uses this mode, so a desktop apply that touched the sun would
    // show.
    sun->shadow_mode = eng::DirectionalLight3D::ShadowMode::Orthogonal;
    game::quality_settings::apply(tree);
    EXPECT_EQ(view.render_scale, 1.0f);
    EXPECT_EQ(sun->shadow_mode, eng::DirectionalLight3D::ShadowMode::Orthogonal) << "desktops change nothing";

    game::quality_settings::set_mobile_override(true);
    struct Case {
        int level;
        float scale;
        int msaa;
        eng::DirectionalLight3D::ShadowMode mode;
        float distance;
    };
    const Case cases[] = {
        {0, 0.75f, 0, eng::DirectionalLight3D::ShadowMode::Parallel2Splits, 60},
        {1, 0.9f, 0, eng::DirectionalLight3D::ShadowMode::Parallel4Splits, 60},
        {2, 1.0f, 2, eng::DirectionalLight3D::ShadowMode::Parallel4Splits, 100},
    };
    for (const Case& c : cases) {
        st::set_quality(c.level);
        game::quality_settings::apply(tree);
        EXPECT_FLOAT_EQ(view.render_scale, c.scale) << c.level;
        EXPECT_EQ(view.msaa, c.msaa) << c.level;
        EXPECT_EQ(sun->shadow_mode, c.mode) << c.level;
        EXPECT_FLOAT_EQ(sun->shadow_max_distance, c.distance) << c.level;
    }
    EXPECT_TRUE(sun->is_in_group(game::sun_shadow_mobile::GROUP));

    // A sun entering a scene tunes itself with the level stored at that moment.
    st::set_quality(st::QUALITY_POWER);
    // The loop left level 2 stored, whose distance is 100, so two splits and 60 can only come from
    // the level set just now.
    auto* late = tree.root()->make_child<game::SunShadowMobile>("LateSun");
    EXPECT_EQ(late->shadow_mode, eng::DirectionalLight3D::ShadowMode::Parallel2Splits);
    EXPECT_FLOAT_EQ(late->shadow_max_distance, 60.0f);
    // A level outside 0 to 2 gets the scale of level 1.
    EXPECT_DOUBLE_EQ(game::quality_settings::scale_for(7), 0.9);
    game::sun_shadow_mobile::apply(nullptr);
}

// The match ignores case and may start anywhere in the string, so "Gallium 0.4 on LLVMPIPE" counts
// as well as "llvmpipe".
TEST(QualitySettings, OnlyRenderersThatDrawOnTheCpuAreSoftware) {
    struct Case {
        const char* gl_renderer;
        bool software;
    };
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                          Case{"Gallium 0.4 on LLVMPIPE (LLVM 3.4, 128 bits)", true},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                          Case{"NVIDIA GeForce GTX 1060/PCIe/SSE2", false}, Case{"Adreno (TM) 640", false},
                          Case{"", false}})
        EXPECT_EQ(game::quality_settings::is_software_renderer(c.gl_renderer), c.software) << c.gl_renderer;
}

// After follow_renderer, setting the renderer name is enough to switch the limits, whereas a
// changed quality level is followed by an apply. The steps take the tier on and off by both
// routes.
TEST_F(QualityTest, ASoftwareRendererGetsTheLowerTierUnlessThePlayerChoseHigh) {
    namespace qs = game::quality_settings;
    // The first three values are the ones the log line reports: scale 0.75, one shadow level, 1024
    // pixels.
    const eng::RenderLimits tier{0.75f, 1, 1024, 2.0f, 0, true, 2, 32, true, 1.5f, true};
    eng::SceneTree tree;
    qs::follow_renderer(tree);
    eng::RenderService& render = tree.service<eng::RenderService>();
    eng::log::Capture log;
    const auto tier_lines = [&] {
        int n = 0;
        for (const auto& line : log.lines()) n += line.text.find("[QualitySettings] 软件渲染器") != std::string::npos;
        return n;
    };

    qs::set_mobile_override(false);
    st::set_quality(st::QUALITY_BALANCED);  // whatever the settings file held before
    render.set_renderer_name("llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(render.limits, tier) << "the window's renderer name alone turns it on";
    EXPECT_EQ(render.root_view.render_scale, 1.0f) << "the view's own settings stay as the desktop has them";
    EXPECT_TRUE(log.contains("[QualitySettings] 软件渲染器 llvmpipe (LLVM 15.0.6, 256 bits)：3D 渲染比例 0.75，阴影 1 级、1024 像素"));
    qs::apply(tree);
    EXPECT_EQ(tier_lines(), 1) << "said once, not at every re-apply";

    st::set_quality(st::QUALITY_HIGH);
    qs::apply(tree);
    EXPECT_EQ(render.limits, eng::RenderLimits{}) << "the player's high level lifts it";
    st::set_quality(st::QUALITY_BALANCED);
    qs::apply(tree);
    EXPECT_EQ(render.limits, tier);

    render.set_renderer_name("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
    EXPECT_EQ(render.limits, eng::RenderLimits{}) << "a GPU has no tier";

    // A phone on a software renderer: its level's own settings, under the tier's caps.
    qs::set_mobile_override(true);
    st::set_quality(st::QUALITY_POWER);
    render.set_renderer_name("llvmpipe (LLVM 15.0.6, 256 bits)");
    qs::apply(tree);
    EXPECT_FLOAT_EQ(render.root_view.render_scale, 0.75f);
    EXPECT_EQ(render.limits, tier);
    st::set_quality(st::QUALITY_HIGH);
    qs::apply(tree);
    EXPECT_EQ(render.root_view.msaa, 2);
    EXPECT_EQ(render.limits, eng::RenderLimits{});
    // It came on with the first name, again when the level went back to balanced, and again for
    // the phone; an apply while it was already on added no line.
    EXPECT_EQ(tier_lines(), 3) << "once each time it came on";
}

}  // namespace

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"

namespace {

// Same geometry as the box_ray test, but with the physics world's own ray. The near face is about
// 3.8 from the eye, so the camera ends near 3.4, well under the limit of 6.
TEST(CameraPlacement, ThePhysicsWorldsRayFindsARealBoxOnTheObstacleLayer) {
    eng::SceneTree tree;
    auto* scene = tree.root()->make_child<eng::Node3D>("Scene");
    auto* wall = scene->make_child<eng::StaticBody3D>();
    wall->add_child(std::make_unique<eng::CollisionShape3D>(eng::Shape::box({2, 2, 2})));
    wall->set_position({0, 3.9f, 4});
    tree.step(eng::SceneTree::PHYSICS_DELTA);
    glm::vec3 eye(0, 0.8f, 0), desired(0, 7, 8);
    std::optional<st::OcclusionHit> hit = st::camera_occlusion_hit(scene, eye, desired, {});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider.get(), wall);
    EXPECT_LT(glm::distance(st::resolve_camera_occlusion(scene, eye, desired, {}), eye), 6.0f);
    EXPECT_FALSE(st::camera_occlusion_hit(scene, eye, desired, {wall}).has_value()) << "excluded";
    EXPECT_FALSE(st::camera_occlusion_hit(scene, eye, desired, {}, 4).has_value()) << "not on the NPC layer";
}

}  // namespace
