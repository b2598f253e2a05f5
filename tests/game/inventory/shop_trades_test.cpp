// Gold and shop trades: the purse, purchases under the lifetime and weekly limits (the
// week turning on Thursday 00:00 UTC), the buy-ten batch, sales with their clamps and
// locks, the buyback, and counts that saturate instead of wrapping.

#include <gtest/gtest.h>

#include <limits>

#include "game/items/shop_system.h"
#include "game/quests/quest_system.h"
#include "support/inventory_fixture.h"

namespace {

using game::Player;
// The largest int64_t. Tests place the purse or a stack near it to show that sums stop there.
constexpr int64_t MAX_WHOLE = std::numeric_limits<int64_t>::max();

// Each test starts with a new body and a quest table that holds just the hunter's unlock quest.
// Slot numbers, prices and limits in the tests come from the shop data.
class ShopTrades : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        // The quest data is replaced before the body is spawned, so the body never runs against
        // the usual table.
        use_data_with({{"data/quests.json", R"({"quests": {"hunter_mushnub_boss": {"name": "蘑菇王",
            "giver": "hunter", "objective": {"kind": "kill", "target": "mushnub_boss"}}}})"}});
        p = spawn();
    }
    /// The hunter's shop opens once his unlock quest is handed in.
    static void open_hunters_shop() {
        // Writes quest progress as if loaded from a save, with no need to play the quest. This is
        // state of the quest system, not of the body, so it holds for whichever body trades.
        game::quest_system::from_save(eng::Dict{{"hunter_mushnub_boss", eng::Dict{{"state", 3}}}});
    }
    // Asks the shop system for the unit price of the item in a slot, so expected sums follow the
    // item's stats. Call it before the sale, because the slot is null once its stack is gone.
    int64_t recycle_of(int64_t slot, const char* giver) const {
        return game::shop_system::recycle_price(eng::dict_of(p->inventory[slot].as_dict(), "stats"), giver);
    }
};

TEST_F(ShopTrades, ThePurseNeverGoesBelowZeroOrPastItsLargestNumber) {
    EXPECT_EQ(p->gold, 0);
    p->add_gold(100);
    EXPECT_EQ(p->gold, 100);
    // A refused payment takes nothing, not even the part the purse could cover.
    EXPECT_FALSE(p->spend_gold(999));
    EXPECT_EQ(p->gold, 100);
    // Adding zero or a negative amount is ignored, so add_gold(-5) cannot be used to take gold.
    p->add_gold(0);
    p->add_gold(-5);
    EXPECT_EQ(p->gold, 100);
    // Paying zero or less counts as paid and changes nothing: spend_gold(-3) must not add 3.
    EXPECT_TRUE(p->spend_gold(0));
    EXPECT_TRUE(p->spend_gold(-3));
    EXPECT_EQ(p->gold, 100);
    // The purse holds 100, so the plain sum would exceed int64_t by 100. It must stop at the
    // maximum.
    p->add_gold(MAX_WHOLE);
    EXPECT_EQ(p->gold, MAX_WHOLE);
}

TEST_F(ShopTrades, APurchaseTakesItsPriceAndGivesItsCountAtItemLevelOne) {
    // A closed shop and an unknown giver are both refused before any gold matters.
    EXPECT_FALSE(p->buy_shop_item("hunter", 0));  // his shop is not open yet
    EXPECT_FALSE(p->buy_shop_item("nobody", 0));
    open_hunters_shop();
    // The shop is open now, so this refusal is about money: the good costs 50 and the purse holds
    // 0, which gives the 50 in the message.
    EXPECT_FALSE(p->buy_shop_item("hunter", 0));
    EXPECT_EQ(toast(), "金币不够，还差 50");
    EXPECT_EQ(p->gold, 0);

    p->add_gold(5000);
    ASSERT_TRUE(p->buy_shop_item("hunter", 0));
    EXPECT_EQ(p->gold, 4950);
    EXPECT_EQ(type_at(0), "potion");
    EXPECT_EQ(toast(), "买下 红药水 ×1（-50 金币）");
    EXPECT_EQ(lines("item").back(), "商店购买：红药水 ×1（-50 金币）");
    // One purchase of this good gives 10 arrows for 20 gold: 4950 - 20 = 4930, the balance checked
    // below.
    ASSERT_TRUE(p->buy_shop_item("hunter", 2));
    EXPECT_EQ(p->_count_arrows(), 10);
    // One index past the goods and one below zero: both ends of the range are refused without a
    // charge.
    EXPECT_FALSE(p->buy_shop_item("hunter", 99));
    EXPECT_FALSE(p->buy_shop_item("hunter", -1));
    EXPECT_EQ(p->gold, 4930);

    // A hero of level 20 still gets a level-1 sword, and its sale returns less than it cost.
    p->level = 20;
    // With the backpack empty, the sword is certain to land in slot 0, which the next lines read
    // and sell.
    empty_backpack();
    ASSERT_TRUE(p->buy_shop_item("blacksmith", 0));
    EXPECT_EQ(game::item_db::get_stats_level(eng::dict_of(p->inventory[0].as_dict(), "stats")), 1);
    // Taken after the purchase, so the two bounds below measure the sale alone: more than 0 and
    // less than 140 gold.
    const int64_t before = p->gold;
    ASSERT_TRUE(p->sell_shop_item(0, "blacksmith"));
    EXPECT_GT(p->gold, before);
    EXPECT_LT(p->gold, before + 140);
}

