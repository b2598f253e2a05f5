#pragma once
// A player test that draws its tree on the offscreen driver at 1280 × 720: the scene and its
// UI are drawn, read back, written to the test's folder and compared by region.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_renderer.h"
#include "game/base/data_loader.h"
#include "game/game_setup.h"
#include "game/startup/menu_flow.h"
#include "support/player_fixture.h"

namespace testing_support {

class OffscreenPictureTest : public PlayerTest {
protected:
    static constexpr glm::ivec2 SIZE{1280, 720};

    eng::RenderTarget target;
    std::unique_ptr<eng::TreeRenderer> renderer;
    eng::ui::UiRenderer ui;

    void SetUp() override {
        PlayerTest::SetUp();
        if (!eng::shared_test_context()) GTEST_SKIP() << "no GL context on this machine: " << eng::shared_context_error();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        game::DataLoader::clear_cache_for_tests();
        eng::ui::GuiService::of(tree).set_viewport_size(glm::vec2(SIZE));
        eng::Camera3D::set_viewport_size(glm::vec2(SIZE));
        ASSERT_TRUE(target.resize(SIZE));
        renderer = std::make_unique<eng::TreeRenderer>();
        ASSERT_TRUE(renderer->ok()) << renderer->error();
    }
    void TearDown() override {
        eng::Camera3D::set_viewport_size({1280, 720});
        eng::paths::set_data_root("");
        game::DataLoader::clear_cache_for_tests();
        PlayerTest::TearDown();
    }
    /// Two more frames, then the picture: written to the test's folder under `name`.
    std::vector<uint8_t> shoot(const char* name) {
        step(2);
        renderer->draw(tree, target.framebuffer(), SIZE);
        ui.draw(tree, target.framebuffer(), SIZE);
        std::vector<uint8_t> px = eng::read_pixels(target.framebuffer(), SIZE);
        const std::string path = std::string(::testing::TempDir()) + name;
        eng::write_png(path, px, SIZE);
        std::cout << "[ picture  ] " << path << "\n";
        return px;
    }
    /// Pixels of a rectangle that differ clearly between two pictures.
    static int ink(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, eng::ui::Rect2 r) {
        int n = 0;
        for (int y = std::max(0, int(r.position.y)); y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(SIZE.x, int(r.end().x)); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                const int d = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
                n += d > 60;
            }
        return n;
    }
    static eng::ui::Rect2 around(glm::vec2 c, glm::vec2 half) { return eng::ui::Rect2(c - half, half * 2.0f); }
};

/// An offscreen picture test that starts from a new game of the first hero look.
class NewGamePictureTest : public OffscreenPictureTest {
protected:
    void SetUp() override {
        OffscreenPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        game::game_setup::install(tree);
        game::menu_flow::prepare_new_game(&tree, "male_a");
    }
};

}  // namespace testing_support
