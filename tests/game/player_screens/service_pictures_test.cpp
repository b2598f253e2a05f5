// The codex, the trading house, the redeem screen and the update notice drawn over the
// player's scene: each shows its cards, rows and texts where the screen puts them.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/rich_text_label.h"
#include "game/codex/codex_state.h"
#include "game/hud/hud_picture_fixture.h"
#include "game/netcode/server_api.h"
#include "game/player_screens/announcement_ui.h"
#include "game/player_screens/codex_card.h"
#include "game/player_screens/codex_ui.h"
#include "game/player_screens/market_ui.h"
#include "game/player_screens/redeem_ui.h"
#include "support/await_reply.h"
#include "support/local_game_server.h"

namespace {

namespace cs = game::codex_state;

// Each test builds its screen closed, takes a picture, opens the screen, takes another, and checks
// with `ink` how far the two differ inside one control's rectangle. The thresholds are lower
// bounds, so they show that something was drawn there, not that it was drawn exactly.
class ServicePictures : public testing_support::HudPictureTest {
protected:
    void TearDown() override {
        // The codex state sits in a namespace, outside the fixture's player and tree, so monsters
        // unlocked here would otherwise carry over into the next test.
        cs::reset();
        HudPictureTest::TearDown();
    }
    /// Steps until `busy` answers false for a few frames (server replies come on frame steps).
    template <class F>
    void settle(F busy) {
        test_support::await_quiet(tree, busy);
    }
    // Points the tree's one ServerAPI at the local server, adding the node only if there is none
    // yet. The tree owns it and the caller just borrows the pointer. Call it before a screen that
    // talks to the server opens, or its first requests go to the old address.
    game::ServerAPI* serve(test_support::LocalGameServer& local) {
        game::ServerAPI* api = game::server_api(&tree);
        if (!api) api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
        api->base_url = local.serve();
        return api;
    }
};

TEST_F(ServicePictures, TheCodexShowsFoundAndUnknownCardsAndADetailPanel) {
    p->close_operation_guide();
    const eng::Array ids = cs::all_monster_ids();
    // Unlocks ids 0 to 5, so card 0 below is a found one and card 7 an unknown one. This relies on
    // the cards following the order of the ids, with at least eight of them.
    for (int i = 0; i < 6; ++i) cs::unlock_monster(ids[i].as_text(), "", {});
    // `_screen` builds the codex without opening it, which gives the test its pointer while the
    // next picture still shows the scene uncovered.
    auto* codex = dynamic_cast<game::CodexUI*>(p->_screen(&game::Player::_codex_ui));
    ASSERT_NE(codex, nullptr);
    const std::vector<uint8_t> before = shoot("codex_closed.png");
    p->set_codex_open(true);
    run_for(0.2);
    const std::vector<uint8_t> grid = shoot("codex_monsters.png");
    const std::vector<game::CodexCard*> cards = codex->cards(game::CodexUI::TAB_MONSTER);
    EXPECT_GT(ink(before, grid, cards[0]->get_global_rect()), 1500) << "a found card with its picture";
    EXPECT_GT(ink(before, grid, cards[7]->get_global_rect()), 800) << "an unknown card's silhouette";
    EXPECT_GT(ink(before, grid, codex->overall_label()->get_global_rect()), 200);

    codex->_open_detail("monster", ids[0].as_text());
    run_for(0.2);
    const std::vector<uint8_t> detail = shoot("codex_detail.png");
    // Measured against the grid picture, not the closed one, so the cards already on screen don't
    // count towards the panel.
    EXPECT_GT(ink(grid, detail, codex->detail_panel()->get_global_rect()), 5000) << "the detail panel";
}

TEST_F(ServicePictures, TheTradingHouseBrowsePageAndTheRedeemMailbox) {
    p->close_operation_guide();
    test_support::LocalGameServer local;
    game::ServerAPI* api = serve(local);
    const std::string seller = local.login("seller");
    // Lists four swords, levels 1 to 4 at 10, 20, 30 and 40, under a second account; these are the
    // four listings expected below.
    for (int level = 1; level <= 4; ++level) {
        const std::string uid = local.deposit(seller, "sword", level);
        local.call("POST", "/v1/market/list", seller,
                   nlohmann::json{{"item_uid", uid}, {"unit_price", 10 * level}, {"qty", 1}}.dump());
    }
    // An account an administrator makes waits for its claim code: this one is the player's own.
    ASSERT_TRUE(test_support::await_reply(tree, api->ensure_login()));
    // The diamonds go to the balance, while the gold and the wall stones arrive as the two mails
    // counted below. All are granted before either screen opens and loads its data.
    ASSERT_TRUE(local.server->grant(api->open_id(), "diamond", 88));
    ASSERT_TRUE(local.server->grant_mail(api->open_id(), "gold", 300));
    ASSERT_TRUE(local.server->grant_item(api->open_id(), "wall_stone", 1, 2));

    auto* market = dynamic_cast<game::MarketUI*>(p->_screen(&game::Player::_market_ui));
    ASSERT_NE(market, nullptr);
    const std::vector<uint8_t> before = shoot("market_closed.png");
    ASSERT_TRUE(p->show_market(nullptr));
    // The rows come with the server's replies, so a picture taken before this wait could miss
    // them.
    settle([&] { return market->loading() || market->busy(); });
    const std::vector<uint8_t> browse = shoot("market_browse.png");
    ASSERT_EQ(market->listings().size(), 4);
    EXPECT_GT(ink(before, browse, market->body()->get_global_rect()), 20000) << "four listing rows";
    EXPECT_GT(ink(before, browse, market->balance_label()->get_global_rect()), 200) << "钻石 88";

    auto* redeem = dynamic_cast<game::RedeemUI*>(p->_screen(&game::Player::_redeem_ui));
    ASSERT_NE(redeem, nullptr);
    ASSERT_TRUE(p->show_redeem());
    settle([&] { return redeem->loading() || redeem->busy(); });
    const std::vector<uint8_t> mails = shoot("redeem_mails.png");
    ASSERT_EQ(redeem->mails().size(), 2);
    // The baseline here is the market picture, the last one taken before the redeem screen opened.
    EXPECT_GT(ink(browse, mails, redeem->code_field()->get_global_rect()), 300) << "the code field";
    // The ServerAPI node stays in the tree after `local` goes out of scope at the end of this
    // test.
    local.stop();
}

TEST_F(ServicePictures, TheUpdateNoticeShowsItsNotesAndLinks) {
    p->close_operation_guide();
    auto* notice = dynamic_cast<game::AnnouncementUI*>(p->_screen(&game::Player::_announce_ui));
    ASSERT_NE(notice, nullptr);
    const std::vector<uint8_t> before = shoot("notice_closed.png");
    ASSERT_TRUE(p->show_announcement());
    run_for(0.2);
    const std::vector<uint8_t> shown = shoot("notice.png");
    EXPECT_GT(ink(before, shown, notice->body()->get_global_rect()), 5000) << "seven bullet lines";
    // Measured apart from the body, so a missing link row can't hide behind the ink of the notes.
    EXPECT_GT(ink(before, shown, notice->link_row()->get_global_rect()), 500) << "the forum button";
}

}  // namespace
