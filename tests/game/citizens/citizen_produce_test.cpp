// Citizens' production on the fake wall clock: intervals and their texts, what each
// profession makes, catch-ups that move the clock by whole cycles and keep every
// second that the limit or a full store held back, and claims into the backpack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/random.h"
#include "game/citizens/citizen_produce.h"
#include "game/store_platform/time_capsule.h"
#include "game/town/build_state.h"
#include "support/game_data_fixture.h"
#include "support/town_player_fake.h"

namespace {

namespace produce = game::citizen_produce;
using game::BuildState;

constexpr double NOW = 1'800'000'000.0;

// The base fixture comes up first, then the fake clock, the seed and an empty town. The town, the
// time capsule and the clock are reached through free functions, so TearDown has to put them back
// or their state would carry into the next test.
class CitizenProduceTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        eng::clock::set_fake_unix_time(NOW);
        eng::random::seed(46);
        town().reset();
    }
    void TearDown() override {
        town().reset();
        game::time_capsule::reset();
        eng::clock::use_real_clock();
        GameDataTest::TearDown();
    }

    static BuildState& town() { return game::build_state_ref::get_state(nullptr); }

    // A null level leaves the key out of the record, which is not the same as level 0. A negative
    // seconds_back puts last_produce after NOW. The returned Dict shares its data with the town's
    // record, so tests read the moved clock straight from it.
    static eng::Dict citizen(const char* profession, eng::Var level, double seconds_back) {
        eng::Dict data{{"profession", profession}, {"last_produce", int64_t(NOW - seconds_back)}};
        if (!level.is_null()) data.set("level", level);
        return town().add_citizen(data);
    }

    // Adds up counts, not entries, since a stack may hold several pieces; an entry without a count
    // is one piece. The lookup goes by the maker's uid, so the sum also shows that the maker was
    // recorded.
    static int64_t pieces_of(const eng::Dict& c) {
        int64_t n = 0;
        for (const eng::Var& s : town().store_items_of(eng::text(c, "uid"))) n += eng::whole(s.as_dict(), "count", 1);
        return n;
    }
};

TEST_F(CitizenProduceTest, IntervalsAndRateTextsFollowTheLevel) {
    struct Case {
        const char* profession;
        int64_t level;
        int64_t interval;
        const char* rate;
    };
    // The intervals fit a base time at level 35 times a factor that falls in a straight line from
    // 3.5 at level 1 to 1 at level 35 and on down to a floor of 0.5. Breeder, level 28: 1 + 7 ×
    // 2.5 / 34 = 1.5147, times 3600 s gives 5453 s, shown as 1.5 小时. Intervals under an hour are
    // shown in minutes.
    const Case cases[] = {
        {"guard", 35, 0, "不产出"},          {"guard", 1, 0, "不产出"},
        {"breeder", 35, 3600, "1个 / 1 小时"}, {"breeder", 1, 12600, "1个 / 3.5 小时"},
        {"breeder", 70, 1800, "1个 / 30 分钟"}, {"blacksmith", 35, 14400, "1个 / 4 小时"},
        {"alchemist", 35, 1800, "1个 / 30 分钟"}, {"breeder", 28, 5453, "1个 / 1.5 小时"},
        {"alchemist", 42, 900, "1个 / 15 分钟"}, {"grocer", 35, 21600, "1个 / 6 小时"},
        {"painter", 35, 0, "不产出"},
        // A tampered level below 1 counts as 1, so no interval can run away.
        {"breeder", 0, 12600, "1个 / 3.5 小时"}, {"breeder", -40, 12600, "1个 / 3.5 小时"},
        {"breeder", INT64_MIN, 12600, "1个 / 3.5 小时"}, {"breeder", INT64_MAX, 1800, "1个 / 30 分钟"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profession) + " level " + std::to_string(c.level));
        EXPECT_EQ(produce::interval_of(c.profession, c.level), c.interval);
        EXPECT_EQ(produce::rate_text(eng::Dict{{"profession", c.profession}, {"level", c.level}}), c.rate);
    }
    EXPECT_EQ(produce::interval_of("breeder"), 3600) << "the reference level by default";
    EXPECT_EQ(produce::rate_text(eng::Dict{{"profession", "grocer"}}), "1个 / 6 小时") << "no level reads as 35";
    // On the same straight line level 41 gives 1 − 6 × 2.5 / 34 = 0.5588. Level 42 would give
    // 0.4853, so the floor of 0.5 takes over there.
    EXPECT_NEAR(produce::level_time_mult(41), 0.5588, 1e-4);
    EXPECT_EQ(produce::level_time_mult(42), 0.5);
    EXPECT_EQ(produce::label_of("alchemist"), "药剂师");
    EXPECT_EQ(produce::label_of("painter"), "painter");
}

