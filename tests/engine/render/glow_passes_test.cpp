#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>

#include "engine/render/glow_passes.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "render_fixture.h"

namespace {

eng::MeshInstance3D* add_lamp(eng::Node* parent, glm::vec3 pos, float size) {
    auto* m = parent->make_child<eng::MeshInstance3D>();
    m->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(size));
    auto mat = eng::StandardMaterial::colored({0.2f, 0.2f, 0.2f, 1});
    mat->unshaded = true;
    mat->emission_enabled = true;
    mat->emission = {1.0f, 0.9f, 0.2f};
    m->material_override = mat;
    m->set_position(pos);
    return m;
}

/// What the glow adds to a picture: its red over the picture drawn without glow.
struct Halo {
    double light = 0;  ///< the red it adds, summed
    int pixels = 0;    ///< pixels it brightens visibly
    glm::vec2 middle{0.0f};
    int lamp = 0;  ///< pixels of the lamp itself
};

class GlowPassTest : public RenderTest {
protected:
    std::vector<uint8_t> picture(bool glow, bool one_pass) {
        eng::RenderLimits limits;
        limits.one_pass_glow = one_pass;
        renderer_->renderer().set_limits(limits);
        env_->environment.glow_enabled = glow;
        env_->environment.glow_intensity = 1.0f;
        renderer_->renderer().reset_counters();
        draw();
        return pixels_;
    }

    Halo halo(bool one_pass) {
        const std::vector<uint8_t> plain = picture(false, one_pass), lit = picture(true, one_pass);
        Halo h;
        glm::dvec2 sum(0.0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const size_t i = size_t(y * W + x) * 4;
                const int added = int(lit[i]) - int(plain[i]);
                EXPECT_GE(added, 0) << "glow only adds light, at " << x << "," << y;
                h.lamp += plain[i] > 25;
                h.light += added;
                h.pixels += added > 8;
                sum += glm::dvec2(x, y) * double(added);
            }
        if (h.light > 0) h.middle = glm::vec2(sum / h.light);
        return h;
    }

    void TearDown() override {
        if (renderer_) renderer_->renderer().set_limits({});
    }
};

