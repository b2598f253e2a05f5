// The world banner drawn over the player's development scene at 1280 × 720: the welcome
// line's gold ink lies inside the strip (10 % to 90 % of the width, its top at 25 % of
// the height, 34 px high) and nothing of it spills above or below.

#include <gtest/gtest.h>

#include "game/hud/world_banner.h"
#include "game/player/player_demo.h"
#include "game/world_events/world_announcement.h"
#include "support/offscreen_picture.h"

namespace {

class BannerPicture : public testing_support::OffscreenPictureTest {
protected:
    game::WorldAnnounce* queue = nullptr;

    void SetUp() override {
        OffscreenPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        game::WorldAnnounce::reset_class_state();
        queue = game::world_announce(&tree);
        if (!queue) queue = tree.add_shared_node(std::make_unique<game::WorldAnnounce>());
        queue->clear_queue();
        ASSERT_TRUE(tree.change_scene_to_file("scenes/PlayerDemo"));
        tree.step(0.0);
        ASSERT_NE(dynamic_cast<game::PlayerDemo*>(tree.current_scene()), nullptr);
    }
    void TearDown() override {
        if (queue) queue->clear_queue();
        game::WorldAnnounce::reset_class_state();
        OffscreenPictureTest::TearDown();
    }
    /// Pixels of the rectangle in the welcome line's gold (the outline is black, the strip dark).
    static int gold(const std::vector<uint8_t>& px, eng::ui::Rect2 r) {
        int n = 0;
        for (int y = std::max(0, int(r.position.y)); y < std::min(SIZE.y, int(r.end().y)); ++y)
            for (int x = std::max(0, int(r.position.x)); x < std::min(SIZE.x, int(r.end().x)); ++x) {
                const size_t i = (size_t(y) * SIZE.x + size_t(x)) * 4;
                n += px[i] > 215 && px[i + 1] > 195 && px[i + 2] > 90 && px[i + 2] < 175 && px[i] - px[i + 2] > 70;
            }
        return n;
    }
};

TEST_F(BannerPicture, TheWelcomeLineScrollsInGoldInsideTheStrip) {
    const std::vector<uint8_t> idle = shoot("banner_idle.png");
    queue->push_welcome("测试者");
    step(60 * 4);  // four seconds: the line is well inside the strip
    const std::vector<uint8_t> shown = shoot("banner_welcome.png");

    const eng::ui::Rect2 strip({1280 * 0.1f, 720 * 0.25f}, {1280 * 0.8f, game::WorldBanner::BANNER_H});
    EXPECT_GT(gold(shown, strip) - gold(idle, strip), 400) << "gold letters in the strip";
    EXPECT_GT(ink(idle, shown, strip), 3000) << "the dark strip behind them";
    // Nothing above or below the strip changed, and nothing beside it.
    EXPECT_LT(ink(idle, shown, eng::ui::Rect2({0, strip.position.y - 40}, {1280, 36})), 60);
    EXPECT_LT(ink(idle, shown, eng::ui::Rect2({0, strip.end().y + 4}, {1280, 36})), 60);
    EXPECT_LT(ink(idle, shown, eng::ui::Rect2({0, strip.position.y}, {strip.position.x - 4, 34})), 30);
}

}  // namespace
