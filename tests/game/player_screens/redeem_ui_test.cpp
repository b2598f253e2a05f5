// The redeem screen driven like a player against the local game server and its store
// gift-code stand-in (over HTTPS with a certificate of this run): the chain of the three
// sources as a table, recovery on opening, claims and claim-all with the player's balance
// after them, a server that does not answer or answers wrongly, and the keyboard lock that
// follows the code field's focus.

#include <gtest/gtest.h>
#include <httplib.h>

#include <SDL_keycode.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/test_driver.h"
#include "game/netcode/server_api.h"
#include "game/netcode/taptap_gift.h"
#include "game/player_screens/redeem_ui.h"
#include "game/store_platform/taptap_config.h"
#include "game/town/build_state.h"
#include "support/await_reply.h"
#include "support/inventory_fixture.h"
#include "support/local_game_server.h"
#include "support/test_certificate.h"

namespace {

using game::RedeemUI;

constexpr const char* CLIENT = "abcdefghij01234567";

// Fixture that puts a spawned player, a local game server and a gift front on HTTPS under one
// tree. A test normally calls open() once and then enter() per code; both wait for the screen to
// come to rest, so the checks that follow read a final state.
class Redeem : public testing_support::InventoryTest {
protected:
    std::unique_ptr<test_support::LocalGameServer> local = std::make_unique<test_support::LocalGameServer>(true, CLIENT);
    std::unique_ptr<game_server::GiftFront> gift_front;
    test_support::TestCertificate cert;
    std::unique_ptr<eng::ui::UiDriver> ui;
    // The tree owns api and gift; these are plain pointers into it. Once a test has queued either
    // node to be freed and stepped, its pointer must not be used again.
    game::ServerAPI* api = nullptr;
    game::TapGift* gift = nullptr;
    RedeemUI* screen = nullptr;
    std::string id;

    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        game::taptap_config::set_setting("client_id", CLIENT);
        // The game's clock is set to the time the server holds, so both sides agree on the time
        // whatever the machine's clock says.
        eng::clock::set_fake_unix_time(local->clock.load());
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        empty_backpack();
        step(2);
        screen = dynamic_cast<RedeemUI*>(p->_screen(&game::Player::_redeem_ui));
        ASSERT_NE(screen, nullptr) << "the HUD builds the redeem screen from its row";
        api = game::server_api(&tree);
        // A shared node that already exists is reused; one is added only when the lookup finds
        // none, so the screen and the test work with the same node.
        if (!api) api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
        api->base_url = local->serve();
        id = api->open_id();
        cert = test_support::make_test_certificate(local->dir);
        gift_front = std::make_unique<game_server::GiftFront>(*local->server);
        // Port 0 lets the system pick a free port, and the returned number goes into the host
        // address below. A fixed port could already be taken by another run.
        const int port = gift_front->start(cert.cert_path, cert.key_path, 0);
        ASSERT_GT(port, 0);
        gift = game::tap_gift(&tree);
        if (!gift) gift = tree.add_shared_node(std::make_unique<game::TapGift>());
        gift->host = "https://127.0.0.1:" + std::to_string(port);
        // The certificate made for this run is handed to the client as its own authority; no
        // system store knows it, so the HTTPS connection could not be verified otherwise.
        gift->ca_cert_path = cert.cert_path;
        // GIFT1 exists only on the store's side and SRV50 only among the server's codes, so the
        // code typed decides which source can accept it.
        ASSERT_TRUE(local->server->add_gift_code("GIFT1", R"([{"name":"gold","number":700},{"name":"wall_stone","number":2}])"));
        ASSERT_TRUE(local->server->add_code("SRV50", "gold", 50, "", 10, 0));
    }
    // The order matters: the gift front was built on the server inside local, so it stops before
    // local goes, and the driver goes before the base fixture takes the tree down. The settings
    // and the clock are set through free functions and would otherwise carry over into the next
    // test.
    void TearDown() override {
        game::Player::_reset_held_gifts();
        if (gift_front) gift_front->stop();
        ui.reset();
        local.reset();
        game::taptap_config::reset();
        eng::clock::use_real_clock();
        InventoryTest::TearDown();
    }
    void settle() { test_support::await_quiet(tree, [this] { return screen->loading() || screen->busy(); }); }
    // ASSERT_TRUE leaves only this helper, not the test that called it: if the screen does not
    // open, settle() is skipped, the failure is recorded and the caller carries on.
    void open() {
        ASSERT_TRUE(p->show_redeem());
        settle();
    }
    // Replaces what the field holds, presses the redeem button and returns the hint once the
    // screen is idle. The click is checked with EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    std::string enter(const std::string& code) {
        screen->code_field()->set_text(code);
        EXPECT_TRUE(ui->click("兑换"));
        settle();
        return screen->hint_text();
    }
    // Counts unclaimed mail of all accounts straight from the server's database, not from the
    // screen's list, so it also works after the server has stopped listening.
    int64_t mails_on_server() { return local->server->count("SELECT COUNT(*) FROM mails WHERE claimed=0"); }
};

