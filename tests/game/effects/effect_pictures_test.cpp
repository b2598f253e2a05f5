// A picture of the lasting effects in mid-effect on the offscreen driver: a fire field, a
// poison mist and an arrow rain on their squares, a black hole dragging two foes, a
// tornado carrying one, an ice wall, fire balls and golden swords circling their casters
// and a sword rain's volley. The picture is written to the test's temporary folder.

#include <gtest/gtest.h>

#include <iostream>

#include "effect_fixture.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/light3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"

namespace {

using testing_support::EffectTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// One size serves the camera's viewport, the render target and the pixel lookup in count(). They
// have to agree, or a projected point would land on the wrong pixel.
constexpr glm::ivec2 SIZE{1280, 720};

// Builds a lit ground under a fixed camera, so that points of the scene can be projected into the
// picture and the colours around them counted.
class EffectPictures : public EffectTest {
protected:
    // Made in SetUp as a child of the scene, which owns it; null until then.
    eng::Camera3D* camera = nullptr;

    void SetUp() override {
        // GTEST_SKIP returns from here, before any scene is built, and the test body is then not
        // run.
        if (!eng::shared_test_context()) GTEST_SKIP() << "no GL context on this machine: " << eng::shared_context_error();
        EffectTest::SetUp();
        // unproject_position works in the viewport's units, so setting it to the picture's size
        // makes its results pixel coordinates.
        eng::Camera3D::set_viewport_size(glm::vec2(SIZE));
        auto* env = scene->make_child<eng::WorldEnvironment>();
        env->environment.background = {0.16f, 0.18f, 0.22f, 1.0f};
        auto* sun = scene->make_child<eng::DirectionalLight3D>();
        sun->set_rotation({-0.9f, 0.4f, 0.0f});
        auto* ground = scene->make_child<eng::MeshInstance3D>("Ground");
        ground->mesh = std::make_shared<eng::PlaneMesh>(glm::vec2(60.0f, 40.0f));
        ground->material_override = eng::StandardMaterial::colored({0.3f, 0.36f, 0.28f, 1.0f});
        // The effects stand between about x = -2 and 22 in rows at z = -7, 0 and 7, so the ground
        // is centred on x = 12, under the spot the camera looks at.
        ground->set_position({12.0f, 0.0f, 0.0f});
        camera = scene->make_child<eng::Camera3D>();
        camera->set_position({12.0f, 19.0f, 22.0f});
        camera->look_at({12.0f, 0.0f, 0.5f});
    }
    void TearDown() override {
        // The viewport size belongs to the camera class and not to one camera, so it outlives this
        // scene and is set back for later tests.
        eng::Camera3D::set_viewport_size({1280, 720});
        EffectTest::TearDown();
    }
    /// A unit with a visible body: grey for casters, red for their foes.
    TestUnit* shown(TestUnit* u, glm::vec4 colour) {
        auto* capsule = u->make_child<eng::MeshInstance3D>("Body");
        capsule->mesh = std::make_shared<eng::CapsuleMesh>(0.35f, 1.8f);
        capsule->material_override = eng::StandardMaterial::colored(colour);
        // The capsule is 1.8 m tall about its centre, so raising it by half of that stands it on
        // the ground.
        capsule->set_position({0, 0.9f, 0});
        return u;
    }
    TestUnit* caster(float x, float z) { return shown(body(UnitKind::Player, x, z, "Caster"), {0.7f, 0.7f, 0.75f, 1.0f}); }
    TestUnit* foe(float x, float z) {
        TestUnit* u = shown(enemy(x, z), {0.8f, 0.25f, 0.2f, 1.0f});
        // The lasting effects tick on their foes. This much health keeps them alive and in the
        // picture.
        u->hp_now = u->max_hp = 1e9;
        return u;
    }
    // Projects a point of the scene to a pixel and counts the pixels that pass a colour test in a
    // square around it, cut off at the picture's edges. A half size of 60 looks at up to 120 * 120
    // = 14400 pixels.
    int count(const std::vector<uint8_t>& px, glm::vec3 at, int half, bool (*test)(int, int, int)) const {
        const glm::vec2 c = camera->unproject_position(at);
        int n = 0;
        for (int y = std::max(0, int(c.y) - half); y < std::min(SIZE.y, int(c.y) + half); ++y)
            for (int x = std::max(0, int(c.x) - half); x < std::min(SIZE.x, int(c.x) + half); ++x) {
                // The pixels lie row after row with four bytes each, of which the first three are
                // red, green and blue.
                const uint8_t* q = &px[(size_t(y) * SIZE.x + size_t(x)) * 4];
                n += test(q[0], q[1], q[2]);
            }
        return n;
    }
};

TEST_F(EffectPictures, TheLastingEffectsInMidEffect) {
    // The fields here are given 10 s, far more than the 0.7 s the scene runs, so none of them is
    // fading when it is drawn.
    use_skills(R"({"fire": {"field_size": 5, "field_duration": 10},
                   "mist": {"range": 4, "field_distance": 4, "field_size": 4, "field_duration": 10},
                   "rain": {"rain_size": 4, "rain_duration": 10},
                   "hole": {"range": 4, "black_hole_radius": 1.2, "pull_radius": 3.5},
                   "twister": {"tornado_radius": 1.6, "tornado_speed": 2},
                   "wall": {"wall_length": 6, "wall_distance": 3},
                   "balls": {"orb_element": "fire", "orb_radius": 2.5},
                   "swords": {"orb_model": "asserts/models/items/sword.glb", "orb_radius": 2.5},
                   "volley": {"model": "asserts/models/items/sword.glb", "rain_half": 3, "rain_interval": 0.4,
                              "rain_min": 6, "rain_max": 6}})");
    // Back row (z = -7): fire field, black hole, tornado.
    TestUnit* a = caster(-2, -7);
    foe(3, -7);
    // The distance puts the field 5 m ahead of the caster, at x = -2 + 5 = 3, where its foe stands
    // and where the colour is looked for. The black hole (8 + 4 = 12) and the mist (-2 + 4 = 2)
    // are placed and checked likewise.
    cast(a, "scripts/fire_field", "fire", 0, 1, 5);
    TestUnit* b = caster(8, -7);
    foe(12, -9.5f);
    foe(13.5f, -5.5f);
    cast(b, "scripts/black_hole", "hole", 0, 1, 4);
    TestUnit* c = caster(19, -7);
    foe(22, -7);
    cast(c, "scripts/tornado", "twister", 0, 1, 0);
    // Middle row (z = 0): fire balls, golden swords, the ice wall.
    TestUnit* d = caster(0, 0);
    foe(2.5f, 0);
    cast(d, "scripts/orbiting_balls", "balls", 0, 1, 0);
    TestUnit* e = caster(9, 0);
    cast(e, "scripts/orbiting_swords", "swords", 1, 0, 0);
    TestUnit* f = caster(18, 0);
    cast(f, "scripts/ice_wall", "wall", 0, 0, 0);
    // Front row (z = 7): poison mist, arrow rain, sword rain.
    TestUnit* g = caster(-2, 7);
    foe(2, 7);
    cast(g, "scripts/poison_mist", "mist", 0, 0, 4);
    TestUnit* h = caster(8, 7);
    // The arrow rain is spawned at the place where it falls and shot by hand, with a distance of
    // 0, and not cast from its caster.
    auto* rain = game::effect_registry::spawn("scripts/rocket_rain", scene, {12.5f, 0, 7});
    // Set before shoot(), so that the shot can look up its own entry.
    rain->skill_id = "rain";
    rain->shoot({1, 0, 0}, 1, 0, 0, h, 0, 1, 0);
    foe(12.5f, 7.5f);
    TestUnit* i = caster(21, 7);
    cast(i, "scripts/sword_rain", "volley", 1, 0, 4);
    // Long enough for the effects to grow and show, and well short of their end.
    seconds(0.7);

