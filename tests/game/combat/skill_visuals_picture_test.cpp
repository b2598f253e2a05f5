// The status visuals drawn on the offscreen driver: a unit carrying the slow, lost and
// weaken marks, burn and poison spheres, the invincible shell and both status icons, a
// cone fan in front of it and a drain beam to a second unit; and the four lines between two
// units, each in its own colour. The pictures are written to the test's temporary folder
// for a look.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/light3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite3d.h"
#include "game/combat/burn.h"
#include "game/combat/drain_channel.h"
#include "game/combat/poison.h"
#include "game/combat/skill_visuals.h"
#include "support/unit_fixture.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// The camera's viewport, the render target and the pixel readback all use this size, so a
// projected point can serve directly as a pixel position.
constexpr glm::ivec2 SIZE{800, 600};

class SkillVisualsPicture : public CombatTest {
protected:
    eng::Camera3D* camera = nullptr;

    void SetUp() override {
        // The check has to come first: GTEST_SKIP returns from SetUp, so no scene is built on a
        // machine that cannot draw.
        if (!eng::shared_test_context()) GTEST_SKIP() << "no GL context on this machine: " << eng::shared_context_error();
        CombatTest::SetUp();
        // The viewport size is static and outlives the test, so TearDown puts 1280 by 720 back for
        // the tests that follow.
        eng::Camera3D::set_viewport_size(glm::vec2(SIZE));
        auto* env = scene->make_child<eng::WorldEnvironment>();
        env->environment.background = {0.16f, 0.18f, 0.22f, 1.0f};
        auto* sun = scene->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-0.9f, 0.4f, 0.0f});
        camera = scene->make_child<eng::Camera3D>();
        // Camera and aim share x = 1, so the view runs straight along z and slightly down. Units
        // placed along x spread across the picture from left to right.
        camera->set_position({1.0f, 2.8f, 4.8f});
        camera->look_at({1.0f, 1.4f, 0.0f});
    }
    void TearDown() override {
        eng::Camera3D::set_viewport_size({1280, 720});
        CombatTest::TearDown();
    }

    /// A unit with a plain grey body so the visuals have something to sit on.
    TestUnit* body(float x, float z, const char* name) {
        TestUnit* u = spawn(UnitKind::Character, x, z, name);
        auto* capsule = u->make_child<eng::MeshInstance3D>("Body");
        capsule->mesh = std::make_shared<eng::CapsuleMesh>(0.35f, 1.8f);
        capsule->material_override = eng::StandardMaterial::colored({0.55f, 0.55f, 0.6f, 1.0f});
        capsule->set_position({0, 0.9f, 0});
        return u;
    }
    // The sprite turns to the camera and skips the depth test, so neither the body nor the shell
    // around it can cover the icon.
    eng::Sprite3D* icon(TestUnit* u, const eng::TexturePtr& texture, float height) {
        auto* sprite = u->make_child<eng::Sprite3D>("Icon");
        sprite->texture = texture;
        sprite->billboard = true;
        sprite->no_depth_test = true;
        sprite->pixel_size = 0.0037f * 2.0f;
        sprite->set_position({0, height, 0});
        return sprite;
    }

    // Draws the current tree into an offscreen target, saves it as a PNG and returns its pixels.
    // The checks are EXPECT and not ASSERT because gtest's fatal checks can only be used in
    // functions that return void.
    std::vector<uint8_t> draw(const std::string& name) {
        eng::RenderTarget target;
        EXPECT_TRUE(target.resize(SIZE));
        eng::TreeRenderer renderer;
        EXPECT_TRUE(renderer.ok()) << renderer.error();
        renderer.draw(tree, target.framebuffer(), SIZE);
        std::vector<uint8_t> px = eng::read_pixels(target.framebuffer(), SIZE);
        const std::string path = std::string(::testing::TempDir()) + name + ".png";
        eng::write_png(path, px, SIZE);
        std::cout << "[ picture  ] " << path << "\n";
        return px;
    }
    /// Where a point above the unit's feet, or a point of the world, shows.
    glm::vec2 on_screen(const eng::Node3D* node, glm::vec3 lift) const {
        return camera->unproject_position(node->global_position() + lift);
    }
    glm::vec2 on_screen(glm::vec3 world) const { return camera->unproject_position(world); }
};

