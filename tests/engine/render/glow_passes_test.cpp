#include <glm/gtc/matrix_transform.hpp>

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

}  // namespace
