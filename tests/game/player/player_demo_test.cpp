// The player's development scene: a catalogue hero from scenes/Player on lit ground,
// wearing a sword and a hat, with its overhead labels and HUD; and its picture.

#include <gtest/gtest.h>

#include <iostream>

#include "engine/core/paths.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "game/base/character_catalog.h"
#include "game/hud/message_log.h"
#include "game/player/player_demo.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

// Opens the player's development scene and checks it first by its nodes, then by the pixels of a
// rendered frame. Both tests get their hero from the fixture, which points the data root at the
// game's sources and loads the scene, and both put the root back at their end. The size here
// serves the viewport, the render target and the pixel arithmetic alike, so label positions
// projected by the camera can be used directly as pixel coordinates.
constexpr glm::ivec2 SIZE{960, 540};

class PlayerDemoScene : public testing_support::PlayerTest {
protected:
    // Returns null when the current scene is not a PlayerDemo, so callers assert before using the
    // hero. The step of zero seconds lets the requested scene change take effect without advancing
    // time.
    Player* open_demo() {
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        EXPECT_TRUE(tree.change_scene_to_file("scenes/PlayerDemo"));
        tree.step(0.0);
        auto* demo = dynamic_cast<game::PlayerDemo*>(tree.current_scene());
        return demo ? demo->player() : nullptr;
    }
};

TEST_F(PlayerDemoScene, TheHeroStandsOnTheGroundWithSwordHatLabelsAndHud) {
    Player* p = open_demo();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->scene_file_path, Player::SCENE_PATH);
    EXPECT_EQ(p->character_id(), game::character_catalog::ids().front());
    EXPECT_EQ(p->equip_right, Player::W::SWORD);
    EXPECT_EQ(eng::text(p->equip_hat_stats, "type"), "hat");
    step(30);
    EXPECT_EQ(p->_attach_right->child_count(), 1);
    EXPECT_EQ(p->_attach_head->child_count(), 1);
    EXPECT_NEAR(p->global_position().y, 0.0f, 1e-3f);
    EXPECT_TRUE(p->is_on_floor() || p->global_position().y < 0.01f);
    EXPECT_EQ(p->_name_label->text, "Lv.1 亚瑟");
    EXPECT_EQ(p->_hp_label->text, std::to_string(int(std::round(p->_hp))));
    auto* log = dynamic_cast<game::MessageLog*>(p->_msg_log.get());
    ASSERT_NE(log, nullptr);
    // The whole list is compared, so the sword must be announced exactly once and the hat not at
    // all.
    EXPECT_EQ(log->texts(), (std::vector<std::string>{"获得 铁剑"}));
    eng::paths::set_data_root("");
}

TEST_F(PlayerDemoScene, ThePictureShowsTheLabelsOverTheHero) {
    // Skips before the scene is opened, so there is no data root to put back.
    if (!eng::shared_test_context()) GTEST_SKIP() << "no GL context on this machine: " << eng::shared_context_error();
    Player* p = open_demo();
    ASSERT_NE(p, nullptr);
    step(10);
    eng::Camera3D::set_viewport_size(glm::vec2(SIZE));
    eng::RenderTarget target;
    ASSERT_TRUE(target.resize(SIZE));
    eng::TreeRenderer renderer;
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    renderer.draw(tree, target.framebuffer(), SIZE);
    const std::vector<uint8_t> px = eng::read_pixels(target.framebuffer(), SIZE);
    const std::string path = std::string(::testing::TempDir()) + "player_demo.png";
    eng::write_png(path, px, SIZE);
    std::cout << "[ picture  ] " << path << "\n";

    auto* camera = tree.current_scene()->find_child_of<eng::Camera3D>();
    ASSERT_NE(camera, nullptr);
    // Counts matching pixels in a window of 120 by 32 around the node's projected position,
    // clipped to the picture. Pixels are four bytes each, row by row: x 10, y 2 begins at (2 * 960
    // + 10) * 4 = 7720.
    const auto count = [&](const eng::Node3D* at, auto test) {
        const glm::vec2 c = camera->unproject_position(at->global_position());
        int n = 0;
        for (int y = std::max(0, int(c.y) - 16); y < std::min(SIZE.y, int(c.y) + 16); ++y)
            for (int x = std::max(0, int(c.x) - 60); x < std::min(SIZE.x, int(c.x) + 60); ++x) {
                const uint8_t* q = &px[(size_t(y) * SIZE.x + size_t(x)) * 4];
                n += test(int(q[0]), int(q[1]), int(q[2]));
            }
        return n;
    };
    // The hit points in warm orange, the name in pale blue, each with its black outline.
    const auto orange = [](int r, int g, int b) { return r > 200 && g > 110 && g < 190 && b < 120; };
    const auto pale_blue = [](int r, int g, int b) { return r > 160 && g > 200 && b > 220; };
    const auto outline = [](int r, int g, int b) { return r < 40 && g < 40 && b < 40; };
    EXPECT_GT(count(p->_hp_label.get(), orange), 60);
    EXPECT_GT(count(p->_name_label.get(), pale_blue), 60);
    EXPECT_GT(count(p->_hp_label.get(), outline), 60);
    // Hardly any of the name's colour near the hit points shows that the two labels do not
    // overlap.
    EXPECT_LT(count(p->_hp_label.get(), pale_blue), 10);
    // The viewport size is static, so it is set back for whatever runs next.
    eng::Camera3D::set_viewport_size({1280, 720});
    eng::paths::set_data_root("");
}

}  // namespace