TEST_F(CitizenProduceTest, EachProfessionMakesItsOwnGoods) {
    for (int64_t level : {1, 35, 99}) EXPECT_TRUE(produce::roll("guard", level).empty());
    EXPECT_TRUE(produce::roll("painter", 35).empty());

    const std::vector<std::string> gear = produce::gear_pool();
    ASSERT_FALSE(gear.empty());
    for (const std::string& type : gear) EXPECT_TRUE(game::item_db::is_gear_slot(game::item_db::get_equip_slot(type))) << type;
    EXPECT_EQ(std::count(gear.begin(), gear.end(), "lord_manor"), 0) << "buildings are no gear";

    // The set folds repeated types, so the size checks count distinct goods, and a type listed
    // twice in a pool cannot make up for a missing one.
    const auto types_of = [](auto pool) {
        std::set<std::string> out;
        for (const auto& w : pool) out.insert(std::string(w.type));
        return out;
    };
    const std::set<std::string> potions = types_of(produce::ALCHEMIST_POTIONS), goods = types_of(produce::GROCER_POOL);
    EXPECT_EQ(potions.size(), 6u);
    for (const char* t : {"potion_exp", "npc_revive_all", "npc_revive_scene"}) EXPECT_TRUE(potions.count(t)) << t;
    EXPECT_EQ(goods.size(), 9u);

    // One roll shows one random product, so membership is checked over 200 rounds; the seed from
    // SetUp starts the sequence at the same point in each run.
    for (int i = 0; i < 200; ++i) {
        const eng::Dict potion = produce::roll("alchemist", 35), good = produce::roll("grocer", 35), egg = produce::roll("breeder", 1);
        ASSERT_TRUE(potions.count(eng::text(potion, "type"))) << potion;
        ASSERT_TRUE(goods.count(eng::text(good, "type"))) << good;
        ASSERT_TRUE(eng::text(egg, "type") == "pet_egg" || eng::text(egg, "type") == "slime_egg");
        ASSERT_EQ(eng::whole(potion, "count"), 1);
        ASSERT_FALSE(game::item_db::get_equip_entry(eng::text(good, "type")).empty()) << "every product is a catalogue item";
    }
    const eng::Dict sword = produce::roll("blacksmith", 20);
    EXPECT_TRUE(std::count(gear.begin(), gear.end(), eng::text(sword, "type")));
    EXPECT_LE(game::item_db::get_stats_level(eng::dict_of(sword, "stats")), 20);
    EXPECT_EQ(produce::_weighted_pick(std::span<const produce::Weighted>()), "");
    // Weights of zero or less leave nothing to draw from, and the pick then returns an empty type,
    // as it does for an empty pool.
    const produce::Weighted weightless[] = {{"a", 0.0}, {"b", -1.0}};
    EXPECT_EQ(produce::_weighted_pick(weightless), "");
}

