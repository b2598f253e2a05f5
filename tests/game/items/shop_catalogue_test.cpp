// The shop catalogue: goods and their limits, recycle rates and prices, the unlock quest,
// bad files, and the shipped shops' promises (the hunter's goods, no buy-and-sell profit).

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "game/items/item_db.h"
#include "game/items/shop_system.h"
#include "game/quests/quest_system.h"
#include "support/game_data_fixture.h"

namespace shop = game::shop_system;
namespace db = game::item_db;
using eng::log::Capture;
using eng::log::Level;

namespace {

// Runs against the data files in the source tree, so a change to shipped prices or goods can fail
// these tests. The base SetUp runs first and the data root is set after it, which lets the shipped
// data win over a root the base may have set.
class ShippedShops : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::paths::set_data_root(GAME_SOURCE_ROOT);
    }
};

TEST_F(ShippedShops, TheHuntersStallSellsItsFiveGoods) {
    EXPECT_EQ(shop::title("hunter"), "老猎人的小摊");
    struct Good { const char* type; int64_t price, count, limit; };
    // A price of -1 means the price is not pinned here and need only be above zero. The other two
    // goods must match exactly.
    const Good want[] = {{"potion", -1, 1, 0}, {"potion_blue", -1, 1, 0}, {"arrows", -1, 10, 0},
                         {"pet_egg", 5000, 1, 10}, {"arrows", 2000, 1000, 0}};
    ASSERT_EQ(shop::goods("hunter").size(), 5);
    for (int64_t i = 0; i < 5; ++i) {
        EXPECT_EQ(shop::good_type("hunter", i), want[i].type) << i;
        if (want[i].price >= 0) {
            EXPECT_EQ(shop::good_price("hunter", i), want[i].price) << i;
        }
        EXPECT_GT(shop::good_price("hunter", i), 0) << i;
        EXPECT_EQ(shop::good_count("hunter", i), want[i].count) << i;
        EXPECT_EQ(shop::buy_limit("hunter", i), want[i].limit) << i;
        EXPECT_EQ(shop::good_level("hunter", i), 1);
    }
    // Good 2 is 10 arrows and good 4 is 1000, so the big bundle must cost a hundred times the
    // small one: at 2000 for 1000, ten arrows cost 20.
    EXPECT_EQ(shop::good_price("hunter", 2) * 100, shop::good_price("hunter", 4)) << "the same price per arrow";
    // Past the end or below zero, an index answers with neutral values and does not fail: an empty
    // good, price 0, count 1, empty type.
    EXPECT_TRUE(shop::good_at("hunter", 99).empty());
    EXPECT_EQ(shop::good_price("hunter", 99), 0);
    EXPECT_EQ(shop::good_count("hunter", 99), 1);
    EXPECT_EQ(shop::good_type("hunter", -1), "");
    EXPECT_DOUBLE_EQ(shop::recycle_rate("hunter"), 0.5);
    EXPECT_EQ(eng::text(shop::shop_entry("hunter"), "unlock_quest"), "hunter_mushnub_boss");

    EXPECT_TRUE(shop::unlocked("blacksmith")) << "no quest to hand in";
    EXPECT_EQ(shop::good_type("blacksmith", 0), "sword");
    EXPECT_FALSE(shop::has_shop("nobody"));
    EXPECT_FALSE(shop::unlocked("nobody"));

    struct Keeper { int64_t index, limit; };
    for (const Keeper& k : {Keeper{0, 2}, Keeper{1, 0}, Keeper{2, 0}, Keeper{3, 2}})
        EXPECT_EQ(shop::buy_limit("pet_keeper", k.index), k.limit) << k.index;
    EXPECT_EQ(shop::good_type("pet_keeper", 1), "potion");
    EXPECT_EQ(shop::good_type("pet_keeper", 2), "pet_revive_potion");
    EXPECT_EQ(shop::good_type("pet_keeper", 3), "pet_slot_scroll");
    EXPECT_TRUE(shop::has_shop("green_city_lord"));
}