TEST_F(Redeem, ACodeGoesToTheBuiltInCodesThenTheStoreThenTheServer) {
    open();
    struct Case {
        const char* what;
        std::function<void()> before;
        const char* code;
        const char* hint;  ///< the hint, or its start
        // Totals after the row, not changes. Each row builds on the ones before it, so moving or
        // adding a row shifts the later numbers.
        int64_t gold, mails;
    };
    // Gold goes from 0 to 1000 with the built-in code and to 1700 with GIFT1's 700. SRV50 leaves
    // it at 1700, because its 50 gold arrives as a mail, which is why the mail count rises to 1
    // instead.
    const Case cases[] = {
        {"empty field", [] {}, "   ", "请输入兑换码", 0, 0},
        {"built-in", [] {}, " 晨光启程 ", "兑换成功", 1000, 0},
        {"built-in again", [] {}, "晨光启程", "这个存档已经领过了", 1000, 0},
        {"a privilege word is no code: the store then the server say no", [] {}, "VIP", "兑换码格式不对", 1000, 0},
        {"store gift", [] {}, "GIFT1", "兑换成功", 1700, 0},
        {"store says not found, the server takes it", [] {}, "SRV50", "兑换成功，请到领取箱领取", 1700, 1},
        {"the same server code again, in other letters: the server's refusal, never a stored success", [] {},
         "srv50", "这个账号已经领过了", 1700, 1},
        {"nobody knows it", [] {}, "NOPE-0000", "兑换码不存在", 1700, 1},
        {"store unreachable: the server is not asked", [&] { gift_front->stop(); }, "SRV50", "网络异常，请稍后再试",
         1700, 1},
        {"no client for the store: an empty character id ends it",
         [&] {
             // The row before stopped the front. Starting it again on port 0 may give another
             // port, so the host is written anew.
             gift->host = "https://127.0.0.1:" + std::to_string(gift_front->start(cert.cert_path, cert.key_path, 0));
             api->queue_free();
             // queue_free only marks the node; the step lets the tree remove it before the code is
             // entered.
             step();
         },
         "ANY-CODE", "账号异常，请重新进入游戏", 1700, 1},
        {"neither store nor server", [&] {
             gift->queue_free();
             step();
         },
         "ANY-CODE", RedeemUI::SERVER_FAILED, 1700, 1},
    };
    for (const Case& c : cases) {
        c.before();
        const std::string hint = enter(c.code);
        // rfind with position 0 matches only at the start of the hint. The short success text is
        // also the start of the server's longer one, so the gold and mail totals are what tell the
        // sources apart.
        if (*c.hint) EXPECT_EQ(hint.rfind(c.hint, 0), 0u) << c.what << ": " << hint;
        EXPECT_EQ(p->gold, c.gold) << c.what;
        EXPECT_EQ(mails_on_server(), c.mails) << c.what;
        // Whatever the outcome, the field is emptied and the button is usable again, so a refusal
        // or a network failure cannot leave the screen locked.
        EXPECT_TRUE(screen->code_field()->get_text().empty()) << c.what;
        EXPECT_FALSE(screen->redeem_button()->is_disabled()) << c.what;
    }
    EXPECT_EQ(game::build_state_ref::get_state(&tree).bag_count("wall_stone"), 2) << "the gift's build items";
}

