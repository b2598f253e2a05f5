// The shop screen on the real body and HUD: the goods rows with their limits, buy-ten, the
// recycle list and its filter, the two cards, the sold list with its buy-back, and every way
// a visit ends or survives.

#include <gtest/gtest.h>

#include "engine/ui/scroll_container.h"

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/test_driver.h"
#include "game/base/save_sections.h"
#include "game/item_screens/modal_dialog.h"
#include "game/item_screens/shop_ui.h"
#include "game/items/item_db.h"
#include "game/items/shop_system.h"
#include "game/player/player.h"
#include "support/inventory_fixture.h"
#include "support/reset_run.h"

namespace {

using game::ShopUI;
using eng::ui::Button;
using eng::ui::Label;

// Tests address goods by their position in "goods", counted from 0, so reordering the rows changes
// what they check. In "tester", 0 and 1 are plain goods, 2 sells a thousand at once, 3 has a total
// limit, 4 both limits and 5 a weekly one. "other" serves to change merchants, and "bare" to show
// an empty goods list.
constexpr const char* TEST_SHOPS = R"({"shops": {
  "tester": {"title": "试验铺", "recycle_rate": 0.5, "goods": [
    {"type": "potion", "price": 50},
    {"type": "arrows", "price": 20, "count": 10},
    {"type": "arrows", "price": 2000, "count": 1000},
    {"type": "potion_blue", "price": 40, "buy_limit": 10},
    {"type": "sword", "price": 140, "buy_limit": 20, "buy_limit_weekly": 5},
    {"type": "potion", "price": 10, "buy_limit_weekly": 3}]},
  "other": {"title": "别家", "recycle_rate": 0.5, "goods": [{"type": "potion", "price": 50}]},
  "bare": {"title": "空铺", "goods": []}
}})";

// Tests fill bag slots by index, call open, and then drive the screen through its methods or the
// pointer. Whatever they write straight into the player, such as gold or purchase counters,
// appears on the screen after a refresh or the next opening. Expected recycle prices come from
// shop_system instead of being written out.
class ShopScreen : public testing_support::InventoryTest {
protected:
    // The shop data is replaced before shop_system is reset and the hero is spawned. The slots are
    // then emptied but kept in number, so counts start from 0 and tests can fill a slot by its
    // index.
    void SetUp() override {
        InventoryTest::SetUp();
        use_data_with({{"data/shop.json", TEST_SHOPS}});
        game::shop_system::reset();
        ui = std::make_unique<eng::ui::UiDriver>(tree);
        p = spawn();
        step();
        for (int64_t i = 0; i < p->inventory.size(); ++i) p->inventory[i] = eng::Var();
    }
    // The driver was built on the tree, so it goes before the base class takes the scene down.
    void TearDown() override {
        ui.reset();
        InventoryTest::TearDown();
    }
    std::unique_ptr<eng::ui::UiDriver> ui;
    // Looked up through p at each call, so after a test spawns another hero it yields that hero's
    // screen. A screen of another type would give null.
    ShopUI* shop() const { return dynamic_cast<ShopUI*>(p->_screen(&game::Player::_shop_ui)); }
    // Returns what show_shop answered, so a test can assert it, and runs a step so that the screen
    // is built and laid out before it is inspected.
    bool open(const std::string& giver = "tester") {
        const bool ok = p->show_shop(nullptr, giver);
        step();
        return ok;
    }
    eng::Node* row(eng::ui::Control* list, const std::string& name) const { return list->find_child(name, false); }
    // A missing or differently typed child gives null, but the row itself has to exist, because
    // its result is used at once.
    Button* good_button(int i, const char* which) const {
        return dynamic_cast<Button*>(row(shop()->goods_list(), "Good" + std::to_string(i))->find_child(which, false));
    }
    std::string good_name(int i) const {
        return dynamic_cast<Label*>(row(shop()->goods_list(), "Good" + std::to_string(i))->find_child("Name", false))->get_text();
    }
    // Absence comes back as a readable text instead of a crash. Tests rely on it: "<no row>" is
    // the expected answer for locked and unpriced items. The number is the bag slot, not the
    // position in the list.
    std::string recycle_text(int64_t slot, const char* which = "Name") const {
        eng::Node* r = row(shop()->recycle_list(), "Recycle" + std::to_string(slot));
        if (!r) return "<no row>";
        auto* l = dynamic_cast<Label*>(r->find_child(which, false));
        return l ? l->get_text() : "<no " + std::string(which) + ">";
    }
    // Counts pieces, not slots: a stack of 30 arrows adds 30, and a record without a count adds 1.
    int64_t count_type(const std::string& type) const {
        int64_t n = 0;
        for (const eng::Var& v : p->inventory)
            if (v.is_dict() && eng::text(v.as_dict(), "type") == type) n += eng::whole(v.as_dict(), "count", 1);
        return n;
    }
    // The price of a single piece at the "tester" rate; multiply by the count for a stack.
    int64_t unit_of(const eng::Dict& stats) const { return game::shop_system::recycle_price(stats, "tester"); }
    eng::Dict sword(int64_t level, double attack = 10.0) const {
        return eng::Dict{{"type", "sword"}, {"level", level}, {"attack", attack}};
    }
};

