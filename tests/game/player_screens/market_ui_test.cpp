// The trading house against the local game server on 127.0.0.1 with a second account on
// the same server: handing over, pricing, listing, buying, cancelling, taking back and
// claiming, the closed page, the texts of items and mails, and kills between the steps
// after which every item is in exactly one place.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/test_driver.h"
#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/netcode/server_api.h"
#include "game/netcode/server_outbox.h"
#include "game/player_screens/market_ui.h"
#include "game/player_screens/server_mail.h"
#include "game/store_platform/time_capsule.h"
#include "support/await_reply.h"
#include "support/inventory_fixture.h"
#include "support/local_game_server.h"

namespace {

using game::MarketUI;

// The attack of 12.4 is deliberately not whole: the listing shows it rounded, as "攻12".
eng::Dict sword_stats(int64_t level) { return eng::Dict{{"type", "sword"}, {"level", level}, {"attack", 12.4}}; }

class Market : public testing_support::InventoryTest {
protected:
    std::unique_ptr<test_support::LocalGameServer> local = std::make_unique<test_support::LocalGameServer>();
    std::unique_ptr<eng::ui::UiDriver> ui;
    game::ServerAPI* api = nullptr;
    MarketUI* screen = nullptr;
    std::string id;
    std::string other;  // the second account's token

    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({});
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        // The tests address slots and pick rows by number, so the backpack has to start without
        // anything the spawn put there.
        empty_backpack();
        step(2);
        screen = dynamic_cast<MarketUI*>(p->_screen(&game::Player::_market_ui));
        ASSERT_NE(screen, nullptr) << "the HUD builds the market from its row";
        api = game::server_api(&tree);
        // The client is a node shared by the tree. One that already exists is reused, so that the
        // screen and the test talk through the same client.
        if (!api) api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
        api->base_url = local->serve();
        // The account name of this device. Server grants and the direct SQL on listings use it to
        // reach the player's own account, while `other` is a token used for calls.
        id = api->open_id();
        other = local->login("buyer-account");
    }
    void TearDown() override {
        // The hook and the held gifts do not belong to the fixture object, so they are cleared by
        // hand; a hook left behind would run in the next test with a dead `this`.
        game::transfer_steps::set_hook({});
        game::Player::_reset_held_gifts();
        ui.reset();
        local.reset();
        InventoryTest::TearDown();
    }
    /// Steps until no refresh or action is under way (a reply comes on a frame step).
    void settle() { test_support::await_quiet(tree, [this] { return screen->loading() || screen->busy(); }); }
    void open() {
        // Opening starts a refresh whose reply arrives on a later frame. Without settling, the
        // page and the listings would be read before the answer.
        ASSERT_TRUE(p->show_market(nullptr));
        settle();
    }
    void press(const std::string& text) {
        ASSERT_TRUE(ui->click(text)) << text << " is not on screen";
        settle();
    }
    /// The button of the row `row` (a node name such as "Pick0") that reads `text`.
    void press_in(const std::string& row, const std::string& text) {
        eng::Node* r = screen->body()->find_child(row, true);
        ASSERT_NE(r, nullptr) << row;
        eng::ui::Button* hit = nullptr;
        // Hidden buttons are passed over, and if several visible ones share the text the last in
        // tree order is taken.
        for_each_button(r, [&](eng::ui::Button* b) {
            if (b->get_text() == text && b->is_visible_in_tree()) hit = b;
        });
        ASSERT_NE(hit, nullptr) << text << " in " << row;
        // Looked up before the click, because the click may rebuild the page. It serves only the
        // failure message, which then names the control that lay over the button.
        eng::ui::Control* top = ui->gui().control_at(ui->centre_of(hit));
        ASSERT_TRUE(ui->click(hit)) << "at " << ui->centre_of(hit).x << "," << ui->centre_of(hit).y << " lies "
                                    << (top ? top->path() : std::string("nothing"));
        settle();
    }
    template <class F>
    static void for_each_button(eng::Node* n, F&& f) {
        // The node itself is visited before its children, so a row that is a button is found too.
        if (auto* b = dynamic_cast<eng::ui::Button*>(n)) f(b);
        for (eng::Node* c : n->children()) for_each_button(c, f);
    }
    void type_price(const std::string& text) {
        ASSERT_NE(screen->price_field(), nullptr);
        // Setting the text directly goes round the filter that typing and pasting pass through.
        // That is how a text such as "12abc" can reach the price check at all.
        screen->price_field()->set_text(text);
    }
    // Runs straight on the server's database, so it shows what the server holds, whatever the
    // screen believes.
    int64_t server_count(const std::string& sql) { return local->server->count(sql); }
    // Adds up the units, not the slots: stacks of 3 and 1 give 4.
    int64_t count_of(const std::string& type) const {
        int64_t n = 0;
        for (int64_t i = 0; i < p->inventory.size(); ++i)
            if (type_at(i) == type) n += count_at(i);
        return n;
    }
    /// The other account puts an item on sale; the listing's id.
    std::string other_lists(int64_t level, int64_t price, std::string seller = {}) {
        if (seller.empty()) seller = other;
        // The item is created in the seller's stash first, since a listing refers to an item by
        // its uid. If the server refuses the listing, the returned id is empty.
        const std::string uid = local->deposit(seller, "sword", int(level));
        const auto a = local->call("POST", "/v1/market/list", seller,
                                   nlohmann::json{{"item_uid", uid}, {"unit_price", price}, {"qty", 1}}.dump());
        return a.body.value("listing_id", std::string());
    }
    /// Hands the slot's item over and lands on the price page.
    void hand_over(int64_t pick_row) {
        // `pick_row` counts the rows of the pick page, not the backpack slots. With tradable items
        // in slots 2 and 4, the item in slot 4 is row 1.
        screen->_on_tab("mine");
        settle();
        press("+ 上架新物品");
        press_in("Pick" + std::to_string(pick_row), "上架");
    }
};