TEST_F(ShopTrades, TheLifetimeLimitHoldsAcrossSavesAndSoldOutTakesNoGold) {
    open_hunters_shop();
    p->add_gold(100000);
    // Ten eggs at 5000 each bring 100000 down to 50000 and reach the limit of 10 exactly. The
    // eleventh purchase must leave gold, count and stack as they are.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(p->buy_shop_item("hunter", 3)) << i;
    EXPECT_EQ(p->shop_bought_count("hunter", 3), 10);
    EXPECT_EQ(p->gold, 50000);
    EXPECT_FALSE(p->buy_shop_item("hunter", 3));
    EXPECT_EQ(toast(), "宠物蛋 已售罄（限购 10 份）");
    EXPECT_EQ(p->gold, 50000);
    EXPECT_EQ(p->shop_bought_count("hunter", 3), 10);
    EXPECT_EQ(count_at(0), 10);

    // Restored counts keep the pet keeper's two scrolls bought.
    p->add_shop_bought("pet_keeper", 0, 2);
    // The state goes through collect_save_state() into a second body, and p is pointed at it so
    // that the remaining checks read the restored counts.
    Player* next = spawn();
    next->apply_saved_state(eng::Dict{{"player", p->collect_save_state()}});
    p = next;
    EXPECT_EQ(p->shop_bought_count("pet_keeper", 0), 2);
    EXPECT_FALSE(p->buy_shop_item("pet_keeper", 0));
    // Clearing the counts shows that they alone caused the refusal: two more purchases pass, then
    // the limit of 2 holds again.
    p->shop_bought.clear();
    EXPECT_TRUE(p->buy_shop_item("pet_keeper", 0));
    EXPECT_TRUE(p->buy_shop_item("pet_keeper", 0));
    EXPECT_FALSE(p->buy_shop_item("pet_keeper", 0));
}

TEST_F(ShopTrades, AFullBackpackRefusesAllButAnOpenStackOfTheGood) {
    open_hunters_shop();
    p->add_gold(100000);
    fill_backpack("sword");
    // Besides the gold, the bought count must stay at 0, or a refused purchase would use up part
    // of a limit.
    EXPECT_FALSE(p->buy_shop_item("hunter", 0));
    EXPECT_EQ(toast(), "背包满了，放不下");
    EXPECT_EQ(p->gold, 100000);
    EXPECT_EQ(p->shop_bought_count("hunter", 0), 0);

    // Slot 5 now holds a single arrow instead of a sword, the one stack that can still grow.
    // Eleven purchases of 1000 arrows make 1 + 11 * 1000 = 11001, for 11 * 2000 = 22000 gold.
    put(5, "arrows", 1);
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(p->buy_shop_item("hunter", 4)) << i;
    EXPECT_EQ(count_at(5), 11001);
    EXPECT_EQ(p->gold, 100000 - 11 * 2000);
}

TEST_F(ShopTrades, SilentBatchPurchasesLeaveTheNoticeAndTheLineToTheirCaller) {
    open_hunters_shop();
    p->add_gold(1000);
    int notices = 0;
    p->inventory_changed.connect([&] { ++notices; });
    // The first flag silences the message line, the second holds back the inventory notice. With
    // only the first set, no line is written but the notice still arrives.
    ASSERT_TRUE(p->buy_shop_item("hunter", 0, true, false));
    EXPECT_EQ(lines("item").size(), 0u);
    EXPECT_EQ(notices, 1);

    // The buy-ten button: ten silent batch purchases, then one notice of its own.
    notices = 0;
    // With both flags set, neither a line nor a notice may come out of the ten purchases, yet
    // goods and gold move as usual: 10 * 10 = 100 arrows for 10 * 20 = 200 gold.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(p->buy_shop_item("hunter", 2, true, true));
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(p->_count_arrows(), 100);
    EXPECT_EQ(lines("item").size(), 0u);
    EXPECT_EQ(p->gold, 1000 - 50 - 200);
}