TEST_F(ShopScreen, OpeningShowsGoldGoodsWithTheirLimitsAndTheRecycleListFiltersWhatTheShopTakes) {
    EXPECT_FALSE(p->show_shop(nullptr, "nobody"));
    p->add_gold(77);
    put(0, "sword", 1, sword(4));
    put(1, "potion", 2);
    put(2, "sword", 1, sword(3));
    p->set_item_locked(2, true);
    put(3, "wall_stone", 2);  // a build item: no shop pays for it
    ASSERT_TRUE(open());
    ASSERT_TRUE(shop()->is_visible());
    EXPECT_EQ(shop()->title_label()->get_text(), "试验铺");
    EXPECT_EQ(shop()->gold_label()->get_text(), "金币 77");

    struct LabelCase {
        int good;
        const char* name;
    };
    // The counters are written straight into the player, behind the screen's back, so the rows
    // show them after the refresh below.
    p->add_shop_bought("tester", 4, 2);
    p->add_shop_bought_weekly("tester", 4, 1);
    shop()->refresh();
    // The number after × is what one purchase gives. A total limit is named before a weekly one,
    // goods without limits get no bracket, and a limit is shown even while nothing has been
    // bought.
    for (const LabelCase& c : {LabelCase{0, "红药水 ×1"}, LabelCase{1, "箭矢 ×10"},
                               LabelCase{3, "蓝药水 ×1（限购 10，已购 0）"},
                               LabelCase{4, "铁剑 ×1（限购 20，已购 2；每周限购 5，本周已购 1）"},
                               LabelCase{5, "红药水 ×1（每周限购 3，本周已购 0）"}})
        EXPECT_EQ(good_name(c.good), c.name) << c.good;
    for (int i = 0; i < 6; ++i) EXPECT_NE(good_button(i, "Icon"), nullptr) << i;

    EXPECT_EQ(recycle_text(0), "铁剑 Lv.4");
    EXPECT_EQ(recycle_text(0, "Price"), std::to_string(unit_of(sword(4))) + " 金币/件");
    EXPECT_EQ(recycle_text(1), "红药水 ×2");
    // Selling a single piece is offered for the stack of two but not for the lone sword, where it
    // would be the same as selling the lot.
    EXPECT_NE(row(shop()->recycle_list(), "Recycle1")->find_child("SellOne", false), nullptr);
    EXPECT_EQ(row(shop()->recycle_list(), "Recycle0")->find_child("SellOne", false), nullptr);
    EXPECT_EQ(recycle_text(2), "<no row>") << "locked";
    EXPECT_EQ(recycle_text(3), "<no row>") << "unpriced";

    // Opened straight over the first shop, without closing it, which is allowed as nothing has
    // been sold.
    ASSERT_TRUE(open("bare"));
    EXPECT_NE(shop()->goods_list()->find_child("Empty", false), nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(shop()->goods_list()->find_child("Empty", false))->get_text(), "（空）");
}

