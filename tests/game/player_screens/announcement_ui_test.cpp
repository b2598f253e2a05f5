// The update notice's panel: its card on a large and a small screen, the two links through
// the browser hook and the toast of an empty forum address, and the notice that waits
// behind an open screen before it opens by itself.

#include <gtest/gtest.h>

#include "game/hud/screen_frame.h"

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/platform/os.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/test_driver.h"
#include "game/hud/side_buttons.h"
#include "game/netcode/announcement.h"
#include "game/player_screens/announcement_ui.h"
#include "game/store_platform/taptap_config.h"
#include "support/inventory_fixture.h"

namespace {

using game::AnnouncementUI;

class Notice : public testing_support::InventoryTest {
protected:
    std::unique_ptr<eng::ui::UiDriver> ui;
    AnnouncementUI* panel = nullptr;
    std::vector<std::string> opened;

    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        game::announcement::reset();
        eng::os::set_open_url_hook([this](const std::string& url) { opened.push_back(url); });
    }
    void TearDown() override {
        eng::os::set_open_url_hook({});
        game::taptap_config::reset();
        game::announcement::reset();
        ui.reset();
        InventoryTest::TearDown();
    }
    void start(glm::vec2 screen = {1280, 720}) {
        ui = std::make_unique<eng::ui::UiDriver>(tree, screen);
        p = spawn();
        step(2);
        panel = dynamic_cast<AnnouncementUI*>(p->_screen(&game::Player::_announce_ui));
        ASSERT_NE(panel, nullptr) << "the HUD builds the notice from its row";
    }
};

TEST_F(Notice, TheCardFitsTheScreenAndOnlyTheBodyScrolls) {
    struct Screen {
        glm::vec2 size;
        float width;
    };
    for (const Screen s : {Screen{{1280, 720}, 560}, Screen{{480, 320}, 432}}) {
        SCOPED_TRACE(s.size.x);
        start(s.size);
        ASSERT_TRUE(p->show_announcement());
        ui->step(3);
        const eng::ui::Rect2 card = panel->card()->get_global_rect();
        // The card keeps the side buttons' band free: a narrow screen, where the card keeps
        // only its margins, is drawn shrunk to stand clear of the band.
        EXPECT_LE(card.end().x, s.size.x - std::ceil(game::SideButtons::PANEL_BAND) + 0.5f);
        if (s.size.x >= 1280) {
            EXPECT_FLOAT_EQ(card.size.x, s.width);
            EXPECT_GE(card.position.x, AnnouncementUI::MARGIN_X - 0.5f);
        } else {
            EXPECT_GE(card.position.x, 0.0f);
            EXPECT_GE(card.size.x, s.width * game::screen_frame::MIN_FIT_SCALE);
        }
        EXPECT_GE(panel->body_scroll()->get_size().y, AnnouncementUI::BODY_MIN_H);
        if (s.size.y >= 720) {
            EXPECT_GE(card.position.y, AnnouncementUI::MARGIN_Y - 0.5f);
            EXPECT_LE(card.end().y, s.size.y - AnnouncementUI::MARGIN_Y + 0.5f);
        }
        EXPECT_EQ(panel->version_label()->get_text(), "版本 1.1.0\u3000·\u30002026-09-01");
        EXPECT_NE(panel->body()->get_parsed_text().find("• "), std::string::npos);
        EXPECT_EQ(panel->body()->get_text(), game::announcement::body_bbcode());
        EXPECT_FLOAT_EQ(panel->body_scroll()->get_v_scroll(), 0.0f);
        ASSERT_TRUE(ui->click("关闭"));
        EXPECT_FALSE(panel->is_visible());
        EXPECT_FALSE(p->panel_open());
        p->queue_free();
        step();
    }
}

TEST_F(Notice, TheLinksOpenTheBrowserAndAnEmptyForumSaysItIsComing) {
    // Addresses empty: the forum button alone, and it tells the player it is coming.
    start();
    ASSERT_TRUE(p->show_announcement());
    ui->step(2);
    EXPECT_EQ(panel->link_row()->child_count(), 1);
    ASSERT_TRUE(ui->click("进入论坛"));
    EXPECT_EQ(toast(), AnnouncementUI::FORUM_SOON);
    EXPECT_TRUE(opened.empty());
    p->queue_free();
    step();

    // Both set: forum on the left, group on the right, each address in a line of its own.
    game::taptap_config::set_setting("forum_url", "https://forum.example.org/night");
    game::taptap_config::set_setting("group_url", "https://chat.example.org/join/night");
    start();
    ASSERT_TRUE(p->show_announcement());
    ui->step(2);
    auto* forum = ui->find_as<eng::ui::Button>("进入论坛");
    auto* group = ui->find_as<eng::ui::Button>(game::announcement::LINK_TEXT);
    ASSERT_TRUE(forum && group);
    EXPECT_LT(forum->get_global_rect().position.x, group->get_global_rect().position.x);
    EXPECT_TRUE(ui->shows("https://forum.example.org/night"));
    EXPECT_TRUE(ui->shows("https://chat.example.org/join/night"));
    ASSERT_TRUE(ui->click(forum));
    ASSERT_TRUE(ui->click(group));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://forum.example.org/night", "https://chat.example.org/join/night"}));
}

TEST_F(Notice, AnUpgradeOpensTheNoticeOnceTheOpenScreenCloses) {
    start();
    ASSERT_TRUE(eng::files::write_atomic(eng::paths::resolve(game::announcement::SEEN_PATH), R"({"version":"0.0.1"})"));
    game::announcement::prepare_auto_show();
    p->_set_settings_visible(true);
    p->maybe_show_announcement();
    ui->step(5);
    EXPECT_FALSE(panel->is_visible()) << "waits behind the settings";
    p->_set_settings_visible(false);
    ui->step(2);
    EXPECT_TRUE(panel->is_visible());
    EXPECT_FALSE(game::announcement::consume_pending());
    ASSERT_TRUE(ui->click("关闭"));

    // A later scene start finds nothing to show; opening by hand closes the other screen.
    p->maybe_show_announcement();
    ui->step(2);
    EXPECT_FALSE(panel->is_visible());
    p->_set_settings_visible(true);
    ASSERT_TRUE(p->show_announcement());
    EXPECT_FALSE(p->_settings_open);
    EXPECT_TRUE(p->panel_open());
    p->set_announce_open(false);
    EXPECT_FALSE(p->panel_open());
}

TEST_F(Notice, APanelWithoutAPlayerRemovesItselfWhenClosed) {
    ui = std::make_unique<eng::ui::UiDriver>(tree);
    auto* layer = tree.root()->make_child<eng::ui::Control>("Layer");
    layer->set_full_rect();
    const eng::NodeRef<AnnouncementUI> alone(layer->make_child<AnnouncementUI>());
    step();
    alone.get()->open_panel();
    alone.get()->show();
    ui->step(2);
    ASSERT_TRUE(ui->click("进入论坛"));  // no toast to show: the log has it
    ASSERT_TRUE(ui->click("关闭"));
    step();
    EXPECT_EQ(alone.get(), nullptr);
}

}  // namespace