// One reload of a saved weekly count: the clock time at which it is loaded, and whether the count
// should survive.
struct WeekCase {
    const char* what;
    double unix;
    bool counts_kept;
};

TEST_F(ShopTrades, TheWeekTurnsOnThursdayMidnightUtcAndClearsTheWeeklyCounts) {
    // The old body is freed, and the step carries out the queued deletion, before the shop data is
    // replaced beneath it.
    p->queue_free();
    step();
    write_data("data/shop.json", R"({"shops": {"grocer": {"goods": [
        {"type": "potion", "price": 10, "buy_limit_weekly": 2}]}}})");
    // Both calls are needed: the loader must forget the cached file and the shop system its parsed
    // goods, or the new table would not take effect.
    game::DataLoader::clear_cache_for_tests();
    game::shop_system::reset();
    // Every multiple of 604 800 s is a Thursday, 00:00 UTC.
    const double thursday = 2811.0 * 604800.0;
    // The last second of the old week. Both purchases fall into it and use up the limit of 2.
    eng::clock::set_fake_unix_time(thursday - 1.0);
    p = spawn();
    p->add_gold(1000);
    ASSERT_TRUE(p->buy_shop_item("grocer", 0));
    ASSERT_TRUE(p->buy_shop_item("grocer", 0));
    EXPECT_FALSE(p->buy_shop_item("grocer", 0));
    EXPECT_EQ(toast(), "红药水 本周已售罄（每周限购 2 份）");
    EXPECT_EQ(p->shop_bought_weekly_count("grocer", 0), 2);

    // Only the clock moves, by one second. The weekly count must read 0 at once, with no reload
    // and no step in between.
    eng::clock::set_fake_unix_time(thursday);
    EXPECT_EQ(p->shop_bought_weekly_count("grocer", 0), 0);
    EXPECT_TRUE(p->buy_shop_item("grocer", 0));
    EXPECT_EQ(p->shop_bought_weekly_count("grocer", 0), 1);
    // The lifetime count ignores the turn of the week: 2 purchases before it and 1 after make 3.
    EXPECT_EQ(p->shop_bought_count("grocer", 0), 3);

    // A weekly record comes back only within its own week, earlier or later ones empty.
    const eng::Dict record = p->collect_save_state();
    // The record was taken at the very start of a week. Six days later is still inside it, seven
    // days later is the first second of the next, and one second earlier belongs to the week
    // before.
    const std::vector<WeekCase> cases = {
        {"the same week", thursday + 6.0 * 86400.0, true},
        {"the next week", thursday + 7.0 * 86400.0, false},
        {"an earlier week", thursday - 1.0, false},
    };
    for (const WeekCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock is set before the body is spawned and loaded, so the record is judged against
        // the time of the case.
        eng::clock::set_fake_unix_time(c.unix);
        Player* next = spawn();
        next->apply_saved_state(eng::Dict{{"player", record}});
        EXPECT_EQ(next->shop_bought_weekly_count("grocer", 0), c.counts_kept ? 1 : 0);
        EXPECT_EQ(next->shop_bought_count("grocer", 0), 3);
    }
}