TEST_F(ShopScreen, EveryOpeningStartsAtTheTopOfTheGoods) {
    // One sword in each slot gives the recycle list as many rows as the bag has slots, which makes
    // the page long enough to scroll.
    for (int64_t i = 0; i < p->inventory.size(); ++i) put(i, "sword", 1, sword(1 + i % 5));
    ASSERT_TRUE(open());
    // The scroll container is reached by climbing three parents from the goods list. Wrapping the
    // list in another container breaks this path, and the assertion after it reports that.
    auto* scroll = dynamic_cast<eng::ui::ScrollContainer*>(shop()->goods_list()->parent()->parent()->parent());
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->get_v_scroll_max(), 200.0f) << "a long recycle list to scroll down";
    struct Case {
        const char* how;
        const char* giver;
    };
    for (const Case& c : {Case{"the same merchant again", "tester"}, Case{"another merchant", "other"}}) {
        // Moved to the very end before closing, so that a position of 0 after reopening can come
        // from nothing but the opening itself.
        scroll->set_v_scroll(scroll->get_v_scroll_max());
        ASSERT_GT(scroll->get_v_scroll(), 0.0f);
        ASSERT_TRUE(ui->click(shop()->close_button())) << c.how;
        step();
        ASSERT_FALSE(shop()->is_visible()) << c.how;
        ASSERT_TRUE(open(c.giver)) << c.how;
        EXPECT_EQ(scroll->get_v_scroll(), 0.0f) << c.how << ": opened in the middle of the recycle list";
    }
}

TEST_F(ShopScreen, TheCardsShowTypeStatsAndPriceLinesAndCloseOnEveryRefresh) {
    put(0, "sword", 1, sword(4, 12.0));
    put(1, "arrows", 30);
    ASSERT_TRUE(open());
    shop()->open_goods_card(0);
    ASSERT_TRUE(shop()->card()->is_open());
    EXPECT_EQ(shop()->card_name()->get_text(), "红药水 ×1");
    EXPECT_TRUE(shop()->card_type()->get_text().starts_with("类型: 消耗品    ")) << shop()->card_type()->get_text();
    EXPECT_NE(shop()->card_stats()->get_text().find("\n售价: 50 金币 / 份（1 件）"), std::string::npos);
    EXPECT_EQ(shop()->card_stats()->get_text().find("等级: "), std::string::npos) << "no level line for consumables";
    shop()->card()->close_button()->press();
    EXPECT_FALSE(shop()->card()->is_open());

    shop()->open_goods_card(4);
    const std::string sword_card = shop()->card_stats()->get_text();
    EXPECT_NE(sword_card.find("\n铺子里的货都是 Lv.1 白板"), std::string::npos) << sword_card;
    // The hero was given no gold in this test, so the card has to close even when the purchase is
    // refused.
    shop()->buy_once(0);  // a refresh closes it
    EXPECT_FALSE(shop()->card()->is_open());

    shop()->open_recycle_card(0);
    const std::string recycle = shop()->card_stats()->get_text();
    EXPECT_TRUE(recycle.starts_with("等级: Lv.4\n属性: [color=#a8dcff]攻击 +12[/color]")) << recycle;
    EXPECT_NE(recycle.find("回收价: " + std::to_string(unit_of(sword(4))) + " 金币 / 件"), std::string::npos);
    shop()->open_recycle_card(1);
    // The whole-stack line is unit price times pieces, here the price of one arrow times 30.
    const int64_t arrow = unit_of(eng::Dict{{"type", "arrows"}});
    EXPECT_NE(shop()->card_stats()->get_text().find(eng::format("共 30 支，全卖可得 %d 金币", arrow * 30)), std::string::npos);

    // Values in their forms: shares rounded to the nearest percent, tiny values left out.
    const eng::Dict stats{{"type", "sword"}, {"level", 2}, {"crit", 0.296}, {"speed", 0.26}, {"mana_regen", 1.5},
                          {"defense", 0.00001}, {"elem_amp_fire", 0.2}, {"sockets", 2}};
    // Needs no open shop. The share 0.296 becomes 30%, speed 0.26 becomes +0.3, and mana_regen
    // keeps two decimals. The order is fixed by stats_text, as mana_regen comes first although the
    // record lists it third. Defense of 0.00001 is dropped, and elem_amp_fire and sockets do not
    // appear in this text.
    EXPECT_EQ(ShopUI::stats_text("sword", stats),
              "等级: Lv.2\n属性: [color=#a8dcff]回魔/秒 +1.50[/color]  [color=#a8dcff]暴击 +30%[/color]  "
              "[color=#a8dcff]移速 +0.3[/color]");
}