// The one-pass blur gives the halo of the two-pass one: as much light, spread as wide,
// around the same place, for lamps small and large, in the middle and near an edge.
TEST_F(GlowPassTest, OnePassGlowSpreadsAsMuchLightAsTheTwoPassBlur) {
    struct Case {
        glm::vec3 at;
        float size;
    } cases[] = {{{0, 0, 0}, 0.8f}, {{-1.2f, 0.6f, 0}, 0.4f}, {{0.5f, -0.3f, 0}, 1.6f}, {{3.0f, 1.4f, 0}, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lamp at " << c.at.x << "," << c.at.y << " size " << c.size);
        make_world();
        add_lamp(world_.get(), c.at, c.size);
        const Halo two = halo(false), one = halo(true);
        ASSERT_GT(two.light, 0.0) << "the lamp glows";
        EXPECT_NEAR(one.light, two.light, two.light * 0.25);
        EXPECT_NEAR(one.pixels, two.pixels, two.pixels * 0.3 + 4);
        EXPECT_LT(glm::length(one.middle - two.middle), 1.5f);
    }
}

// A lamp a pixel or two across glows alike (for each of its pixels) wherever it stands among
// the small image's blocks: the scaled-down copy the two-pass blur starts from reads only
// the middle of each block, and a lamp on a block's rim loses all its glow there.
TEST_F(GlowPassTest, OnePassGlowOfASmallLampDoesNotDependOnWhereItFallsInABlock) {
    make_world();
    eng::MeshInstance3D* lamp = add_lamp(world_.get(), {0, 0, 0}, 0.15f);
    const eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    const float pixel = 1.0f / (view.unproject_position({1, 0, 0}, {W, H}).x - view.unproject_position({0, 0, 0}, {W, H}).x);
    double least = 1e30, most = 0;
    for (int step = 0; step < 8; ++step) {
        lamp->set_position({pixel * 0.5f * float(step), pixel * 0.5f * float(step), 0});
        const Halo h = halo(true);
        ASSERT_GT(h.lamp, 0) << "the lamp shows";
        const double light = h.light / h.lamp;
        least = std::min(least, light);
        most = std::max(most, light);
    }
    ASSERT_GT(least, 0.0);
    EXPECT_GT(least / most, 0.65) << "the glow flickers as the lamp moves by half pixels";
}

// One blur draw a glowing frame instead of two; frames without glow draw none either way,
// and a frame after a glowing one keeps nothing of its glow.
TEST_F(GlowPassTest, OnePassGlowDrawsOnceAndOnlyInGlowingFrames) {
    make_world();
    eng::MeshInstance3D* lamp = add_lamp(world_.get(), {0, 0, 0}, 0.8f);
    auto* mat = static_cast<eng::StandardMaterial*>(lamp->material_override.get());
    const eng::CameraView view = world_->find_child_of<eng::Camera3D>()->view();
    const int beside_x = int(view.unproject_position({0.4f, 0.0f, 0.4f}, {W, H}).x) + 3;
    int calls[2][2] = {};  // [one pass][emissive]
    for (bool emissive : {true, false, true, false})
        for (bool one_pass : {false, true}) {
            SCOPED_TRACE(testing::Message() << "emissive " << emissive << " one pass " << one_pass);
            mat->emission_enabled = emissive;
            picture(true, one_pass);
            calls[one_pass][emissive] = renderer_->renderer().counters().draw_calls;
            const glm::ivec4 beside = px(beside_x, H / 2);
            if (emissive) EXPECT_GT(beside.r + beside.g, 30) << "a halo just outside the lamp";
            else EXPECT_EQ(beside.r + beside.g + beside.b, 0) << "the black background, no halo";
        }
    EXPECT_EQ(calls[1][1], calls[0][1] - 1);
    EXPECT_EQ(calls[1][0], calls[0][0]);
}

// Where a box lands on screen: GL's lower-left origin, the pixels round outward, a box off to
// one side is nowhere, and one that reaches behind the camera (or is not a number) could
// be anywhere.
TEST(GlowReach, BoxPixelsFollowTheProjection) {
    const glm::ivec2 size(200, 100);
    const glm::mat4 view_proj = glm::perspective(glm::radians(60.0f), 2.0f, 0.1f, 100.0f) *
                                glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        eng::Aabb box;
        bool whole, empty;
        glm::ivec2 inside;  ///< a pixel the rectangle must hold (when neither whole nor empty)
    } cases[] = {
        {"middle", {{-0.1f, -0.1f, -0.1f}, {0.2f, 0.2f, 0.2f}}, false, false, {100, 50}},
        {"above the middle", {{-0.1f, 1.0f, -0.1f}, {0.2f, 0.2f, 0.2f}}, false, false, {100, 69}},
        {"off to the left", {{-40.0f, -0.1f, -0.1f}, {0.2f, 0.2f, 0.2f}}, false, true, {}},
        {"around the camera", {{-1, -1, 4}, {2, 2, 2}}, true, false, {}},
        {"not a number", {{nan, 0, 0}, {1, 1, 1}}, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const eng::PixelRect r = eng::box_pixels(c.box, view_proj, size);
        EXPECT_EQ(r.covers(size), c.whole);
        EXPECT_EQ(r.empty(), c.empty);
        if (c.whole || c.empty) continue;
        EXPECT_TRUE(r.lo.x <= c.inside.x && c.inside.x < r.hi.x && r.lo.y <= c.inside.y && c.inside.y < r.hi.y)
            << r.lo.x << "," << r.lo.y << " to " << r.hi.x << "," << r.hi.y;
        EXPECT_LT(r.hi.x - r.lo.x, 20) << "a small box stays small";
    }
}

// The blur and the composite that adds it keep to where something glows, and the picture is
// the one drawn over the whole view to the bit: for lamps in the middle, cut by the view's
// edge, reaching past the camera, an additive sprite, two lamps far apart, and a small lamp
// after a frame in which a large one glowed (nothing of it may stay in the glow images), with
// either blur, at the software tier's render scale.
TEST_F(GlowPassTest, GlowKeptToWhereThingsGlowGivesTheSamePicture) {
    const glm::ivec2 size(320, 180);
    eng::RenderTarget wide;
    ASSERT_TRUE(wide.resize(size));
    struct Lamp {
        glm::vec3 at;
        float size;
    };
    struct Case {
        const char* what;
        std::vector<Lamp> before, lamps;
        bool additive_sprite = false;
    } cases[] = {
        {"small lamp in the middle", {}, {{{0, 0, 0}, 0.2f}}},
        {"cut by the view's edge", {}, {{{4.6f, 1.2f, 0}, 0.6f}}},
        {"reaching past the camera", {}, {{{0.8f, 0, 4.6f}, 1.0f}}},
        {"an additive sprite", {}, {}, true},
        {"two lamps far apart", {}, {{{-3.5f, -1.5f, 0}, 0.2f}, {{3.5f, 1.5f, 0}, 0.2f}}},
        {"after a large lamp", {{{0, 0, 0}, 3.0f}}, {{{-3.0f, 1.0f, 0}, 0.2f}}},
    };
    eng::ViewportSettings tier;
    tier.render_scale = 0.75f;
    for (const Case& c : cases)
        for (bool one_pass : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (one_pass ? ", one pass" : ", two passes"));
            std::vector<uint8_t> pictures[2];
            for (bool bounded : {true, false}) {
                eng::RenderLimits limits;
                limits.one_pass_glow = one_pass;
                renderer_->renderer().set_limits(limits);
                renderer_->renderer().set_glow_bounds(bounded);
                for (const std::vector<Lamp>* frame : {&c.before, &c.lamps}) {
                    if (frame == &c.before && c.before.empty()) continue;
                    make_world();
                    env_->environment.glow_enabled = true;
                    env_->environment.glow_intensity = 1.0f;
                    for (const Lamp& l : *frame) add_lamp(world_.get(), l.at, l.size);
                    if (c.additive_sprite && frame == &c.lamps) {
                        auto* m = world_->make_child<eng::MeshInstance3D>();
                        m->mesh = std::make_shared<eng::BoxMesh>(glm::vec3(0.5f));
                        auto mat = eng::StandardMaterial::colored({0.9f, 0.4f, 0.1f, 1});
                        mat->unshaded = true;
                        mat->blend_mode = eng::StandardMaterial::Blend::Add;
                        m->material_override = mat;
                        m->set_position({1.0f, -0.5f, 1.0f});
                    }
                    renderer_->draw_world(world_.get(), wide.framebuffer(), size, tier);
                }
                pictures[bounded] = eng::read_pixels(wide.framebuffer(), size);
            }
            renderer_->renderer().set_glow_bounds(true);
            ASSERT_EQ(pictures[0].size(), pictures[1].size());
            int brighter = 0, other = 0;
            for (size_t i = 0; i < pictures[0].size(); ++i) {
                brighter += pictures[0][i] > 40;
                other += pictures[0][i] != pictures[1][i];
            }
            EXPECT_GT(brighter, 0) << "something glows";
            EXPECT_EQ(other, 0) << "channels that differ";
        }
}

}  // namespace