TEST_F(ShippedShops, RecyclingPaysByTypeAndLevelOnly) {
    const eng::Dict sword5{{"type", "sword"}, {"level", 5}, {"attack", 40.0}};
    EXPECT_EQ(shop::recycle_price(sword5, "hunter"), db::equip_price(sword5) / 2);
    EXPECT_GT(shop::recycle_price(eng::Dict{{"type", "sword"}, {"level", 10}}, "hunter"), shop::recycle_price(sword5, "hunter"));
    // A deep copy with the same type and level. Enhancement, sockets, attack and lock differ and
    // must not move the price; otherwise forged gear would sell for more.
    eng::Dict forged = sword5.duplicate(true);
    forged.set("enh", 9);
    forged.set("sockets", 3);
    forged.set("attack", 400.0);
    forged.set("locked", true);
    EXPECT_EQ(shop::recycle_price(forged, "hunter"), shop::recycle_price(sword5, "hunter"));

    const eng::Dict arrows1{{"type", "arrows"}, {"level", 1}}, arrows10{{"type", "arrows"}, {"level", 10}};
    EXPECT_EQ(db::equip_price(arrows10), db::equip_price(arrows1));
    EXPECT_EQ(shop::recycle_price(arrows10, "hunter"), 1);

    const eng::Dict potion{{"type", "potion"}, {"heal", 60}};
    EXPECT_TRUE(shop::is_recyclable(potion));
    // Consumables use their own rate: a quarter of the base price where equipment gets half.
    EXPECT_DOUBLE_EQ(shop::recycle_rate("hunter", "potion"), 0.25);
    EXPECT_EQ(shop::recycle_price(potion, "hunter"), db::base_price("potion") / 4);
    EXPECT_GT(shop::recycle_price(potion, "hunter"), 0);
    EXPECT_LT(shop::recycle_price(potion, "hunter"), shop::good_price("hunter", 0));

    for (const char* type : {"sword", "bow", "arrows", "lord_manor"}) EXPECT_TRUE(shop::is_recyclable(eng::Var(type))) << type;
    EXPECT_EQ(shop::recycle_price(eng::Dict{{"type", "lord_manor"}}, "hunter"), 0) << "building items are worth nothing";
    for (const eng::Var& no : {eng::Var("no_such"), eng::Var(""), eng::Var(eng::Dict{{"level", 3}}), eng::Var()})
        EXPECT_FALSE(shop::is_recyclable(no)) << no;
    EXPECT_EQ(shop::recycle_price(eng::Dict{{"type", "no_such"}, {"level", 3}}, "hunter"), 0);
    EXPECT_EQ(shop::recycle_price(sword5, "nobody"), db::equip_price(sword5) / 2) << "default rates for a giver without a shop";
}

TEST_F(ShippedShops, NothingCanBeBoughtAndSoldBackAtAProfit) {
    const eng::Dict shops = eng::dict_of(shop::load_config(), "shops");
    ASSERT_GE(shops.size(), 2);
    for (const auto& [giver, entry] : shops) {
        const eng::Array goods = shop::goods(giver.as_text());
        EXPECT_FALSE(goods.empty()) << giver;
        for (int64_t i = 0; i < goods.size(); ++i) {
            const std::string type = shop::good_type(giver.as_text(), i);
            // Both level arguments are the one level shops sell at, so the level of the bought
            // item is not left to the roll.
            const eng::Dict bought = db::gen_item_stats(type, shop::good_level(), shop::good_level());
            int64_t best = 0;
            // The best offer is taken over all shops, since a player can buy at one giver and sell
            // at another.
            for (const auto& [other, ignored] : shops) best = std::max(best, shop::recycle_price(bought, other.as_text()));
            // Resale is counted per piece and must stay strictly below the price. The hunter pays
            // 1 per arrow, so his ten arrows bring 10 there against a price of 20.
            EXPECT_GT(shop::good_price(giver.as_text(), i), shop::good_count(giver.as_text(), i) * best)
                << giver << " good " << i << " (" << type << ")";
        }
    }
    const eng::Dict sword = db::gen_item_stats("sword", 1, 1);
    EXPECT_LT(shop::recycle_price(sword, "blacksmith"), shop::good_price("blacksmith", 0));
}