// One batch of up to ten purchases. The rows share one bag and run in order, so each starts from
// what the earlier ones left.
struct BuyTenCase {
    const char* what;
    int good;
    int64_t gold;
    const char* type;
    // Pieces in the bag before and after the batch. The first is asserted, so a reordered table
    // fails there and not in a later check.
    int64_t before_type, after_type;
    // Gold for the purchases that went through, not for the ten asked for.
    int64_t spent;
};

TEST_F(ShopScreen, BuyTenBuysUpToTenTimesWithOneToastAndOneLogLine) {
    ASSERT_TRUE(open());
    // In the last row 150 gold pays for three potions at 50, and the fourth attempt is refused.
    // The ten potions from the first row are still there, so the count goes from 10 to 13.
    const std::vector<BuyTenCase> cases = {
        {"ten potions", 0, 10000, "potion", 0, 10, 500},
        {"ten sets of ten arrows", 1, 10000, "arrows", 0, 100, 200},
        {"gold for three only", 0, 150, "potion", 10, 13, 150},
    };
    for (const BuyTenCase& c : cases) {
        SCOPED_TRACE(c.what);
        p->gold = c.gold;
        // The length before the purchase is kept, so that exactly one more line proves the batch
        // is logged as a whole.
        const size_t logged = lines("item").size();
        ASSERT_EQ(count_type(c.type), c.before_type);
        shop()->buy_many(c.good, ShopUI::BUY_TEN);
        EXPECT_EQ(count_type(c.type), c.after_type);
        EXPECT_EQ(p->gold, c.gold - c.spent);
        ASSERT_EQ(lines("item").size(), logged + 1);
        // The log counts pieces, not purchases: ten sets of ten arrows are written as ×100.
        EXPECT_EQ(lines("item").back(), eng::format("商店购买：%s ×%d（-%d 金币）", game::item_db::get_equip_name(c.type),
                                                   c.after_type - c.before_type, c.spent));
    }
    EXPECT_EQ(toast(), "买下 红药水 ×3（-150 金币）") << "one toast for the batch, after the refusal that stopped it";

    // With nothing to spend nothing else happens.
    p->gold = 0;
    // A batch that buys nothing must not leave a line with a count of 0.
    const size_t logged = lines("item").size();
    shop()->buy_many(0, ShopUI::BUY_TEN);
    EXPECT_EQ(lines("item").size(), logged);

    // A thousand arrows a purchase: one, then ten more.
    for (int64_t i = 0; i < p->inventory.size(); ++i) p->inventory[i] = eng::Var();
    p->gold = 30000;
    shop()->buy_once(2);
    EXPECT_EQ(count_type("arrows"), 1000);
    shop()->buy_many(2, ShopUI::BUY_TEN);
    EXPECT_EQ(count_type("arrows"), 11000);
    // Eleven purchases at 2000 cost 22000 and leave 8000, while the arrows add up to 11 × 1000.
    EXPECT_EQ(p->gold, 30000 - 2000 - 20000);
}