/// Pixels within `half` of `centre` for which `test` holds.
int count(const std::vector<uint8_t>& px, glm::vec2 centre, glm::ivec2 half, const std::function<bool(glm::ivec3)>& test) {
    int n = 0;
    // The window is clamped to the picture, so a centre near or beyond the border reads nothing
    // outside the buffer. A half of 10 gives at most 20 by 20 pixels, because the far edge is left
    // out. The thresholds in the tests are shares of that area, such as 120 of 400.
    for (int y = std::max(0, int(centre.y) - half.y); y < std::min(SIZE.y, int(centre.y) + half.y); ++y)
        for (int x = std::max(0, int(centre.x) - half.x); x < std::min(SIZE.x, int(centre.x) + half.x); ++x) {
            // Four bytes a pixel, row after row: the pixel at (400, 300) starts at (300 * 800 +
            // 400) * 4 = 961600. The fourth byte is not looked at.
            const uint8_t* p = &px[(size_t(y) * SIZE.x + size_t(x)) * 4];
            n += test({p[0], p[1], p[2]});
        }
    return n;
}

TEST_F(SkillVisualsPicture, AUnitShowsItsStatusesAndADrainBeam) {
    TestUnit* marked = body(0, 0, "Marked");
    // Turned along positive x, the unit spreads its fan sideways in the picture, where its body
    // does not hide it.
    marked->face(1, 0);
    TestUnit* drained = body(3.2f, -0.6f, "Drained");
    // The slow mark sits where the spiral does and hides it, so a unit of its own shows the spiral.
    TestUnit* lost = body(-2.2f, -0.8f, "Lost");

    se::_slow_mark(marked);
    se::_weaken_mark(marked);
    se::_lost_mark(marked);
    se::_lost_mark(lost);
    game::burn::apply(marked);
    game::poison::apply(marked);
    se::_refresh_invincible_visual(marked);
    icon(marked, se::taiji_icon_texture(), 3.05f);
    icon(marked, se::mana_shield_icon_texture(), 3.45f);
    se::_cone_fan(marked, eng::Dict{{"cone_distance", 2.6}, {"cone_angle", 100}}, se::_LOST_COLOR);
    // A duration of 30 far outlasts the quarter of a second stepped below, so the beam is still
    // there when the picture is drawn.
    se::_start_drain(drained, marked, true, eng::Dict{{"drain_duration", 30.0}});
    for (int i = 0; i < 16; ++i) tree.step(1.0 / 60.0);

    const std::vector<uint8_t> px = draw("skill_visuals_statuses");
    // These tests are ranges, since light and blending shift the colours. Several overlap: (210,
    // 160, 220) passes as magenta, lavender, violet glow and lost pink alike. What a match proves
    // therefore depends on where it is counted, and each test must stay tied to its own place on
    // the screen.
    const auto white = [](glm::ivec3 c) { return c.r > 235 && c.g > 235 && c.b > 235; };
    const auto magenta = [](glm::ivec3 c) { return c.r > 200 && c.b > 200 && c.g < 190; };
    const auto yellow = [](glm::ivec3 c) { return c.r > 170 && c.g > 170 && c.b < 130; };
    const auto lavender = [](glm::ivec3 c) { return c.b > c.r && c.r > c.g && c.r > 120; };
    const auto ink = [](glm::ivec3 c) { return c.r < 40 && c.g < 40 && c.b < 40; };
    const auto sky_blue = [](glm::ivec3 c) { return c.b > 200 && c.g > 140 && c.r < 200; };
    const auto violet_glow = [](glm::ivec3 c) { return c.b > c.r && c.r > c.g + 15 && c.r > 100; };
    const auto lost_pink = [](glm::ivec3 c) { return c.r > 170 && c.b > 170 && c.g < 170; };
    const auto drain_green = [](glm::ivec3 c) { return c.g > 230 && c.g > c.b + 25 && c.g > c.r + 60; };

    EXPECT_GT(count(px, on_screen(marked, {0, 2.5f, 0}), {10, 10}, white), 120) << "the slow mark";
    EXPECT_GT(count(px, on_screen(marked, {0, 2.1f, 0}), {10, 10}, magenta), 120) << "the weaken mark";
    EXPECT_GT(count(px, on_screen(lost, {0, 2.5f, 0}), {14, 18}, lost_pink), 40) << "the lost spiral in its own colour";
    // The spiral lies under its own glow, and added light could push its pixels up to white.
    // Requiring none at all catches that even when enough pink is left around it.
    EXPECT_EQ(count(px, on_screen(lost, {0, 2.5f, 0}), {14, 18}, white), 0) << "not washed out by its glow";
    EXPECT_GT(count(px, on_screen(lost, {0, 2.5f, 0}), {20, 24}, violet_glow), 20) << "and its violet glow";
    // The point is moved 0.9 towards the camera, so the window of 60 by 60 looks at the near side
    // of the spheres and the shell.
    EXPECT_GT(count(px, on_screen(marked, {0, 0.9f, 0.9f}), {30, 30}, yellow), 1000)
        << "the burn and poison spheres in the golden shell";
    // The point lies three quarters of the way from Marked at (0, 0) to Drained at (3.2, -0.6),
    // which gives x = 2.4 and z = -0.45. It has to be worked out again if either unit is moved.
    EXPECT_GT(count(px, on_screen({2.4f, 0.9f, -0.45f}), {8, 8}, drain_green), 8) << "the hit-point drain beam";
    // The heights 3.05 here and 3.45 below repeat those given to icon() above and must change with
    // them.
    EXPECT_GT(count(px, on_screen(marked, {0, 3.05f, 0}), {16, 16}, ink), 40) << "the taiji icon";
    EXPECT_GT(count(px, on_screen(marked, {0, 3.45f, 0}), {20, 12}, sky_blue), 60) << "the mana-shield icon";
    // 2.0 ahead is inside the fan's reach of 2.6, and a height of 0.06 keeps the window close to
    // the ground where the fan lies.
    EXPECT_GT(count(px, on_screen({2.0f, 0.06f, 0}), {20, 12}, lavender), 200) << "the fan ahead of the unit";
}