// ---- the closed page -----------------------------------------------------------------------------

TEST_F(Market, EveryRoadToTheClosedPageShowsTheReasonHidesTheTabsAndReconnects) {
    // Kept outside the table because one case stores the key while breaking the connection and
    // writes it back while mending it.
    std::string kept_key;
    const auto key_file = [] { return eng::paths::resolve(game::ServerAPI::ACCOUNT_KEY_PATH); };
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void()> mend;
        std::string hint = {};  ///< the hint under the closed page, when it says more than the page
    };
    const Case cases[] = {
        {"no client", [&] { api->queue_free(); step(); api = nullptr; },
         [&] {
             // The server is still running in this case, so the new client is pointed at its
             // present port instead of calling serve() again.
             api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
             api->base_url = "http://127.0.0.1:" + std::to_string(local->port);
         }},
        {"server down", [&] { local->stop(); },
         [&] { api->base_url = local->serve(); }},
        {"market shut by the server",
         [&] {
             local->stop();
             local->open(false);  // opening hours count again
             // 1'800'000'000 falls at 08:00 UTC. Taking off 8 hours gives midnight and adding 3
             // gives 03:00; the mending step adds 4 hours to the same base and lands on 12:00.
             local->clock = 1'800'000'000.0 - 8 * 3600 + 3 * 3600;  // 03:00
             api->base_url = local->serve();
         },
         [&] { local->clock = 1'800'000'000.0 + 4 * 3600; }},  // 12:00
        {"the server does not take this device's key",
         [&] {
             // Read before the file is removed, so that mending can restore the same key and with
             // it the same account.
             kept_key = eng::files::read_file(key_file()).value_or("");
             eng::files::remove(key_file());
             api->queue_free();  // a fresh run: no token held
             step();
             api = tree.add_shared_node(std::make_unique<game::ServerAPI>());
             api->base_url = "http://127.0.0.1:" + std::to_string(local->port);
         },
         [&] { ASSERT_TRUE(eng::files::write_atomic(key_file(), kept_key)); },
         game::ServerAPI::err_text("account_key_refused")},
    };
    // The cases run one after another on the same screen and server, so each mending step has to
    // leave a working connection for the next case.
    for (const Case& c : cases) {
        c.make();
        open();
        if (!c.hint.empty()) EXPECT_EQ(screen->hint_text(), c.hint) << c.what;
        EXPECT_EQ(screen->page(), "closed") << c.what;
        EXPECT_TRUE(ui->shows("交易行休业中")) << c.what;
        EXPECT_TRUE(ui->shows("重新连接")) << c.what;
        EXPECT_FALSE(screen->tab_row()->is_visible()) << c.what;
        EXPECT_TRUE(p->panel_open()) << c.what;
        c.mend();
        // The cause is mended while the page stays open, so the button alone has to bring the
        // market back, without a new opening.
        press("重新连接");
        EXPECT_EQ(screen->page(), "browse") << c.what;
        EXPECT_TRUE(screen->tab_row()->is_visible()) << c.what;
        EXPECT_TRUE(ui->shows("暂时没有人上架物品")) << c.what;
        p->toggle_market();
        EXPECT_FALSE(screen->is_visible());
    }
}

// ---- the whole road of a sale --------------------------------------------------------------------

TEST_F(Market, ASwordGoesFromOneBackpackThroughTheMarketIntoAnotherAndTheDiamondsBack) {
    put(0, "sword", 1, sword_stats(5));
    put(1, "arrows", 3, eng::Dict{{"type", "arrows"}});
    // Puts the sword into a save before the hand-over, so that its absence from the save
    // afterwards shows that the hand-over wrote a new one.
    p->save_now();
    open();
    hand_over(0);

    // Handed over: the save no longer holds the sword, the stash does, the journal is clear.
    ASSERT_EQ(screen->page(), "price") << screen->hint_text() << " busy " << screen->busy() << " loading " << screen->loading() << " journal " << game::server_outbox::entries().size() << " sword " << count_of("sword");
    EXPECT_EQ(count_of("sword"), 0);
    EXPECT_EQ(server_count("SELECT COUNT(*) FROM items WHERE place='stash'"), 1);
    EXPECT_TRUE(game::server_outbox::entries().empty());
    const eng::Array saved = eng::array_of(game::save_system::load_raw(), "inventory");
    // An emptied slot may be saved as a missing entry or as something other than a record; both
    // mean that the sword is gone.
    EXPECT_TRUE(saved.empty() || !saved[0].is_dict()) << "the unit left the backpack in a save";
    EXPECT_EQ(screen->price_field()->get_text(), "5") << "the field starts at the lower bound";
    // Digits typed into the price are no quick-slot keys; leaving the page gives them back.
    ASSERT_TRUE(ui->click(screen->price_field()));
    EXPECT_TRUE(p->text_input_active());
    EXPECT_TRUE(ui->shows("允许单价：5 ~ 500 钻石"));
    // Typed or pasted, the price keeps its digits alone.
    screen->price_field()->set_text("");
    // From "1a2b" the field keeps "12", and from the pasted "x0" it keeps "0", which makes "120".
    ui->type("1a2b");
    ui->gui().set_clipboard("x0");
    screen->price_field()->paste();
    EXPECT_EQ(screen->price_field()->get_text(), "120");

    // Prices outside the bounds, or not wholly digits, are refused here and sent nowhere.
    for (const char* typed : {"4", "501", "12abc", "1 2", "", "-7", "99999999999999999999", "５０"}) {
        // The bounds are 5 and 500, so 4 and 501 are the nearest refused values. The long number
        // does not fit 64 bits, and the last text consists of full-width digits, which do not
        // count as digits here.
        type_price(typed);
        press("确认上架");
        EXPECT_EQ(screen->hint_text(), "单价需在 5 ~ 500 之间") << typed;
        EXPECT_EQ(screen->page(), "price") << typed;
    }
    EXPECT_EQ(server_count("SELECT COUNT(*) FROM listings"), 0);
    // Spaces around the number are accepted, although "1 2" with a space inside was refused above.
    type_price(" 120 ");
    press("确认上架");
    EXPECT_EQ(screen->page(), "mine");
    EXPECT_FALSE(p->text_input_active());
    EXPECT_EQ(screen->hint_text(), "上架成功");
    EXPECT_EQ(count_of("arrows"), 3) << "listing takes nothing out of the backpack";
    ASSERT_EQ(screen->listings().size(), 1);
    EXPECT_TRUE(ui->shows("撤单"));

    // The own listing shows under "浏览" like any other; buying it is the server's to refuse.
    screen->_on_tab("browse");
    settle();
    EXPECT_TRUE(ui->shows("铁剑 Lv.5 ×1"));
    EXPECT_TRUE(ui->shows("攻12"));
    EXPECT_TRUE(ui->shows("120 钻"));
    // The account gets more than the price of 120, so the screen's own check for enough diamonds
    // lets the request through and the refusal really comes from the server.
    ASSERT_TRUE(local->server->grant(id, "diamond", 500));
    // The grant went past the client, so the screen learns of the new balance only through a
    // refresh.
    screen->refresh();
    settle();
    press_in("Listing0", "购买");
    EXPECT_EQ(screen->hint_text(), "不能购买自己上架的物品");
    EXPECT_EQ(screen->hint_color(), MarketUI::FAILURE);

    // The other account buys; the proceeds wait in the mailbox and the diamonds are mirrored.
    ASSERT_TRUE(local->server->grant("buyer-account", "diamond", 200));
    // Taken from the shown listings while the browse page still holds them, because the sale is
    // then made directly at the server, behind the screen's back.
    const std::string listing = eng::text(screen->listings()[0].as_dict(), "id");
    ASSERT_TRUE(local->call("POST", "/v1/market/buy", other, nlohmann::json{{"listing_id", listing}}.dump()).ok());
    screen->_on_tab("mine");
    settle();
    EXPECT_TRUE(ui->shows("已售出"));
    screen->_on_tab("mail");
    settle();
    EXPECT_TRUE(ui->shows("[出售所得] 钻石 ×120"));
    press("全部领取");
    EXPECT_EQ(screen->hint_text(), "已领取 120 钻石");
    // 500 granted plus 120 from the sale. The refused purchase must not have cost anything.
    EXPECT_EQ(p->diamond, 620);
    EXPECT_EQ(screen->server_diamond(), 620);
    EXPECT_TRUE(ui->shows("钻石 620"));
    EXPECT_TRUE(ui->shows("暂无待领物品"));
    EXPECT_FALSE(ui->shows("全部领取"));
}

TEST_F(Market, BuyingChecksOneUnitsPriceAndTheBoughtItemArrivesThroughTheMailbox) {
    // The login comes first, so that the grant goes to an account the server has already seen.
    ASSERT_TRUE(test_support::await_reply(tree, api->ensure_login()));
    ASSERT_TRUE(local->server->grant(id, "diamond", 120));
    // With 120 diamonds the first listing is 30 too dear, and the second costs exactly the
    // balance. The equal price has to be allowed and leaves 0.
    other_lists(2, 150);
    other_lists(3, 120);
    open();
    ASSERT_EQ(screen->listings().size(), 2);
    press_in("Listing0", "购买");
    EXPECT_EQ(screen->hint_text(), "钻石不足（需要 150）");
    // The hint alone could also follow a refused request; the untouched listings show that no sale
    // took place.
    EXPECT_EQ(server_count("SELECT COUNT(*) FROM listings WHERE state='SOLD'"), 0) << "nothing was sent";
    press_in("Listing1", "购买");
    EXPECT_EQ(screen->page(), "mail");
    EXPECT_EQ(screen->hint_text(), "购买成功，请在领取箱领取");
    EXPECT_EQ(p->diamond, 0) << "mirrored from the account";
    EXPECT_TRUE(ui->shows("[购买所得] 铁剑 Lv.3 ×1"));
    press_in("Mail0", "领取");
    EXPECT_EQ(count_of("sword"), 1);
    EXPECT_TRUE(ui->shows("暂无待领物品"));
}

TEST_F(Market, CancellingAndTakingBackBringTheItemHomeAndAFullBagLosesNothing) {
    put(0, "sword", 1, sword_stats(4));
    put(1, "sword", 1, sword_stats(6));
    open();
    hand_over(0);
    type_price("40");
    press("确认上架");
    press_in("Mine0", "撤单");
    EXPECT_EQ(screen->hint_text(), "已撤单，物品退到领取箱");
    EXPECT_TRUE(ui->shows("已撤单"));
    screen->_on_tab("mail");
    settle();
    EXPECT_TRUE(ui->shows("[撤单归还] 铁剑 Lv.4 ×1"));
    press_in("Mail0", "领取");
    EXPECT_EQ(count_of("sword"), 2);

    // Handed over and left unpriced, then taken back.
    hand_over(1);
    // Leaving the price page does not undo the hand-over: the item stays in the stash without a
    // listing until it is taken back.
    press("取消");
    EXPECT_EQ(screen->page(), "mine");
    ASSERT_EQ(screen->my_items().size(), 1);
    EXPECT_EQ(count_of("sword"), 1);
    // With each free slot filled, the screen has to refuse before it sends anything, which the
    // unchanged stash confirms.
    fill_backpack("potion");
    press_in("Stash0", "取回");
    EXPECT_EQ(screen->hint_text(), "背包已满，先清理出空格");
    EXPECT_EQ(server_count("SELECT COUNT(*) FROM items WHERE place='stash'"), 1) << "nothing was sent";

    // The bag fills while the take-back is on the wire: the item waits in the pending file
    // and arrives at the next opening once there is room.
    p->inventory[7] = eng::Var();
    game::transfer_steps::set_hook([this](std::string_view step) {
        if (step == "withdraw_sent") put(7, "potion");
    });
    press_in("Stash0", "取回");
    // Removed at once, or the later openings would put another potion into slot 7.
    game::transfer_steps::set_hook({});
    EXPECT_NE(screen->hint_text().find("背包已满，先清理出空格"), std::string::npos);
    EXPECT_EQ(server_count("SELECT COUNT(*) FROM items WHERE place='stash'"), 0);
    // At this moment the sword is in neither the stash nor the backpack, so the pending file is
    // what keeps it from being lost.
    EXPECT_EQ(count_of("sword"), 0);
    p->toggle_market();
    empty_backpack();
    open();
    EXPECT_EQ(count_of("sword"), 1) << "delivered from the pending file";
    // Opened a second time to show that the delivery also cleared the pending record; otherwise
    // the count would rise to 2.
    p->toggle_market();
    open();
    EXPECT_EQ(count_of("sword"), 1) << "and only once";
}

TEST_F(Market, AHandOverTheServerRefusesPutsTheUnitBackInItsSlot) {
    put(2, "arrows", 3, eng::Dict{{"type", "arrows"}});
    put(4, "relic_unknown_here", 1, eng::Dict{{"type", "relic_unknown_here"}, {"level", 1}});
    open();
    screen->_on_tab("mine");
    settle();
    press("+ 上架新物品");
    ASSERT_EQ(screen->pick_items().size(), 2) << "a type the catalogue lacks may be picked";
    // Row 1 is the item in slot 4, since the page lists the two filled slots in order. The server
    // does not know the type and refuses the deposit, so the unit must return to slot 4 and the
    // journal must be empty again.
    press_in("Pick1", "上架");
    EXPECT_EQ(screen->page(), "pick");
    EXPECT_EQ(screen->hint_text(), "未知物品");
    EXPECT_EQ(type_at(4), "relic_unknown_here");
    EXPECT_TRUE(game::server_outbox::entries().empty());
    // One unit of a stack goes; the rest stays where it was.
    press_in("Pick0", "上架");
    EXPECT_EQ(screen->page(), "price");
    // 3 arrows less the one unit handed over.
    EXPECT_EQ(count_at(2), 2);
}

TEST_F(Market, ThePickPageOffersWhatMayBeTradedAndCountsStacks) {
    put(0, "potion", 5);
    put(1, "pet_egg", 2);
    put(2, "pet_slot_scroll");
    put(3, "pet_storage_scroll");
    put(4, "pet_revive_potion");
    open();
    screen->_on_tab("mine");
    settle();
    press("+ 上架新物品");
    EXPECT_TRUE(ui->shows("背包里没有可交易的装备（消耗品与宠物道具不能上架）"));
    press("返回");
    put(5, "sword", 1, sword_stats(2));
    // The lock is set on the stored record after the item has been placed, as it is a property of
    // the slot's item and not one of its stats.
    p->inventory[5].as_dict().set("locked", true);
    put(6, "arrows", 3, eng::Dict{{"type", "arrows"}});
    // A second stack of the same type: it gets a row of its own instead of being added to the
    // first, and a single unit is shown without a count.
    put(7, "arrows", 1, eng::Dict{{"type", "arrows"}});
    press("+ 上架新物品");
    EXPECT_TRUE(ui->shows("铁剑 Lv.2")) << "a locked sword is offered";
    EXPECT_TRUE(ui->shows("箭矢 Lv.1 ×3"));
    EXPECT_TRUE(ui->shows("箭矢 Lv.1"));
}

// ---- texts ---------------------------------------------------------------------------------------

TEST(MarketTexts, BriefsListingStatsPricesAndMailLines) {
    struct Brief {
        eng::Dict stats;
        const char* shown;
    };
    // Values are rounded, so 12.4 gives 12 and -3.6 gives -4, and 0.153 becomes 15%. A value that
    // is practically zero, a number kept as text and the level are left out; if nothing remains, a
    // fixed text is shown.
    const Brief briefs[] = {
        {eng::Dict{{"attack", 12.4}, {"crit", 0.153}}, "攻12  暴击15%"},
        {eng::Dict{{"hp", 0.00001}, {"defense", -3.6}, {"magic_attack", "7"}}, "防-4"},
        {eng::Dict{{"magic_resist", 2}, {"level", 9}}, "魔抗2"},
        {eng::Dict(), "无附加属性"},
    };
    for (const Brief& b : briefs) EXPECT_EQ(MarketUI::_item_brief(b.stats), b.shown);

    EXPECT_EQ(MarketUI::listing_stats(eng::Dict{{"stats_json", "not json"}}).size(), 0);
    // A `stats_json` that is present decides alone: when it is broken or not an object the result
    // is empty, even with a usable `stats` beside it. Only without it is `stats` read.
    EXPECT_EQ(MarketUI::listing_stats(eng::Dict{{"stats_json", "[1,2]"}, {"stats", eng::Dict{{"hp", 3}}}}).size(), 0);
    EXPECT_EQ(MarketUI::listing_stats(eng::Dict{{"stats_json", 5}}).size(), 0);
    EXPECT_EQ(eng::whole(MarketUI::listing_stats(eng::Dict{{"stats_json", R"({"hp":3})"}}), "hp"), 3);
    EXPECT_EQ(eng::whole(MarketUI::listing_stats(eng::Dict{{"stats", eng::Dict{{"hp", 4}}}}), "hp"), 4);

    EXPECT_EQ(MarketUI::parse_price(" 42\t"), 42);
    // The full-width space U+3000 is trimmed like an ordinary one.
    EXPECT_EQ(MarketUI::parse_price("\u300042"), 42);
    // Only plain digits count, so signs, points, exponents and hex forms give no price. The last
    // entry has 19 digits but exceeds 9223372036854775807, the largest 64-bit value, and must be
    // refused instead of wrapping round.
    for (const char* bad : {"12abc", "4.5", "+4", "", "  ", "1e3", "0x10", "9999999999999999999"})
        EXPECT_FALSE(MarketUI::parse_price(bad).has_value()) << bad;

    struct MailCase {
        eng::Dict mail;
        const char* shown;
    };
    // The odd records fix the fallbacks: an unknown currency reads as gold, a missing amount as 0,
    // and an unknown reason is shown as it came. The level inside the stats wins over the outer
    // one, so 8 is shown and not 3.
    const MailCase mails[] = {
        {eng::Dict{{"kind", "CURRENCY"}, {"reason", "SALE_PROCEEDS"}, {"currency", "diamond"}, {"amount", 30}},
         "[出售所得] 钻石 ×30"},
        {eng::Dict{{"kind", "CURRENCY"}, {"reason", "GRANT"}, {"currency", "ruby"}}, "[补偿] 金币 ×0"},
        {eng::Dict{{"kind", "ITEM"}, {"reason", "WEIRD"}}, "[WEIRD] 物品"},
        {eng::Dict{{"kind", "ITEM"}, {"reason", "CDKEY"}, {"item", eng::Dict{{"type", "wall_stone"}, {"qty", 2}}}},
         "[兑换码] 石墙（建造背包）×2"},
        {eng::Dict{{"reason", "EXPIRE"}, {"item", eng::Dict{{"type", "sword"}, {"level", 3}}}}, "[流拍归还] 铁剑 Lv.3 ×1"},
        {eng::Dict{{"reason", "CANCEL"},
                   {"item", eng::Dict{{"type", "sword"}, {"level", 3}, {"qty", 2}, {"stats", eng::Dict{{"level", 8}}}}}},
         "[撤单归还] 铁剑 Lv.8 ×2"},
        {eng::Dict{{"item", "not a record"}}, "[] 物品"},
    };
    for (const MailCase& m : mails) EXPECT_EQ(game::server_mail::mail_desc(m.mail), m.shown);
}

TEST_F(Market, ListingsOfEveryShapeAreShownAndStatesReadAsTheirTexts) {
    open();
    // A hundred listings from the other account, rows of odd shapes among them.
    // (The server keeps ten on sale per seller.)
    std::vector<std::string> sellers;
    for (int k = 0; k < 10; ++k) sellers.push_back(local->login("seller-" + std::to_string(k)));
    // Seller i / 10 takes ten listings each, which stays within the limit. Levels run from 1 to 5
    // with prices from 10 to 50; i = 7, for instance, gives level 3 at 30.
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(other_lists(1 + i % 5, 10 * (1 + i % 5), sellers[size_t(i / 10)]).empty());
    screen->refresh();
    settle();
    EXPECT_EQ(screen->listings().size(), 100);
    EXPECT_TRUE(ui->shows("在售挂单（100）"));

    // My own listings in each state the server may report.
    put(0, "sword", 1, sword_stats(2));  // a level-1 sword never rolls an attack of 12.4
    hand_over(0);
    type_price("2");
    press("确认上架");
    // The state is written straight into the database through the counting helper, whose result is
    // not needed. A state without a text of its own has to appear under its raw name, on a button
    // that cannot be pressed.
    local->server->count("UPDATE listings SET state='PENDING' WHERE seller='" + id + "'");
    screen->refresh();
    settle();
    eng::ui::Button* state = nullptr;
    for_each_button(screen->body()->find_child("Mine0", true), [&](eng::ui::Button* b) {
        if (b->get_text() == "PENDING") state = b;
    });
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->is_disabled());
}