TEST_F(ShopScreen, ALimitOfTenAllowsExactlyOneBuyTenAndFewerThanTenLeftDisablesIt) {
    p->gold = 100000;
    ASSERT_TRUE(open());
    EXPECT_FALSE(good_button(3, "Buy10")->is_disabled());
    shop()->buy_many(3, ShopUI::BUY_TEN);
    EXPECT_EQ(count_type("potion_blue"), 10);
    EXPECT_EQ(good_button(3, "Buy")->get_text(), "已售罄");
    EXPECT_TRUE(good_button(3, "Buy")->is_disabled());
    EXPECT_TRUE(good_button(3, "Buy10")->is_disabled());
    EXPECT_EQ(good_name(3), "蓝药水 ×1（限购 10，已购 10）");

    // One of ten bought: buying once is open, ten in a row is not; a weekly limit of 3 the same.
    p->shop_bought = eng::Dict{{"tester#3", 1}};
    shop()->refresh();
    EXPECT_TRUE(good_button(3, "Buy10")->is_disabled());
    EXPECT_FALSE(good_button(3, "Buy")->is_disabled());
    EXPECT_TRUE(good_button(5, "Buy10")->is_disabled());
    EXPECT_FALSE(good_button(0, "Buy10")->is_disabled()) << "gold never disables it";
}

TEST_F(ShopScreen, SalesJoinTheSoldListAndBuyBackAtTheirPriceUntilTheVisitEnds) {
    put(0, "sword", 1, sword(4));
    put(1, "potion", 3);
    const int64_t sword_unit = unit_of(sword(4));
    ASSERT_TRUE(open());
    EXPECT_FALSE(shop()->pending_bar()->is_visible());

    shop()->sell(0, 1);  // "全卖"
    EXPECT_EQ(p->gold, sword_unit);
    EXPECT_TRUE(p->inventory[0].is_null());
    shop()->sell(1, 1);
    shop()->sell(1, 1);  // two "卖 1" on one stack: one entry
    // A reference to the list itself, not a copy, so it shows the state at the moment it is read.
    const auto& sold = ShopUI::sold_entries();
    ASSERT_EQ(sold.size(), 2u);
    EXPECT_EQ(sold[0].count, 1);
    EXPECT_EQ(sold[0].unit, sword_unit);
    EXPECT_EQ(sold[1].type, "potion");
    EXPECT_EQ(sold[1].count, 2);
    EXPECT_TRUE(shop()->pending_bar()->is_visible());
    // The bar counts entries, not pieces: one sword and two potions are three pieces but two
    // entries.
    EXPECT_EQ(shop()->pending_label()->get_text(), "卖给俺的 2 件还没结算，随时能按原价买回");

    // Closing with sales open shows the list instead; its two finishing controls are red.
    shop()->close_button()->press();
    EXPECT_TRUE(p->_shop_open);
    ASSERT_TRUE(shop()->sold_dialog()->is_visible());
    EXPECT_FALSE(shop()->main_panel()->is_visible());
    // A style that is not a flat box yields null from the cast and counts as not red. The limits
    // on red and green leave room for shades.
    const auto red = [](Button* b) {
        auto style = std::dynamic_pointer_cast<eng::ui::StyleBoxFlat>(b->get_theme_stylebox("normal"));
        return style && style->bg_color.r > 0.5f && style->bg_color.g < 0.3f;
    };
    EXPECT_TRUE(red(shop()->sold_close()));
    EXPECT_TRUE(red(shop()->sold_finish()));
    // Rows are named after an entry's number, which starts at 1, and buy_back takes the same
    // number. It is not a position: after entry 1 has gone, the potions are still reached as 2.
    auto* sword_row = shop()->sold_list()->find_child("Sold1", false);
    ASSERT_NE(sword_row, nullptr);
    EXPECT_EQ(dynamic_cast<Label*>(sword_row->find_child("Gold", false))->get_text(), eng::format("%d 金币", sword_unit));

    // No gold: nothing changes; then exactly unit × count.
    p->gold = 0;
    shop()->buy_back(1);
    EXPECT_EQ(toast(), eng::format("金币不够买回，还差 %d", sword_unit));
    EXPECT_EQ(ShopUI::sold_entries().size(), 2u);
    EXPECT_EQ(count_type("sword"), 0);
    p->gold = 1000;
    shop()->buy_back(1);
    EXPECT_EQ(p->gold, 1000 - sword_unit);
    EXPECT_EQ(count_type("sword"), 1);
    EXPECT_EQ(shop()->pending_label()->get_text(), "卖给俺的 1 件还没结算，随时能按原价买回");
    // One call returns the whole entry: the two potions sold join the one left in the bag, making
    // three.
    shop()->buy_back(2);
    EXPECT_EQ(count_type("potion"), 3);
    EXPECT_FALSE(shop()->pending_bar()->is_visible());
    EXPECT_EQ(dynamic_cast<Label*>(shop()->sold_list()->find_child("Empty", false))->get_text(), "（都买回来了，这里空啦）");

    shop()->sold_finish()->press();
    EXPECT_FALSE(p->_shop_open);
    EXPECT_FALSE(shop()->sold_dialog()->is_visible());
    EXPECT_TRUE(ShopUI::sold_entries().empty());
    // Finishing the visit must not touch what was bought back before.
    EXPECT_EQ(count_type("sword"), 1);

    // Reopened after a finished visit: an empty list, and closing closes at once.
    ASSERT_TRUE(open());
    EXPECT_TRUE(shop()->main_panel()->is_visible());
    shop()->close_pressed();
    EXPECT_FALSE(p->_shop_open);
}