// Works on a small data set of its own: one sword, one potion and one quest. Goods naming another
// type, or quests other than this one, are unknown here, and several tests rely on that.
class ShopFileTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        write_data("data/equipment.json", R"({"sword": {"slot": "main", "base": {"attack": 5, "hp": 10}},
                                              "potion": {"slot": "consume", "base": {"heal": 40}}})");
        write_data("data/quests.json", R"({"quests": {"hunter_mushnub_boss": {"giver": "hunter"}}})");
    }
};

TEST_F(ShopFileTest, GoodsReadTheirNumbersWithinBounds) {
    // Seven goods go in and three come out. The number 3, the sword at -5, the unknown item and
    // the string "x" are dropped, so index 0 is the sword at 7, index 1 the potion and index 2 the
    // sword at 1e300.
    write_data(shop::SHOP_PATH, R"({"shops": {
        "odd": {"title": "怪店", "goods": [3, {"type": "sword", "price": -5}, {"type": "no_such_item", "price": 5},
                                      {"type": "sword", "price": 7, "count": 0, "buy_limit": -2, "buy_limit_weekly": 2.9},
                                      "x", {"type": "potion", "price": 12.7, "count": 3.5, "buy_limit": "ten"},
                                      {"type": "sword", "price": 1e300, "count": 1e300}],
                "recycle_rate": 4, "consume_recycle_rate": -1},
        "no_goods": {"goods": {"type": "sword"}},
        "empty": {},
        "not_a_shop": [1, 2]
    }, "other": 1})");
    EXPECT_EQ(shop::title("odd"), "怪店");
    EXPECT_EQ(shop::title("no_goods"), "商店");
    // Goods that are no objects, name no item or would sell below nothing are dropped before counting.
    ASSERT_EQ(shop::goods("odd").size(), 3);
    EXPECT_EQ(shop::good_type("odd", 0), "sword");
    EXPECT_EQ(shop::good_price("odd", 0), 7);
    // A count of 0 is raised to 1 and a limit of -2 to 0, while the weekly 2.9 loses its fraction.
    EXPECT_EQ(shop::good_count("odd", 0), 1);
    EXPECT_EQ(shop::buy_limit("odd", 0), 0);
    EXPECT_EQ(shop::buy_limit_weekly("odd", 0), 2);
    EXPECT_EQ(shop::good_price("odd", 1), 12);
    EXPECT_EQ(shop::good_count("odd", 1), 3);
    EXPECT_EQ(shop::buy_limit("odd", 1), 0);
    // 1e300 does not fit in 64 bits, and converting such a double directly is undefined in C++, so
    // it has to be clamped first.
    EXPECT_EQ(shop::good_price("odd", 2), INT64_MAX) << "saturates";
    EXPECT_EQ(shop::good_count("odd", 2), INT64_MAX);
    // Rates are held to the range 0 to 1: 4 becomes 1.0 and -1 becomes 0.0.
    EXPECT_DOUBLE_EQ(shop::recycle_rate("odd", "sword"), 1.0);
    EXPECT_DOUBLE_EQ(shop::recycle_rate("odd", "potion"), 0.0);
    // Goods given as an object yield an empty list, but the shop itself still exists, as its open
    // state below shows.
    EXPECT_TRUE(shop::goods("no_goods").empty());
    for (const char* none : {"empty", "not_a_shop", "other", ""}) {
        EXPECT_FALSE(shop::has_shop(none)) << none;
        EXPECT_FALSE(shop::unlocked(none)) << none;
    }
    EXPECT_TRUE(shop::unlocked("no_goods"));

    // The copies are the caller's to change.
    eng::Dict copy = shop::good_at("odd", 1);
    copy.set("price", 1);
    EXPECT_EQ(shop::good_price("odd", 1), 12);
    EXPECT_EQ(shop::recycle_price(eng::Dict{{"type", "sword"}, {"level", 1e300}}, "odd"), INT64_MAX);
}

