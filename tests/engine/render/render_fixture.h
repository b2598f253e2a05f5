#pragma once
// Draws small known scenes offscreen on the shared test context and reads their
// pixels back. Tests skip with the reason only when no GL context can be made.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/scene_tree.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/light3d.h"
#include "engine/render/renderer.h"
#include "engine/render/render_world.h"

/// Pixels whose colour differs by more than a rounding step between two RGBA pictures.
inline int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        n += std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 6;
    return n;
}

/// Pixels of an RGBA picture brighter than the dark of an empty frame.
inline int lit_pixels(const std::vector<uint8_t>& px) {
    int n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) n += px[i] + px[i + 1] + px[i + 2] > 30;
    return n;
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr int W = 96, H = 64;

    void SetUp() override {
        if (!eng::shared_test_context())
            GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen needs EGL and Mesa): "
                         << eng::shared_context_error();
        ASSERT_TRUE(target_.resize({W, H}));
        renderer_ = std::make_unique<eng::TreeRenderer>();
        ASSERT_TRUE(renderer_->ok()) << renderer_->error();
    }

    /// A world with a camera at `eye` looking at `at`, a plain environment and no lights.
    eng::Node3D* make_world(glm::vec3 eye = {0, 0, 5}, glm::vec3 at = {0, 0, 0}) {
        world_ = std::make_unique<eng::Node3D>("World");
        env_ = world_->make_child<eng::WorldEnvironment>();
        env_->environment.background = {0, 0, 0, 1};
        env_->environment.ambient_color = glm::vec3(1.0f);
        env_->environment.ambient_energy = 1.0f;
        env_->environment.glow_enabled = false;
        auto* cam = world_->make_child<eng::Camera3D>();
        cam->set_position(eye);
        cam->look_at(at);
        return world_.get();
    }

    void draw(eng::ViewportSettings settings = {}) {
        while (glGetError() != GL_NO_ERROR) {}
        renderer_->draw_world(world_.get(), target_.framebuffer(), {W, H}, settings);
        pixels_ = eng::read_pixels(target_.framebuffer(), {W, H});
        const GLenum err = glGetError();
        EXPECT_EQ(err, GLenum(GL_NO_ERROR)) << "GL error 0x" << std::hex << err;
    }

    /// The counters of one frame of the world drawn by a fresh renderer whose tier lets round
    /// outlines stray `outline_pixels` (0.5: the default rule; more: the software tier's).
    eng::RenderCounters draw_with_outline(float outline_pixels) {
        eng::RenderLimits limits;
        limits.outline_pixels = outline_pixels;
        renderer_ = std::make_unique<eng::TreeRenderer>();
        renderer_->renderer().set_limits(limits);
        renderer_->renderer().reset_counters();
        draw();
        return renderer_->renderer().counters();
    }

    glm::ivec4 px(int x, int y) const {
        const uint8_t* p = &pixels_[size_t(y * W + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<eng::Node3D> world_;
    eng::WorldEnvironment* env_ = nullptr;
    eng::RenderTarget target_;
    std::unique_ptr<eng::TreeRenderer> renderer_;
    std::vector<uint8_t> pixels_;
};