// ---- kills between the steps ---------------------------------------------------------------------

class MarketKilled : public Market, public testing::WithParamInterface<const char*> {
protected:
    /// Where the sword is now: backpack, stash, listing or mailbox, each counted.
    int64_t places() {
        // The sum has to be 1: 0 would mean a lost sword, 2 a doubled one. A sword that exists
        // only in the journal or the pending file is not counted, so recovery has to finish before
        // this is asked.
        return count_of("sword") + server_count("SELECT COUNT(*) FROM items WHERE type='sword' AND place IN "
                                                "('stash','listing','mail')");
    }
    game::Player* fresh_run() {
        // The save is read before the old body goes and a new one is spawned, so nothing those
        // steps might write can change what the killed run left behind.
        const eng::Dict saved = game::save_system::load_raw();
        p->queue_free();
        step();
        game::time_capsule::reset(false);
        open_world();
        p = spawn();
        // Cleared before the save is applied, so that a sword found afterwards can only have come
        // from the save or from recovery.
        empty_backpack();
        if (!saved.empty()) p->apply_saved_state(saved, false);
        step(2);
        // The old screen went with the old body, so the pointer has to be fetched again.
        screen = dynamic_cast<MarketUI*>(p->_screen(&game::Player::_market_ui));
        return p;
    }
};