// The lines between two units keep the colours that tell them apart: the life transfer red,
// the mana transfer blue, the hit-point drain green and the mana drain blue.
TEST_F(SkillVisualsPicture, EachLineBetweenTwoUnitsShowsItsOwnColour) {
    // One row, each pair apart from the next, so no body hides another pair's line.
    TestUnit* life_from = body(-3.6f, 0.0f, "LifeFrom");
    // Partners stand 1.6 apart and neighbouring pairs 0.8. The midpoint of a pair is thus 0.8 from
    // its own bodies and 1.6 from the nearest body of another pair.
    TestUnit* life_to = body(-2.0f, 0.0f, "LifeTo");
    TestUnit* mana_from = body(-1.2f, 0.0f, "ManaFrom");
    TestUnit* mana_to = body(0.4f, 0.0f, "ManaTo");
    TestUnit* hp_caster = body(1.2f, 0.0f, "HpCaster");
    TestUnit* hp_drained = body(2.8f, 0.0f, "HpDrained");
    TestUnit* mp_caster = body(3.6f, 0.0f, "MpCaster");
    TestUnit* mp_drained = body(5.2f, 0.0f, "MpDrained");
    // The flag chooses the kind in both calls: true is life or hit points, false is mana.
    se::_transfer_beam(life_from, life_to, true);
    se::_transfer_beam(mana_from, mana_to, false);
    se::_start_drain(hp_caster, hp_drained, true, eng::Dict{{"drain_duration", 30.0}});
    se::_start_drain(mp_caster, mp_drained, false, eng::Dict{{"drain_duration", 30.0}});
    for (int i = 0; i < 4; ++i) tree.step(1.0 / 60.0);

    const std::vector<uint8_t> px = draw("skill_visuals_lines");
    const auto white = [](glm::ivec3 c) { return c.r > 235 && c.g > 235 && c.b > 235; };
    // Unlike the ranges of the first picture, these exclude one another. Red needs green below 140
    // and blue below 150, blue needs at least as much blue as green, and green needs 25 more green
    // than blue. White fails all three, so a line can pass only by its own colour.
    const auto red = [](glm::ivec3 c) { return c.r > 200 && c.g < 140 && c.b < 150; };
    const auto blue = [](glm::ivec3 c) { return c.b > 230 && c.b >= c.g && c.b > c.r + 60; };
    const auto green = [](glm::ivec3 c) { return c.g > 230 && c.g > c.b + 25 && c.g > c.r + 60; };
    // The two kinds of beam are looked for at the same lift, halfway between the units, where no
    // body stands. For the first pair that is x = -2.8.
    const auto midway = [&](TestUnit* a, TestUnit* b) {
        return on_screen((a->global_position() + b->global_position()) * 0.5f + glm::vec3(0, se::TRANSFER_FX_LIFT, 0));
    };
    const struct {
        const char* what;
        glm::vec2 at;
        std::function<bool(glm::ivec3)> colour;
        // Colours that must not appear at all around this line. A single stray pixel fails the
        // test, so the lines cannot drift towards each other's colour unnoticed.
        std::vector<std::function<bool(glm::ivec3)>> never;
    } lines[] = {
        {"the life transfer line", midway(life_from, life_to), red, {blue, green}},
        {"the mana transfer line", midway(mana_from, mana_to), blue, {red, green}},
        {"the hit-point drain beam", midway(hp_caster, hp_drained), green, {red, blue}},
        {"the mana drain beam", midway(mp_caster, mp_drained), blue, {red, green}},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.what);
        // A line is thin, so more than 6 pixels of the 400 in the window are enough to show it.
        EXPECT_GT(count(px, line.at, {10, 10}, line.colour), 6);
        EXPECT_EQ(count(px, line.at, {10, 10}, white), 0) << "washed out to white";
        for (const auto& other : line.never) EXPECT_EQ(count(px, line.at, {10, 10}, other), 0);
    }
}

}  // namespace