TEST_F(ShopScreen, TwoEqualSwordsMakeOneEntryAndComeBackAsTwoPiecesAnItemWithoutStatsAtItsPrice) {
    put(0, "sword", 1, sword(2));
    put(1, "sword", 1, sword(2));
    // Written directly as a bare record, to show that both pricing and the return trip work when
    // only type and count are known.
    p->inventory[2] = eng::Dict{{"type", "potion"}, {"count", 1}};  // a record without stats
    ASSERT_TRUE(open());
    shop()->sell(0, 1);
    shop()->sell(1, 1);
    shop()->sell(2, 1);
    ASSERT_EQ(ShopUI::sold_entries().size(), 2u);
    // Equal swords from different slots are merged into one entry with a count of 2, although in
    // the bag they do not stack. That is why buying back has to hand them out as two records with
    // a count of 1.
    EXPECT_EQ(ShopUI::sold_entries()[0].count, 2);
    // Position 1 in the list is entry number 2, the number used for buying it back below.
    const int64_t potion_unit = ShopUI::sold_entries()[1].unit;
    EXPECT_EQ(potion_unit, unit_of(eng::Dict{{"type", "potion"}}));
    p->gold = 10000;
    shop()->buy_back(1);
    EXPECT_TRUE(p->inventory[0].is_dict());
    EXPECT_TRUE(p->inventory[1].is_dict());
    EXPECT_EQ(eng::whole(p->inventory[0].as_dict(), "count"), 1);
    EXPECT_EQ(eng::whole(p->inventory[1].as_dict(), "count"), 1);
    const int64_t before = p->gold;
    shop()->buy_back(2);
    EXPECT_EQ(p->gold, before - potion_unit);
    EXPECT_EQ(count_type("potion"), 1);
}

