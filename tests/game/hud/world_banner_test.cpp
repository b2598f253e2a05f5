// The world banner in the player's HUD on a 1280 × 720 screen: hidden while idle, one
// item at a time from right to left, the gap a push cuts short, items queued before the
// banner existed, and outside text of any length or markup shown as plain text.

#include <gtest/gtest.h>

#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "game/hud/world_banner.h"
#include "game/world_events/world_announcement.h"
#include "hud_fixture.h"

namespace {

using game::WorldAnnounce;
using game::WorldBanner;

class Banner : public testing_support::PlayerTest {
protected:
    WorldAnnounce* queue = nullptr;
    game::Player* p = nullptr;

    void SetUp() override {
        PlayerTest::SetUp();
        queue = game::world_announce(&tree);
        if (!queue) queue = tree.add_shared_node(std::make_unique<WorldAnnounce>());
        queue->clear_queue();
    }
    void TearDown() override {
        if (queue) queue->clear_queue();
        PlayerTest::TearDown();
    }
    WorldBanner* banner() {
        auto* root = p ? p->_hud_layer->find_child("HudRoot", false) : nullptr;
        return root ? dynamic_cast<WorldBanner*>(root->find_child("WorldBanner", false)) : nullptr;
    }
    void seconds(double s) {
        for (double t = 0; t < s; t += 1.0 / 60.0) frame();
    }
    /// One frame as the game runs it: the step, then the layout the drawing would make.
    void frame() {
        tree.step(1.0 / 60.0);
        eng::ui::GuiService::of(tree).ensure_layout();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

TEST_F(Banner, ItSitsBeneathTheScreensAboveTheHudHiddenAndLetsTouchesThrough) {
    p = spawn();
    frame();
    WorldBanner* b = banner();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->is_visible());
    EXPECT_FALSE(b->is_playing());
    EXPECT_EQ(b->mouse_filter, eng::ui::MouseFilter::Ignore);
    EXPECT_TRUE(b->clip_contents);
    // Above the world and the HUD's widgets, beneath every screen: a notice never covers a
    // screen's controls.
    EXPECT_LT(b->get_index(), p->_screen(&game::Player::_inv_ui)->get_index());
    EXPECT_LT(b->get_index(), p->_screen(&game::Player::_world_map_ui)->get_index());
    EXPECT_LT(b->get_index(), p->_screen(&game::Player::_settings_ui)->get_index());
    EXPECT_GT(b->get_index(), p->_msg_log->get_index());
    // Shown, it spans 10 % to 90 % of the width, its top at a quarter of the height, and
    // ends short of the launcher where that reaches into its line.
    queue->push("公告");
    frame();
    frame();
    ASSERT_TRUE(b->is_visible());
    const eng::ui::Rect2 launcher = dynamic_cast<eng::ui::Control*>(p->_side_buttons.get())->get_global_rect();
    ASSERT_LT(launcher.position.y, 720 * 0.25f + WorldBanner::BANNER_H);
    EXPECT_FLOAT_EQ(b->get_position().x, 1280 * 0.1f);
    EXPECT_FLOAT_EQ(b->get_position().x + b->get_size().x, std::min(1280 * 0.9f, launcher.position.x - 8.0f));
    EXPECT_FLOAT_EQ(b->get_position().y, 720 * 0.25f);
    EXPECT_FLOAT_EQ(b->get_size().y, WorldBanner::BANNER_H);
    const auto bg = WorldBanner::bg_color();
    EXPECT_GT(bg.a, 0.1f);
    EXPECT_LT(bg.a, 0.6f);
    EXPECT_LT(std::max({bg.r, bg.g, bg.b}), 0.2f);
}

TEST_F(Banner, ItemsScrollRightToLeftOneAtATimeAndAPushCutsTheGap) {
    p = spawn();
    frame();
    WorldBanner* b = banner();
    ASSERT_NE(b, nullptr);
    const float strip = 1280 * 0.8f;
    queue->push("回归测试：横幅从右往左滚");
    frame();
    ASSERT_TRUE(b->is_playing());
    EXPECT_TRUE(b->is_visible());
    EXPECT_EQ(b->current_text(), "回归测试：横幅从右往左滚");
    EXPECT_NEAR(b->text_offset_x(), strip, 1.0f);
    EXPECT_GT(b->text_width(), 100.0f);
    queue->push("第二条公告");  // waits its turn
    EXPECT_EQ(b->current_text(), "回归测试：横幅从右往左滚");

    seconds(1.0);
    EXPECT_NEAR(b->text_offset_x(), strip - WorldBanner::SPEED, 3.0f);
    // The whole text leaves after (strip + width) / speed seconds.
    const double crossing = (strip + b->text_width()) / WorldBanner::SPEED;
    seconds(crossing - 1.0 + 0.1);
    EXPECT_FALSE(b->is_playing());
    EXPECT_FALSE(b->is_visible()) << "hidden in the gap";
    seconds(WorldBanner::GAP + 0.1);
    EXPECT_EQ(b->current_text(), "第二条公告");

    // Drained, then a push during the gap starts at once.
    seconds((strip + b->text_width()) / WorldBanner::SPEED + 0.1);
    EXPECT_FALSE(b->is_playing());
    queue->push("第三条");
    frames(2);
    EXPECT_EQ(b->current_text(), "第三条") << "without waiting out the 2 s";
    seconds(30.0);
    EXPECT_FALSE(b->is_visible());
    EXPECT_FALSE(b->is_processing()) << "idle: no frame work";
    EXPECT_EQ(queue->pending_count(), 0);
}

TEST_F(Banner, ItemsQueuedBeforeTheHudExistedPlayAtOnce) {
    queue->push("主菜单阶段就排队的公告");
    p = spawn();
    frames(2);
    ASSERT_NE(banner(), nullptr);
    EXPECT_EQ(banner()->current_text(), "主菜单阶段就排队的公告");
    EXPECT_TRUE(banner()->is_playing());
}

TEST_F(Banner, LongOrMarkedUpTextScrollsAsItIs) {
    p = spawn();
    frame();
    WorldBanner* b = banner();
    ASSERT_NE(b, nullptr);
    const auto* label = dynamic_cast<eng::ui::Label*>(b->find_child("BannerText", false));
    ASSERT_NE(label, nullptr);
    const std::string markup = "[b]粗体[/b] <color=red>红</color> %s %d";
    queue->push(markup);
    frame();
    EXPECT_EQ(label->get_text(), markup);
    EXPECT_EQ(b->current_text(), markup);
    seconds(30.0);
    ASSERT_FALSE(b->is_playing());

    std::string long_text;
    for (int i = 0; i < 100000; ++i) long_text += char('a' + i % 26);
    queue->push(long_text);
    frame();
    ASSERT_TRUE(b->is_playing());
    EXPECT_EQ(b->current_text(), long_text);
    EXPECT_GT(b->text_width(), 100000.0f);
    seconds(1.0);
    EXPECT_TRUE(b->is_playing()) << "a long text takes its time";
}

}  // namespace
