// The render demo on the offscreen driver: the gold and diamond sword pickups in their
// own tints with their names over them, and a +10 sword in its blue glow.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "engine/core/paths.h"
#include "engine/render/camera3d.h"
#include "engine/render/gl_context.h"
#include "engine/render/label3d.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "game/game_setup.h"
#include "game/items/forge_glow_display.h"
#include "game/items/forge_system.h"
#include "game/items/pickup.h"
#include "support/game_data_fixture.h"

namespace {

// The render target, the camera's viewport and the pixel lookups share this size; on_screen gives
// picture pixels only while they agree.
constexpr glm::ivec2 SIZE{960, 540};

// An owned copy of the frame, four bytes a pixel, row after row. at() drops the fourth byte and
// checks no bounds, so callers clip first. It returns signed ints, which lets two pixels be
// subtracted without wrapping.
struct Picture {
    std::vector<uint8_t> px;
    glm::ivec3 at(int x, int y) const {
        const uint8_t* p = &px[(size_t(y) * SIZE.x + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    /// Pixels within `half` of the centre for which `test` holds.
    int count(glm::vec2 centre, glm::ivec2 half, const std::function<bool(glm::ivec3)>& test) const {
        int n = 0;
        // The window is clipped to the picture and excludes its far edges, so it covers at most 2
        // × half pixels each way.
        for (int y = std::max(0, int(centre.y) - half.y); y < std::min(SIZE.y, int(centre.y) + half.y); ++y)
            for (int x = std::max(0, int(centre.x) - half.x); x < std::min(SIZE.x, int(centre.x) + half.x); ++x)
                n += test(at(x, y));
        return n;
    }
};

// Loads the demo scene into a tree of its own for each test and turns scene positions into picture
// pixels.
class ItemPictures : public GameDataTest {
protected:
    std::unique_ptr<eng::SceneTree> tree;

    void SetUp() override {
        // The skip returns from SetUp before a tree exists; TearDown still runs then, and
        // resetting the null pointer does nothing.
        if (!eng::shared_test_context()) GTEST_SKIP() << "no GL context on this machine: " << eng::shared_context_error();
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
        tree = std::make_unique<eng::SceneTree>();
        game::game_setup::install_scene_files(*tree);
        ASSERT_TRUE(tree->change_scene_to_file("scenes/RenderDemo"));
        // Ten fixed steps, about 0.17 s of scene time, pass before anything is measured or drawn.
        for (int i = 0; i < 10; ++i) tree->step(1.0 / 60.0);
        eng::Camera3D::set_viewport_size(glm::vec2(SIZE));
    }
    void TearDown() override {
        tree.reset();
        // The viewport size is static and outlives the tree, so it is set back for later tests.
        eng::Camera3D::set_viewport_size({1280, 720});
        GameDataTest::TearDown();
    }

    // Draws the tree as it stands without stepping it, so two calls in one test show the same
    // moment. The PNG is for a person to look at; the checks use the returned pixels.
    Picture draw(const std::string& name) {
        eng::RenderTarget target;
        EXPECT_TRUE(target.resize(SIZE));
        eng::TreeRenderer renderer;
        EXPECT_TRUE(renderer.ok()) << renderer.error();
        renderer.draw(*tree, target.framebuffer(), SIZE);
        Picture pic{eng::read_pixels(target.framebuffer(), SIZE)};
        const std::string path = std::string(::testing::TempDir()) + name + ".png";
        eng::write_png(path, pic.px, SIZE);
        std::cout << "[ picture  ] " << path << "\n";
        return pic;
    }
    eng::Camera3D* camera() { return tree->current_scene()->find_child_of<eng::Camera3D>(); }
    // The offset is in the node's own space, so it turns and scales with the node.
    glm::vec2 on_screen(const eng::Node3D* node, glm::vec3 offset = glm::vec3(0.0f)) {
        return camera()->unproject_position(node->to_global(offset));
    }
    // Null when the node is missing or is no Pickup; the test asserts on it before use.
    game::Pickup* pickup(const char* name) { return dynamic_cast<game::Pickup*>(tree->current_scene()->find_child(name)); }
};

// No pixel can pass both tint tests: goldish needs red above blue, diamondish blue above red.
// (200, 160, 60) is goldish, (80, 200, 220) diamondish. White fails label_ink because its blue is
// not below 200.
bool goldish(glm::ivec3 c) { return c.r > c.g + 15 && c.g > c.b + 40 && c.r > 110; }
bool diamondish(glm::ivec3 c) { return c.b > c.r + 40 && c.g > c.r + 30; }
bool label_ink(glm::ivec3 c) { return c.r > 200 && c.g > 185 && c.b > 90 && c.b < 200; }

TEST_F(ItemPictures, SwordPickupsShowTheirTintsAndNames) {
    game::Pickup* gold = pickup("GoldSword");
    game::Pickup* diamond = pickup("DiamondSword");
    ASSERT_TRUE(gold && diamond);
    ASSERT_TRUE(gold->visual() && diamond->visual());
    const Picture pic = draw("items_render_demo");

    // Each sword from its foot to its label, in its own tint and not the other's.
    for (auto [p, own, other, name] : {std::tuple{gold, &goldish, &diamondish, "gold"},
                                       std::tuple{diamond, &diamondish, &goldish, "diamond"}}) {
        const glm::vec2 foot = on_screen(p), head = on_screen(p->label());
        const glm::vec2 middle = (foot + head) * 0.5f;
        // The box reaches 10 pixels past both ends: with the foot at y 400 and the label at 300,
        // the middle is 350 and half the height 60, so rows 290 to 409 count.
        const glm::ivec2 half(30, int(std::abs(foot.y - head.y) * 0.5f) + 10);
        EXPECT_GT(pic.count(middle, half, own), 150) << name;
        EXPECT_LT(pic.count(middle, half, other), 20) << name;
        EXPECT_GT(pic.count(head, {40, 14}, label_ink), 40) << name << "'s label";
    }
}

TEST_F(ItemPictures, TheEnhancedSwordGlowsBlue) {
    auto* glowing = dynamic_cast<game::ForgeGlowDisplay*>(tree->current_scene()->find_child("GlowSword"));
    ASSERT_TRUE(glowing);
    ASSERT_TRUE(glowing->find_child(game::forge_system::GLOW_SHELL_NAME, false)) << "+10 glows";
    const glm::vec2 at = on_screen(glowing, {0, 0.6f, 0});
    const Picture lit = draw("items_glow_on");
    // Only the glow changes between the two pictures, so any difference between their pixels comes
    // from it.
    game::forge_system::apply_glow(glowing, 0);
    const Picture plain = draw("items_glow_off");

    int bluer = 0, redder = 0;
    for (int y = int(at.y) - 90; y < int(at.y) + 90; ++y)
        for (int x = int(at.x) - 90; x < int(at.x) + 90; ++x) {
            // The 180-pixel square may reach past the picture, and at() would then read outside
            // the buffer.
            if (x < 0 || y < 0 || x >= SIZE.x || y >= SIZE.y) continue;
            const glm::ivec3 d = lit.at(x, y) - plain.at(x, y);
            // A change of (2, 5, 12) counts as bluer and (10, 0, 3) as redder; small changes count
            // as neither.
            bluer += d.b >= 8 && d.b > d.r;
            redder += d.r > d.b + 4;
        }
    EXPECT_GT(bluer, 200) << "the shells add blue light around the blade";
    EXPECT_LT(redder, 20);
}

}  // namespace