TEST_F(ShopScreen, AVisitSurvivesBeingPushedAwayAndASceneChangeButNotAnotherGiverOrANewGame) {
    put(0, "sword", 1, sword(3));
    put(1, "sword", 1, sword(5));
    ASSERT_TRUE(open());
    shop()->sell(0, 1);

    // Another screen pushes the shop away: reopening shows the same list, still redeemable.
    p->set_inventory_open(true);
    EXPECT_FALSE(shop()->is_visible());
    ASSERT_TRUE(open());
    EXPECT_TRUE(shop()->pending_bar()->is_visible());
    shop()->open_sold_dialog();
    shop()->sold_back()->press();
    EXPECT_TRUE(shop()->main_panel()->is_visible());
    EXPECT_EQ(ShopUI::sold_entries().size(), 1u);

    // A new scene builds a new body and screen; the same giver's visit is still there.
    const int64_t gold = p->gold;
    const eng::Dict record = p->collect_save_state();
    // Everything tied to the old hero and screen is gone after this. The sold entries are reached
    // through the class and not through a screen object, which lets them outlast the change.
    open_world();
    p = spawn();
    step();
    p->apply_saved_state(eng::Dict{{"player", record}});
    ASSERT_TRUE(open());
    ASSERT_EQ(ShopUI::sold_entries().size(), 1u);
    EXPECT_TRUE(shop()->pending_bar()->is_visible());
    p->gold = gold;
    shop()->buy_back(1);
    // The level 5 sword came back with the saved record, the level 3 one through buying back.
    EXPECT_EQ(count_type("sword"), 2);

    // Another giver ends the visit with its toast.
    shop()->sell(0, 1);
    ASSERT_TRUE(open("other"));
    EXPECT_EQ(toast(), "交易结束：1 件东西被俺带走啦");
    EXPECT_TRUE(ShopUI::sold_entries().empty());
    EXPECT_FALSE(shop()->pending_bar()->is_visible());
    // Going back to the first merchant does not revive the list: the visit ended when the other
    // shop opened.
    ASSERT_TRUE(open("tester"));
    EXPECT_TRUE(ShopUI::sold_entries().empty());

    // A new game or the way back to the main menu drops it.
    shop()->sell(1, 1);
    ASSERT_FALSE(ShopUI::sold_entries().empty());
    // Unlike a scene change, resetting the save sections has to clear the entries and mark the
    // visit as settled, so that a new game cannot redeem goods of the old one.
    game::save_sections::reset_all(&tree);
    EXPECT_TRUE(ShopUI::sold_entries().empty());
    EXPECT_TRUE(ShopUI::visit_settled());
}

TEST_F(ShopScreen, PurchaseCountersShownByTheShopSurviveASaveAndContinue) {
    p->gold = 1000;
    ASSERT_TRUE(open());
    // One item with a total limit and one with a weekly limit, since the two counters are separate
    // and both have to travel through the saved record.
    shop()->buy_once(3);
    shop()->buy_once(5);
    const eng::Dict record = p->collect_save_state();
    open_world();
    p = spawn();
    step();
    p->apply_saved_state(eng::Dict{{"player", record}});
    ASSERT_TRUE(open());
    EXPECT_EQ(good_name(3), "蓝药水 ×1（限购 10，已购 1）");
    EXPECT_EQ(good_name(5), "红药水 ×1（每周限购 3，本周已购 1）");
}

TEST_F(ShopScreen, AWalkWithThePointerThroughCardSaleSoldListAndBuyBack) {
    put(0, "sword", 1, sword(4));
    p->gold = 1000;
    ASSERT_TRUE(open());
    ASSERT_TRUE(ui->click(good_button(0, "Icon")));
    ASSERT_TRUE(shop()->card()->is_open());
    // Press and release at the same point, followed by a step, make one full click outside the
    // card, which closes it.
    ui->mouse_button({20, 700}, 1, true);  // beside the card
    ui->mouse_button({20, 700}, 1, false);
    ui->step();
    EXPECT_FALSE(shop()->card()->is_open());

    // Looked up again right before the click instead of being kept from earlier, because a refresh
    // may rebuild the rows.
    auto* sell_all = dynamic_cast<Button*>(row(shop()->recycle_list(), "Recycle0")->find_child("SellAll", false));
    ASSERT_TRUE(ui->click(sell_all));
    ui->step();
    ASSERT_EQ(ShopUI::sold_entries().size(), 1u);
    ASSERT_TRUE(ui->click(shop()->close_button()));
    ui->step();
    ASSERT_TRUE(shop()->sold_dialog()->is_visible());
    ui->mouse_button({20, 700}, 1, true);  // beside the sold list: nothing happens
    ui->mouse_button({20, 700}, 1, false);
    ui->step();
    EXPECT_TRUE(shop()->sold_dialog()->is_visible());
    // Found by its caption. This is the button that buys the entry back, as the sword count right
    // after shows.
    ASSERT_TRUE(ui->click("不卖了"));
    ui->step();
    EXPECT_EQ(count_type("sword"), 1);
    ASSERT_TRUE(ui->click("结束交易"));
    ui->step();
    EXPECT_FALSE(p->_shop_open);
    EXPECT_FALSE(shop()->is_visible());
}

}  // namespace