TEST_F(ShopFileTest, AShopOpensOnlyOnceItsQuestIsHandedIn) {
    write_data(shop::SHOP_PATH, R"({"shops": {"hunter": {"goods": [{"type": "potion", "price": 50}],
                                                         "unlock_quest": "hunter_mushnub_boss"},
                                              "ghost": {"goods": [{"type": "potion", "price": 50}],
                                                        "unlock_quest": "no_such_quest"}}})");
    namespace quests = game::quest_system;
    // The shops ask the quests as the game wires them at start.
    shop::answer_unlocks_from(&quests::ledger());
    EXPECT_FALSE(shop::unlocked("hunter"));
    for (auto [state, open] : {std::pair{1, false}, {2, false}, {3, true}}) {
        // The save claims state 3 for no_such_quest too, so the ghost shop stays shut because the
        // quest data lacks that id and not because its state is missing.
        quests::from_save(eng::Dict{{"hunter_mushnub_boss", eng::Dict{{"state", state}}},
                                    {"no_such_quest", eng::Dict{{"state", 3}}}});
        EXPECT_EQ(shop::unlocked("hunter"), open) << "quest state " << state;
        EXPECT_FALSE(shop::unlocked("ghost")) << "a quest the data does not define never opens a shop";
    }
    shop::answer_unlocks_from(nullptr);
    EXPECT_FALSE(shop::unlocked("hunter")) << "with nobody to ask, a shop behind a quest stays shut";
    // The ledger was last loaded with state 3, so asking it again without the reset would open the
    // shop.
    shop::answer_unlocks_from(&quests::ledger());
    quests::reset();
    EXPECT_FALSE(shop::unlocked("hunter"));
}

TEST_F(ShopFileTest, AnUnreadableShopFileMeansNoShopsAndSaysSoEveryTime) {
    for (std::string_view bytes : {std::string_view(), std::string_view("{\"shops\": {"), std::string_view("[]")}) {
        // The loader's cache and the shop's own state are both dropped, or an earlier round could
        // answer for this one.
        game::DataLoader::clear_cache_for_tests();
        shop::reset();
        // Empty bytes stand for a missing file; the other two are a cut-off object and valid JSON
        // whose root is an array.
        if (bytes.empty()) remove_data(shop::SHOP_PATH);
        else write_data(shop::SHOP_PATH, bytes);
        Capture log;
        EXPECT_FALSE(shop::has_shop("hunter")) << bytes;
        EXPECT_FALSE(shop::unlocked("blacksmith"));
        EXPECT_EQ(shop::good_count("hunter", 0), 1);
        EXPECT_EQ(shop::recycle_price(eng::Dict{{"type", "sword"}, {"level", 2}}, "hunter"), 75) << "default rates";
        EXPECT_TRUE(log.contains("商店配置解析失败：data/shop.json", Level::Error)) << bytes;
        // Four shop calls precede this check, and the failure must be logged for each rather than
        // once.
        EXPECT_GE(log.count(Level::Error), 4);
    }
    // reset() reads a mended file at once.
    write_data(shop::SHOP_PATH, R"({"shops": {"hunter": {"goods": [{"type": "potion", "price": 50}]}}})");
    game::DataLoader::clear_cache_for_tests();
    shop::reset();
    EXPECT_TRUE(shop::has_shop("hunter"));
}

}  // namespace