TEST_P(MarketKilled, AfterARestartTheSwordIsInExactlyOnePlace) {
    put(0, "sword", 1, sword_stats(3));
    p->save_now();
    open();  // logs in before the fork
    const std::string stop_at = GetParam();
    const std::string marker = eng::paths::resolve("user://killed_at");
    const auto killed = [&] {
        // The marker is written first, as proof that the step was reached. _exit() then ends the
        // process without destructors, TearDown() or exit handlers, so nothing more is saved, just
        // as in a kill.
        eng::files::write_atomic(marker, stop_at);
        _exit(0);
    };
    // The child works on a copy of the memory, so the parent's player still holds the sword as
    // before. Only what the child wrote to disk or sent to the server carries over, which is why
    // fresh_run() loads the save again.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        game::transfer_steps::set_hook([&](std::string_view step) {
            if (step == stop_at) killed();
        });
        hand_over(0);
        type_price("30");
        press("确认上架");
        // This step is stopped here by hand, once the listing has been confirmed and the screen
        // has settled; the other names are matched inside the hook.
        if (stop_at == std::string("listed")) killed();
        screen->_on_tab("mine");
        settle();
        press_in("Mine0", "撤单");
        screen->_on_tab("mail");
        settle();
        press("全部领取");
        // Reached only when no stop matched. Both ways out return 0, so the missing marker is what
        // tells the parent that the step never came.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_TRUE(eng::files::exists(marker)) << "the run never reached " << stop_at;

    // The first run recovers from the kill. The second starts from what the first one saved and
    // shows that recovery does not deliver the sword again.
    for (int run = 0; run < 2; ++run) {
        fresh_run();
        p->recover_tapgift_pending();
        open();  // the market settles the journal before it shows the stash
        EXPECT_EQ(places(), 1) << "stopped at " << stop_at << ", run " << run;
        EXPECT_TRUE(game::server_outbox::entries().empty()) << stop_at;
        p->toggle_market();
    }
}

// Each name has to match a step reported to the hook, or "listed"; a misspelt one would fail on
// the missing marker.
INSTANTIATE_TEST_SUITE_P(EachStep, MarketKilled,
                         testing::Values("deposit_taken", "deposit_saved", "deposit_replied", "listed",
                                         "withdraw_sent", "pending_written", "delivered", "saved"));

}  // namespace