    eng::RenderTarget target;
    // Asserted and not merely expected: without a target or a working renderer there would be no
    // pixels to judge.
    ASSERT_TRUE(target.resize(SIZE));
    eng::TreeRenderer renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.draw(tree, target.framebuffer(), SIZE);
    const std::vector<uint8_t> px = eng::read_pixels(target.framebuffer(), SIZE);
    const std::string path = std::string(::testing::TempDir()) + "lasting_effects.png";
    // Written before the colours are checked, so the picture is there to look at when one of the
    // counts fails.
    eng::write_png(path, px, SIZE);
    std::cout << "[ picture  ] " << path << "\n";

    // The tests capture nothing, so each converts to the plain function pointer that count()
    // takes.
    auto orange = [](int r, int g, int b) { return r > 180 && g > 60 && g < 190 && b < 90; };
    // Green has to be the weakest channel by a clear gap to blue: (120, 60, 160) passes, a grey
    // does not.
    auto violet = [](int r, int g, int b) { return b > 90 && r > 50 && g < r && g < b - 30; };
    auto icy = [](int r, int g, int b) { return b > 180 && g > 140 && r < 200 && b > r + 20; };
    // Before lighting the ground is about (77, 92, 71), greenish but only 15 above its red, so the
    // demanded lead of 30 keeps it out of the count.
    auto green = [](int r, int g, int b) { return g > 110 && g > r + 30 && g > b + 30; };
    // The limits are far below the pixels in the square: they ask whether the effect shows at all,
    // not for an exact shape.
    EXPECT_GT(count(px, {3, 0, -7}, 60, orange), 200) << "the fire field";
    EXPECT_GT(count(px, {12, 1, -7}, 60, violet), 50) << "the black hole's discs";
    EXPECT_GT(count(px, {18, 1, 3}, 80, icy), 100) << "the ice wall";
    EXPECT_GT(count(px, {2, 0, 7}, 60, green), 200) << "the poison mist";
    EXPECT_GT(count(px, {12.5f, 0, 7}, 60, orange), 200) << "the arrow rain";
}

}  // namespace