TEST_F(Redeem, WithoutAStoreClientServerCodesGoStraightToTheServer) {
    // Blanked before the screen opens, undoing the value SetUp gave it; gift itself stays in the
    // tree, so only the missing client id takes the store out of the chain.
    game::taptap_config::set_setting("client_id", "");
    open();
    EXPECT_EQ(enter("SRV50"), "兑换成功，请到领取箱领取");
    EXPECT_EQ(mails_on_server(), 1);
    EXPECT_EQ(enter("GIFT1"), "兑换码不存在") << "a store code is the server's to refuse";
    // The store's own client still says why it cannot redeem.
    EXPECT_EQ(eng::text(test_support::await_reply(tree, gift->redeem("GIFT1", id)), "msg"), "礼包服务未配置，请联系客服");

    // A server that no longer takes this device's key: the player is told, not shown a network error.
    eng::files::remove(eng::paths::resolve(game::ServerAPI::ACCOUNT_KEY_PATH));
    // Passing true asks for a fresh log-in although the server has already served this player, so
    // the missing key comes to light here.
    EXPECT_FALSE(test_support::await_reply(tree, api->ensure_login(true)));
    EXPECT_EQ(enter("SRV50"), game::ServerAPI::err_text("account_key_refused"));
}

// A player whose account an administrator reset types the claim code handed over into the
// code field: the account is theirs again, with what it held; the code goes to no gift
// service, serves once, and a wrong one is told as such.
TEST_F(Redeem, AClaimCodeTypedInTheFieldTakesBackAResetAccount) {
    ASSERT_TRUE(test_support::await_reply(tree, api->ensure_login()));
    // Kept to show further down that taking the account back issues a different key.
    const std::string old_key = game::ServerAPI::account_key(id);
    ASSERT_TRUE(local->server->grant_mail(id, "gold", 30));
    const game_server::AdminResult reset = local->server->reset_key(id);
    ASSERT_TRUE(reset);
    open();
    EXPECT_EQ(enter("SRV50"), game::ServerAPI::err_text("claim_required")) << "the server waits for the code";
    // Still only the granted mail: the refused SRV50 must not have been used up, since it is
    // entered again below.
    EXPECT_EQ(mails_on_server(), 1);
    std::string typed = reset.claim_code;
    // The code is typed in lower case, and with spaces around it in the table, so the screen has
    // to accept it as a player might copy it.
    for (char& c : typed) c = char(std::tolower(c));
    // Holds strings, not pointers, because the padded claim code is put together in a temporary.
    struct Case {
        std::string code;
        std::string hint;
    };
    // The order is part of the test: a wrong claim code must not spoil the right one after it, and
    // SRV50 succeeds only once the account is back.
    for (const Case& c : {Case{"CLAIM-0000-0000-0000-0000", game::ServerAPI::err_text("claim_refused")},
                          Case{" " + typed + " ", "账号已找回"},
                          Case{"SRV50", "兑换成功，请到领取箱领取"}}) {
        EXPECT_EQ(enter(c.code), c.hint) << c.code;
    }
    EXPECT_EQ(mails_on_server(), 2) << "the mail it held, and the code's";
    const std::string new_key = game::ServerAPI::account_key(id);
    EXPECT_EQ(new_key.size(), 32u);
    EXPECT_NE(new_key, old_key);
    EXPECT_EQ(local->server->count("SELECT COUNT(*) FROM gift_claims"), 0);
    // Four codes were entered in this test; the two claim codes are missing from this count, so
    // they never reached the store.
    EXPECT_EQ(local->server->count("SELECT COUNT(*) FROM gift_nonces"), 2) << "only the two SRV50 asked the store";
}