// How far one catch-up goes and what it leaves for the next, clock by clock.
TEST_F(CitizenProduceTest, CatchUpMovesTheClockByWholeCyclesAndKeepsTheBacklog) {
    // back is the age of the citizen's clock in seconds, first the items made by the first call,
    // moved the seconds that call adds to last_produce, and second the items made by another call
    // at the same NOW.
    struct Case {
        const char* what;
        const char* profession;
        eng::Var level;
        double back;
        int64_t first, moved, second;
    };
    // Output is whole cycles: 5399 s at 1800 s each is 2 items, with 1799 s left on the clock. A
    // level 1 alchemist needs 1800 × 3.5 = 6300 s. The breeder has 600000 s waiting, but one call
    // settles at most 28800 s, so 8 items come now and 8 on the next call. A missing level is 1
    // here, while rate_text reads it as 35.
    const Case cases[] = {
        {"an hour of a level 35 alchemist", "alchemist", 35, 3600, 2, 3600, 0},
        {"part of a cycle carries over", "alchemist", 35, 3600 + 1799, 2, 3600, 0},
        {"a level 1 alchemist", "alchemist", 1, 6300, 1, 6300, 0},
        {"no level counts as 1", "alchemist", eng::Var(), 6300, 1, 6300, 0},
        {"a tampered level counts as 1", "alchemist", -1e30, 6300, 1, 6300, 0},
        {"the 8 h limit, then the backlog", "breeder", 35, 600.0 * 1000, 8, 8 * 3600, 8},
        {"a clock in the future", "alchemist", 35, -5000, 0, 0, 0},
        {"guards never produce", "guard", 35, 100000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        town().reset();
        town().town_store_ad_extra = BuildState::TOWN_STORE_AD_SLOTS;  // room for both catch-ups
        const eng::Dict who = citizen(c.profession, c.level, c.back);
        const int64_t start = eng::whole(who, "last_produce");

        const eng::Dict first = produce::catch_up_all(nullptr, NOW);
        EXPECT_EQ(eng::whole(first, "produced"), c.first);
        EXPECT_FALSE(eng::flag(first, "full"));
        EXPECT_EQ(eng::array_of(first, "names").size(), c.first);
        EXPECT_EQ(eng::whole(who, "last_produce") - start, c.moved);
        // A clock moved past NOW would have paid out time that has not gone by yet. The max is for
        // the future case, where start is already NOW + 5000 and has to stay there.
        EXPECT_LE(eng::whole(who, "last_produce"), std::max<int64_t>(start, int64_t(NOW)));
        EXPECT_EQ(pieces_of(who), c.first) << "every item carries its maker";

        EXPECT_EQ(eng::whole(produce::catch_up_all(nullptr, NOW), "produced"), c.second) << "the same moment again";
    }
}

// The limit is 8 h by default, 12 h with vip and 16 h with SVIP. SVIP is global state in
// time_capsule, yet it has no effect when the player is null. The breeder is 100 h behind at one
// egg an hour, so its output equals the limit in hours.
TEST_F(CitizenProduceTest, PrivilegesLengthenTheCatchUp) {
    TownPlayerFake player;
    EXPECT_EQ(produce::max_catchup_seconds(nullptr), 8 * 3600);
    EXPECT_EQ(produce::max_catchup_seconds(&player), 8 * 3600);
    player.vip = true;
    EXPECT_EQ(produce::max_catchup_seconds(&player), 12 * 3600);
    const eng::Dict breeder = citizen("breeder", 35, 100 * 3600);
    EXPECT_EQ(eng::whole(produce::catch_up_all(nullptr, NOW, &player), "produced"), 12);

    game::time_capsule::set_svip(true);
    EXPECT_EQ(produce::max_catchup_seconds(nullptr), 8 * 3600) << "no player, no privilege";
    player.vip = false;
    EXPECT_EQ(produce::max_catchup_seconds(&player), 16 * 3600);
    eng::Node stranger("Stranger");
    EXPECT_EQ(produce::max_catchup_seconds(&stranger), 16 * 3600) << "the shared SVIP needs only a player node";
}

// Three potion cycles and one grocer cycle are waiting, and 14 filler stacks leave one slot of the
// store. The first potion takes it, the next cycle finds no room, and 5400 − 1800 = 3600 s stay
// owed to the alchemist.
TEST_F(CitizenProduceTest, AFullStorePausesProductionWithoutLosingTime) {
    TownPlayerFake player;
    const eng::Dict first = citizen("alchemist", 35, 3 * 1800);
    const eng::Dict second = citizen("grocer", 35, 21600);
    for (int i = 0; i < 14; ++i) town().store_add("rune_stone", {}, 1);
    const int64_t first_clock = eng::whole(first, "last_produce"), second_clock = eng::whole(second, "last_produce");

    const eng::Dict r = produce::catch_up_all(nullptr, NOW, &player);
    EXPECT_EQ(eng::whole(r, "produced"), 1);
    EXPECT_TRUE(eng::flag(r, "full"));
    EXPECT_EQ(eng::whole(first, "last_produce"), first_clock + 1800) << "only the stored cycle is settled";
    EXPECT_EQ(eng::whole(second, "last_produce"), second_clock) << "later citizens wait for room";
    EXPECT_EQ(player.notices, std::vector<std::string>{produce::STORE_FULL_NOTICE});

    EXPECT_TRUE(eng::flag(produce::catch_up_all(nullptr, NOW), "full"));
    EXPECT_EQ(eng::whole(first, "last_produce"), first_clock + 1800) << "a full store keeps the clock";

    // Opens room for the three waiting items. They are paid out at the same NOW, so the time held
    // back by the full store was still on the clocks.
    town().store_take(0, 10);
    const eng::Dict after = produce::catch_up_all(nullptr, NOW);
    EXPECT_EQ(eng::whole(after, "produced"), 3) << "two held-back cycles and the grocer's one";
    EXPECT_FALSE(eng::flag(after, "full"));
    EXPECT_EQ(eng::whole(first, "last_produce"), first_clock + 3 * 1800);
    EXPECT_EQ(eng::whole(second, "last_produce"), second_clock + 21600);
}

// The backpack has two slots. claim_one moves one whole stack by its index in the store; claim_all
// works from the front and leaves the refused stack and those behind it where they are.
TEST_F(CitizenProduceTest, ClaimsMoveWholeStacksUntilTheBackpackRefuses) {
    TownPlayerFake player(2);
    town().store_add("potion", {}, 3, "c_1");
    EXPECT_EQ(produce::claim_one(nullptr, 0), eng::Dict({{"ok", false}, {"reason", "背包不可用"}}));
    EXPECT_EQ(produce::claim_one(&player, 5), eng::Dict({{"ok", false}, {"reason", "这一格是空的"}}));
    EXPECT_EQ(produce::claim_one(&player, 0), eng::Dict({{"ok", true}, {"count", 3}, {"name", "红药水"}}));
    EXPECT_TRUE(town().town_store.empty());
    EXPECT_EQ(player.backpack, eng::Array({eng::Dict{{"type", "potion"}, {"stats", eng::Dict()}, {"count", 3}}}));
    EXPECT_EQ(player.deferred_adds, 1);
    EXPECT_EQ(player.inventory_refreshes, 0) << "claim_one leaves the refresh to its caller";

    // One slot left: the potion joins its stack, one sword fits, the second is refused.
    town().store_add("potion", {}, 2, "c_1");
    town().store_add("sword", eng::Dict{{"attack", 10}}, 1, "c_2");
    town().store_add("sword", eng::Dict{{"attack", 20}}, 1, "c_2");
    town().store_add("moon_shard", {}, 1);
    // taken counts pieces, 2 potions and 1 sword, so it differs from the two entries in names.
    const eng::Dict all = produce::claim_all(&player);
    EXPECT_EQ(all, eng::Dict({{"taken", 3}, {"names", eng::Array{"红药水", "铁剑"}}, {"bag_full", true}}));
    ASSERT_EQ(town().town_store.size(), 2);
    EXPECT_EQ(eng::whole(eng::dict_of(town().town_store[0].as_dict(), "stats"), "attack"), 20) << "the refused stack and those after it stay in order";
    EXPECT_EQ(eng::text(town().town_store[1].as_dict(), "type"), "moon_shard");
    EXPECT_EQ(player.inventory_refreshes, 1);
    EXPECT_EQ(player.toasts, std::vector<std::string>{produce::BAG_FULL_TOAST});

    TownPlayerFake roomy;
    // A bad entry must neither stop the walk nor be dropped: the sword and the moon_shard behind
    // it are taken, 2 pieces, and it stays as the one entry left.
    town().town_store.insert(0, "not a stack");
    EXPECT_EQ(eng::whole(produce::claim_all(&roomy), "taken"), 2) << "an entry that is no stack is passed over";
    EXPECT_EQ(town().town_store.size(), 1);
    EXPECT_EQ(roomy.inventory_refreshes, 1);
    EXPECT_EQ(produce::claim_all(nullptr), eng::Dict({{"taken", 0}, {"names", eng::Array()}, {"bag_full", false}}));
}

TEST_F(CitizenProduceTest, UnclaimedTextsListOneCitizensStacks) {
    // After a reset the uids run c_1, c_2 in the order of adding, and the store_add calls name the
    // makers by these literals. Another citizen added earlier would shift them. The reset further
    // down starts the count again, so smith is c_1 too.
    const eng::Dict maker = town().add_citizen({});
    const eng::Dict other = town().add_citizen({});
    town().store_add("potion", {}, 3, "c_1");
    town().store_add("potion", {}, 1, "c_2");
    town().store_add("return_scroll", {}, 1);  // from an old save: nobody's
    EXPECT_EQ(produce::unclaimed_text(nullptr, maker), "· 红药水 ×3");
    produce::claim_one(nullptr, 0);  // no player: nothing moves
    TownPlayerFake player;
    produce::claim_one(&player, 0);
    EXPECT_EQ(produce::unclaimed_text(nullptr, maker), "· 暂无未领取产出");
    EXPECT_EQ(produce::unclaimed_text(nullptr, other), "· 红药水 ×1");

    town().reset();
    const eng::Dict smith = town().add_citizen({});
    const char* types[] = {"potion", "potion_blue", "pet_egg", "moon_shard", "rune_stone",
                           "socket_stone", "rainbow_gem", "return_scroll", "random_teleport_scroll", "pet_slot_scroll"};
    for (const char* t : types) town().store_add(t, {}, 1, "c_1");
    // Ten types with a limit of 3 give three item lines and a closing line for the other 10 − 3 =
    // 7. At a limit of 10 nothing is left over and the closing line is dropped.
    const std::vector<std::string> lines = produce::unclaimed_lines(nullptr, smith, 3);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "· 红药水 ×1");
    EXPECT_EQ(lines[3], "· ……另有 7 类未领取产出");
    EXPECT_EQ(produce::unclaimed_lines(nullptr, smith, 0).size(), 10u) << "no limit";
    EXPECT_EQ(produce::unclaimed_lines(nullptr, smith, 10).size(), 10u);
}

}  // namespace