TEST_F(ShopTrades, ASaleClampsItsCountPaysPerItemAndRefusesLocksAndWhatNoShopTakes) {
    // Four stacks, each for a different rule: a single sword, a part sale, count clamping, and a
    // good the shop refuses.
    put(0, "sword", 1, game::item_db::gen_item_stats("sword", 5, 5));
    put(1, "potion", 3);
    put(2, "arrows", 10);
    put(3, "wall_stone", 2);
    // The prices are read up front because the sales below empty some of these slots.
    const int64_t sword = recycle_of(0, "blacksmith");
    const int64_t potion = recycle_of(1, "blacksmith");
    const int64_t arrow = recycle_of(2, "blacksmith");
    // If the sword were worth 0, the gold checks after its sale would pass even without any
    // payment.
    ASSERT_GT(sword, 0);

    ASSERT_TRUE(p->sell_shop_item(0, "blacksmith"));
    EXPECT_EQ(p->gold, sword);
    EXPECT_TRUE(p->inventory[0].is_null());
    EXPECT_EQ(toast(), "卖出 铁剑 ×1（+" + std::to_string(sword) + " 金币）");
    EXPECT_EQ(lines("item").back(), "商店回收：铁剑 ×1（+" + std::to_string(sword) + " 金币）");
    // Refused in turn: a slot just emptied, a slot number outside the backpack, and a shop that is
    // closed.
    EXPECT_FALSE(p->sell_shop_item(0, "blacksmith"));
    EXPECT_FALSE(p->sell_shop_item(999, "blacksmith"));
    EXPECT_FALSE(p->sell_shop_item(1, "hunter"));  // his shop is not open

    ASSERT_TRUE(p->sell_shop_item(1, "blacksmith", 2));
    EXPECT_EQ(count_at(1), 1);
    // A count of 0 is raised to 1, leaving 9 of the 10 arrows. The next request for 50 is cut to
    // those 9, so 10 arrows are paid in total and none beyond the stack.
    ASSERT_TRUE(p->sell_shop_item(2, "blacksmith", 0));  // at least one
    EXPECT_EQ(count_at(2), 9);
    ASSERT_TRUE(p->sell_shop_item(2, "blacksmith", 50));  // at most the stack
    EXPECT_TRUE(p->inventory[2].is_null());
    EXPECT_EQ(p->gold, sword + 2 * potion + 10 * arrow);

    EXPECT_FALSE(p->sell_shop_item(3, "blacksmith"));
    EXPECT_EQ(toast(), "这个东西俺不收");
    EXPECT_EQ(count_at(3), 2);

    put(4, "sword");
    ASSERT_TRUE(p->set_item_locked(4, true));
    // Kept so the refusal can be shown to pay nothing. The sword must also still be in its slot.
    const int64_t gold = p->gold;
    EXPECT_FALSE(p->sell_shop_item(4, "blacksmith"));
    EXPECT_EQ(toast(), "这件东西锁着，解锁后才能卖");
    EXPECT_EQ(p->gold, gold);
    EXPECT_EQ(type_at(4), "sword");
    ASSERT_TRUE(p->set_item_locked(4, false));
    // The same item sells once unlocked, so the lock was the sole reason for the refusal.
    EXPECT_TRUE(p->sell_shop_item(4, "blacksmith"));
}

TEST_F(ShopTrades, AHugeStackSellsForTheLargestSumInsteadOfAWrappedOne) {
    // The purse is only 10 short of the maximum, so the payment for this stack goes far past it.
    // The requested count is the largest number too and must first be cut to the stack's size.
    put(0, "arrows", MAX_WHOLE / 2);
    p->gold = MAX_WHOLE - 10;
    ASSERT_TRUE(p->sell_shop_item(0, "blacksmith", MAX_WHOLE));
    EXPECT_EQ(p->gold, MAX_WHOLE);
    EXPECT_TRUE(p->inventory[0].is_null());
}

TEST_F(ShopTrades, BuyingBackASaleAtItsUnitPriceLeavesTheBalanceWhereItWas) {
    put(0, "sword", 1, game::item_db::gen_item_stats("sword", 5, 5));
    p->add_gold(300);
    // A deep copy made before the sale, since the slot's own record goes away with the item. The
    // buyback rebuilds the sword from this copy, and its level 5 must come back with it.
    const eng::Dict stats = eng::dict_of(p->inventory[0].as_dict(), "stats").duplicate(true);
    const int64_t unit = game::shop_system::recycle_price(stats, "blacksmith");
    ASSERT_TRUE(p->sell_shop_item(0, "blacksmith"));
    // The caller names the unit price. With the price just paid out, the balance runs 300 + unit -
    // unit = 300.
    ASSERT_TRUE(p->buyback_sold_item("sword", stats, 1, unit));
    EXPECT_EQ(p->gold, 300);
    EXPECT_EQ(type_at(0), "sword");
    EXPECT_EQ(eng::whole(eng::dict_of(p->inventory[0].as_dict(), "stats"), "level"), 5);
    EXPECT_EQ(toast(), "买回 铁剑 ×1（-" + std::to_string(unit) + " 金币）");

    // At a price of 100000 the purse of 300 is 99700 short, and the message must name that gap,
    // not the full price.
    EXPECT_FALSE(p->buyback_sold_item("sword", stats, 1, 100000));
    EXPECT_EQ(toast(), "金币不够买回，还差 " + std::to_string(100000 - 300));
    // An empty type and a count of zero are refused even though the purse could pay.
    EXPECT_FALSE(p->buyback_sold_item("", stats, 1, 5));
    EXPECT_FALSE(p->buyback_sold_item("sword", stats, 0, 5));
    // The price of 5 is affordable, so this refusal comes from the lack of space and must take no
    // gold.
    fill_backpack("hat");
    EXPECT_FALSE(p->buyback_sold_item("sword", stats, 1, 5));
    EXPECT_EQ(toast(), "背包放不下，先把东西清一清");
    EXPECT_EQ(p->gold, 300);
}

}  // namespace