TEST_F(Redeem, TheMailboxShowsTheBalanceAndClaimsOneOrAllOnce) {
    ASSERT_TRUE(test_support::await_reply(tree, api->ensure_login()));
    // This grant goes straight to the balance, unlike the three below, so the list holds three
    // mails and the balance already reads 9 diamonds.
    ASSERT_TRUE(local->server->grant(id, "diamond", 9));
    ASSERT_TRUE(local->server->grant_mail(id, "gold", 30));
    ASSERT_TRUE(local->server->grant_mail(id, "diamond", 4));
    ASSERT_TRUE(local->server->grant_item(id, "wall_stone", 1, 2));
    open();
    ASSERT_EQ(screen->mails().size(), 3);
    EXPECT_EQ(screen->balance_text(), "钻石 9 ｜ 金币 0");
    EXPECT_TRUE(ui->shows("[补偿] 金币 ×30"));
    EXPECT_TRUE(ui->shows("[补偿] 石墙（建造背包）×2"));
    EXPECT_EQ(p->diamond, 9);

    eng::ui::Control* first = ui->find_all_by_text("领取")[0];
    // Looked up before the click, because the click may change the screen; it only serves the
    // failure message, naming what lies over the button.
    eng::ui::Control* top = ui->gui().control_at(ui->centre_of(first));
    ASSERT_TRUE(ui->click(first)) << ui->centre_of(first).x << "," << ui->centre_of(first).y << " "
                                  << (top ? top->path() : std::string("none"));
    settle();
    EXPECT_EQ(screen->hint_text(), "已领取 30 金币");
    EXPECT_EQ(p->gold, 30);
    ASSERT_EQ(screen->mails().size(), 2);
    EXPECT_EQ(screen->balance_text(), "钻石 9 ｜ 金币 30") << "the player's purse, as the HUD shows it";
    EXPECT_TRUE(ui->shows("金币 30")) << "the HUD's gold line";

    // A row pressed while claim-all runs does nothing.
    ASSERT_TRUE(ui->click("全部领取"));
    // There is no settle() between the click and this check: claim-all must still be under way for
    // the press on row 0 to mean anything.
    ASSERT_TRUE(screen->busy());
    screen->_on_claim(0);
    settle();
    // 9 held plus 4 from the mail; crediting that mail twice would give 17.
    EXPECT_EQ(p->diamond, 13);
    EXPECT_EQ(game::build_state_ref::get_state(&tree).bag_count("wall_stone"), 2);
    EXPECT_NE(screen->hint_text().find("建造背包"), std::string::npos) << "the last claim's message";
    EXPECT_TRUE(screen->mails().empty());
    EXPECT_TRUE(ui->shows("暂无待领奖励"));
    EXPECT_EQ(screen->balance_text(), "钻石 13 ｜ 金币 30");

    // A mailbox that cannot be loaded shows the empty list and no diamonds.
    local->stop();
    screen->refresh();
    settle();
    // Gold is the player's own and stays at 30, while the diamond figure comes from the server and
    // turns into a dash.
    EXPECT_EQ(screen->balance_text(), "钻石 — ｜ 金币 30");
    EXPECT_TRUE(ui->shows("暂无待领奖励"));
}

