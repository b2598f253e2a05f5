// The player body as the town reaches it through its role: losing the city drops the
// return point, the town store is claimed into the real backpack, and the VIP flag
// lengthens the production catch-up.

#include <gtest/gtest.h>

#include "game/citizens/citizen_produce.h"
#include "game/town/build_state.h"
#include "support/inventory_fixture.h"

namespace {

namespace produce = game::citizen_produce;

// The town's state belongs to the tree, not to the body, so it is emptied before and after each
// test to keep buildings and stores from carrying over.
class TownPlayer : public testing_support::InventoryTest {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        p = spawn({}, {0.0f, 0.0f, 0.0f});
        town().reset();
    }
    void TearDown() override {
        // Runs before the base class tears down, because town() reaches the state through the
        // tree.
        town().reset();
        InventoryTest::TearDown();
    }
    game::BuildState& town() { return game::build_state_ref::get_state(&tree); }
};

TEST_F(TownPlayer, LosingTheCityHallDropsTheReturnPoint) {
    // The uid is kept because destroy_placed() finds the building by it.
    const std::string hall = eng::text(town().add_placed("lord_manor", "scenes/GreenCity", {}, 0.0), "uid");
    town().set_city("scenes/GreenCity");
    p->bind_return_point("scenes/GreenCity", {0.0f, 0.0f, 6.6f});
    ASSERT_TRUE(p->has_return_point());

    town().destroy_placed(hall);
    // The body is handed in so that the town can take back its return point. The city scene must
    // be cleared as well.
    town().reconcile_city(p);
    EXPECT_FALSE(p->has_return_point());
    EXPECT_EQ(town().city_scene, "");
}

TEST_F(TownPlayer, TheStoreIsClaimedIntoTheBackpack) {
    empty_backpack();
    town().store_add("potion", {}, 3, "c_1");
    town().store_add("sword", eng::Dict{{"type", "sword"}, {"attack", 25}}, 1, "c_2");
    const eng::Dict all = produce::claim_all(p);
    // The total counts items, not stacks: 3 potions and 1 sword make 4, though they fill only two
    // slots.
    EXPECT_EQ(eng::whole(all, "taken"), 4);
    EXPECT_FALSE(eng::flag(all, "bag_full"));
    EXPECT_TRUE(town().town_store.empty());
    EXPECT_EQ(slots_of("potion"), 1);
    EXPECT_EQ(slots_of("sword"), 1);

    // With no free slot the claim must fail with a reason and leave the sword in the store, or it
    // would be lost.
    fill_backpack();
    town().store_add("sword", eng::Dict{{"type", "sword"}, {"attack", 30}}, 1, "c_2");
    EXPECT_EQ(eng::text(produce::claim_one(p, 0), "reason"), "背包空间不足");
    EXPECT_EQ(town().store_count(), 1) << "a refused stack stays in the store";
}

TEST_F(TownPlayer, AVipPlayerCatchesUpTwelveHours) {
    EXPECT_EQ(produce::max_catchup_seconds(p), produce::MAX_CATCHUP_TIME_BASE);
    // The flag is set on the same body between the two calls, so the limit must be worked out at
    // each call.
    p->vip = true;
    EXPECT_EQ(produce::max_catchup_seconds(p), produce::MAX_CATCHUP_TIME_BASE + produce::CATCHUP_BONUS_VIP);
}

}  // namespace