TEST_F(Redeem, AServerThatDoesNotAnswerIsToldAsTheNetworkAndLosesNothing) {
    ASSERT_TRUE(test_support::await_reply(tree, api->ensure_login()));
    ASSERT_TRUE(local->server->grant_mail(id, "gold", 5000));
    open();
    // The list has to be loaded before the server stops, or there would be no row to claim.
    ASSERT_EQ(screen->mails().size(), 1);
    local->stop();  // its port closed: nothing answers

    EXPECT_EQ(enter("SRV50"), RedeemUI::NETWORK_FAILED) << "logged in before the server went";
    ASSERT_TRUE(ui->click("领取"));
    settle();
    EXPECT_EQ(screen->hint_text(), RedeemUI::NETWORK_FAILED);
    EXPECT_EQ(p->gold, 0);
    EXPECT_EQ(mails_on_server(), 1) << "the mail waits on the server";
    EXPECT_EQ(screen->mails().size(), 1) << "and in the list";

    EXPECT_FALSE(test_support::await_reply(tree, api->ensure_login(true)));
    EXPECT_EQ(enter("SRV50"), RedeemUI::NETWORK_FAILED) << "a log-in that nothing answers";
}

TEST_F(Redeem, AServerThatAnswersWronglyIsToldAsSuch) {
    // A front that logs in but answers every other call with a page that is no reply.
    httplib::Server odd;
    // Atomic because the handler reads it on the server's threads while the test changes it.
    std::atomic<bool> login_ok{true};
    auto answer = [&](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/v1/auth/login" && login_ok) {
            res.set_content(R"({"ok": true, "token": "t1"})", "application/json");
            return;
        }
        res.status = 502;
        res.set_content("<html>bad gateway</html>", "text/html");
    };
    odd.Get(".*", answer);
    odd.Post(".*", answer);
    // Binding here, before the thread starts, makes the port known at once; the thread then only
    // serves.
    const int port = odd.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { odd.listen_after_bind(); });
    while (!odd.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    api->base_url = "http://127.0.0.1:" + std::to_string(port);
    test_support::await_reply(tree, api->ensure_login(true));

    open();
    EXPECT_EQ(screen->balance_text(), "钻石 — ｜ 金币 0");
    // The store does not know SRV50, so the code goes on to the odd server, whose 502 page is
    // reported as a bad reply and not as a network failure.
    EXPECT_EQ(enter("SRV50"), game::ServerAPI::err_text("bad_response"));
    login_ok = false;
    EXPECT_FALSE(test_support::await_reply(tree, api->ensure_login(true)));
    EXPECT_EQ(enter("SRV50"), RedeemUI::SERVER_FAILED) << "a log-in answered wrongly";
    EXPECT_EQ(p->gold, 0);
    // stop() ends the listening call the thread sits in; joining first would wait forever. Both
    // must come before the handler's captured locals go out of scope.
    odd.stop();
    serving.join();
}

TEST_F(Redeem, OpeningDeliversWhatAnEarlierGiftLeftPendingAndTypingLocksTheKeys) {
    // Written before the screen opens, since opening is what delivers it.
    p->_write_tapgift_pending(eng::Array{eng::Dict{{"kind", "gold"}, {"amount", 250}}});
    open();
    EXPECT_EQ(p->gold, 250);
    EXPECT_NE(screen->hint_text().find("已补发"), std::string::npos);
    EXPECT_EQ(screen->hint_color(), RedeemUI::SUCCESS);
    // Closes the screen so that the next open() is a real second opening. A pending gift that was
    // not cleared would bring the gold to 500.
    p->toggle_redeem();
    open();
    EXPECT_EQ(p->gold, 250) << "once";
    EXPECT_EQ(screen->hint_text(), "");

    EXPECT_FALSE(p->text_input_active());
    ASSERT_TRUE(ui->click(screen->code_field()));
    EXPECT_TRUE(p->text_input_active());
    screen->code_field()->release_focus();
    EXPECT_FALSE(p->text_input_active());
    ASSERT_TRUE(ui->click(screen->code_field()));
    p->toggle_redeem();
    EXPECT_FALSE(p->text_input_active()) << "closing while typing gives the keys back";
    open();
    // Enter in the field submits.
    ASSERT_TRUE(ui->type_into(screen->code_field(), "SRV50"));
    ui->key(SDLK_RETURN);
    settle();
    EXPECT_EQ(screen->hint_text(), "兑换成功，请到领取箱领取");
    EXPECT_EQ(screen->mails().size(), 1);
}

}  // namespace
