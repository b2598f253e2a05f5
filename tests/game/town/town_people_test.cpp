// The people side of the town record: citizens and their uids, beds and bed moves, the
// companion slot, and the town store counted in pieces.
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "game/town/build_state.h"

namespace {

using game::BuildState;

constexpr const char* GREEN = "scenes/GreenCity";
constexpr const char* MAPLE = "scenes/MapleCity";

// A city of two scenes: in GreenCity a one-bed house (b_1, where c_1 sleeps), an empty
// two-bed house (b_2), a wall (b_3), the city hall (b_4) and a four-bed house (b_5);
// in MapleCity a two-bed house (b_6) where c_2 sleeps.
struct TwoCities {
    BuildState town;
    TwoCities() {
        // The uids follow from the order of these calls, b_1 to b_5 here and b_6 below. The tests
        // name them outright, so a new building belongs at the end.
        for (const char* type : {"house_small", "house_medium", "wall_stone", "lord_manor", "house_large"})
            town.add_placed(type, GREEN, {}, 0.0);
        town.add_placed("house_medium", MAPLE, {}, 0.0);
        settle(eng::Dict{{"name", "阿福"}, {"profession", "alchemist"}, {"scene", GREEN}}, "b_1");
        settle(eng::Dict{{"name", "小梅"}, {"profession", "grocer"}, {"scene", MAPLE}}, "b_6");
        // The bag, the store and the companion slot are filled so that tests can see whether a
        // change to beds or citizens touches them.
        town.add_to_bag("wall_wood", 2);
        town.store_add("potion", {}, 2, "c_1");
        town.set_teamed_uid("c_1");
    }
    // A bed is recorded twice: the house lists the citizen, and the citizen names the house and
    // bed. occupy_bed returns the place it gave, and it is copied to the citizen here. c refers to
    // the stored record, so these writes reach the town.
    void settle(const eng::Dict& data, const char* house) {
        eng::Dict c = town.add_citizen(data);
        const eng::Dict bed = town.occupy_bed(eng::text(c, "uid"), house);
        c.set("house_uid", bed.get("house_uid"));
        c.set("bed_index", bed.get("bed_index"));
    }
    // Hands back the stored list and not a copy; some tests write through it to set up a bed.
    eng::Array beds(const char* house) const { return eng::array_of(town.get_placed(house), "beds"); }
};

TEST(TownPeople, CitizensGetUidsClocksAndGearPools) {
    eng::clock::set_fake_unix_time(1'700'000'000.5);
    BuildState town;
    // Each field is unusable in its own way: a uid that is not the caller's to choose, a gear pool
    // that is no list and a negative time. The second citizen brings valid values, which are kept.
    const eng::Dict first = town.add_citizen(eng::Dict{{"uid", "c_77"}, {"gear_pool", "broken"}, {"last_produce", -3}});
    const eng::Dict second = town.add_citizen(eng::Dict{{"last_produce", 1'600'000'000}, {"gear_pool", eng::Array{eng::Dict()}}});
    EXPECT_EQ(eng::text(first, "uid"), "c_1") << "a uid in the data is replaced";
    EXPECT_EQ(eng::text(second, "uid"), "c_2");
    // The birth time keeps its half second, while the production clock is cut to whole seconds.
    EXPECT_EQ(eng::num(first, "born_at"), 1'700'000'000.5);
    EXPECT_EQ(first.get("gear_pool"), eng::Var(eng::Array()));
    EXPECT_EQ(eng::whole(first, "last_produce"), 1'700'000'000);
    EXPECT_EQ(eng::whole(second, "last_produce"), 1'600'000'000);
    EXPECT_EQ(eng::array_of(second, "gear_pool").size(), 1);
    EXPECT_TRUE(town.citizen_by_uid("c_2").same(second)) << "the stored record itself";
    EXPECT_TRUE(town.citizen_by_uid("").empty());
    eng::clock::use_real_clock();
}

TEST(TownPeople, PopulationCountsBedsHousesAndGuards) {
    TwoCities c;
    // b_1, b_2, b_5 and b_6 in turn; the wall and the hall add no beds. With two citizens housed,
    // 9 - 2 = 7 places are free.
    EXPECT_EQ(c.town.pop_capacity(), 1 + 2 + 4 + 2);
    EXPECT_EQ(c.town.house_count(), 4);
    EXPECT_EQ(c.town.pop_used(), 2);
    EXPECT_EQ(c.town.pop_free(), 7);
    c.town.citizen_by_uid("c_2").set("is_guard", true);
    EXPECT_EQ(c.town.guard_uids(), eng::Array({"c_2"}));
    EXPECT_EQ(c.town.citizens_in_scene(MAPLE).size(), 1);
}

TEST(TownPeople, OccupyBedPrefersAHouseWithRoomAndTakesTheLowestBed) {
    TwoCities c;
    EXPECT_EQ(c.town.occupy_bed("c_9", "b_5"), eng::Dict({{"house_uid", "b_5"}, {"bed_index", 0}}));
    // The wanted house is a preference, not a demand: with b_1 full, the citizen gets the first
    // free bed found, in b_2.
    EXPECT_EQ(c.town.occupy_bed("c_10", "b_1"), eng::Dict({{"house_uid", "b_2"}, {"bed_index", 0}})) << "b_1 is full";
    // Leaves b_5 with just bed 2 taken, so the next two citizens must get beds 0 and 1 and not the
    // one after the last sleeper.
    c.beds("b_5")[2] = "c_11";
    c.beds("b_5")[0] = nullptr;
    EXPECT_EQ(c.town.occupy_bed("c_12", "b_5"), eng::Dict({{"house_uid", "b_5"}, {"bed_index", 0}}));
    EXPECT_EQ(c.town.occupy_bed("c_13", "b_5"), eng::Dict({{"house_uid", "b_5"}, {"bed_index", 1}}));
    EXPECT_TRUE(eng::flag(c.town.get_placed("b_5"), "ever_occupied"));

    BuildState no_houses;
    no_houses.add_placed("wall_stone", GREEN, {}, 0.0);
    // No bed is reported as an empty house and index -1, so callers have to check before using the
    // index.
    EXPECT_EQ(no_houses.occupy_bed("c_1"), eng::Dict({{"house_uid", ""}, {"bed_index", -1}}));
}

TEST(TownPeople, MovingABedWritesBothSidesAndNothingElse) {
    TwoCities c;
    const eng::Dict before = c.town.collect_save_state();
    const eng::Dict moved = c.town.move_citizen_bed("c_1", "b_2", 0);
    // The answer names the old place as well as the new one, so a caller can refresh both houses
    // without having looked them up first.
    EXPECT_EQ(moved, eng::Dict({{"ok", true}, {"reason", ""}, {"from_house", "b_1"}, {"from_bed", 0},
                                {"to_house", "b_2"}, {"to_bed", 0}}));
    const eng::Dict citizen = c.town.citizen_by_uid("c_1");
    EXPECT_EQ(eng::text(citizen, "house_uid"), "b_2");
    EXPECT_EQ(eng::whole(citizen, "bed_index"), 0);
    EXPECT_EQ(c.beds("b_2"), eng::Array({"c_1", nullptr}));
    EXPECT_EQ(c.beds("b_1"), eng::Array({nullptr}));
    EXPECT_TRUE(eng::flag(c.town.get_placed("b_2"), "ever_occupied"));
    // Abandoned means lived in once and empty now, which is why a move has to mark the new house
    // as occupied.
    EXPECT_TRUE(c.town.house_abandoned("b_1"));
    const eng::Dict after = c.town.collect_save_state();
    for (const char* key : {"bag", "town_store", "team_slot", "refugee_pool"}) EXPECT_EQ(after.get(key), before.get(key)) << key;
    EXPECT_EQ(eng::text(citizen, "profession"), "alchemist");

    // Each refusal leaves the saved form exactly as it was.
    c.town.add_citizen(eng::Dict{{"scene", MAPLE}});  // c_3, homeless in the other city
    // Written straight into the list, so that bed 1 of b_5 is taken for the row that needs it.
    c.beds("b_5")[1] = "c_2";
    struct Case {
        const char* uid;
        const char* house;
        int64_t bed;
        const char* reason;
    };
    // c_1 lives in b_2 by now, so its free bed 1 is still refused as the same house. b_5 has beds
    // 0 to 3, which makes 4 the first number past the end. Bed 1 of b_6 is free, so nothing but
    // the city rule stands in the way there. c_3 has no house, and its own scene decides.
    const Case refusals[] = {
        {"", "b_5", 0, "城民无效"},
        {"c_404", "b_5", 0, "城民不存在"},
        {"c_1", "b_404", 0, "目标房屋不存在"},
        {"c_1", "b_3", 0, "目标不是住房"},
        {"c_1", "b_4", 0, "目标不是住房"},
        {"c_1", "b_5", -1, "床位号无效"},
        {"c_1", "b_5", 4, "床位号无效"},
        {"c_1", "b_5", 1, "该床位已有人"},
        {"c_1", "b_2", 1, "已经住在那栋房屋"},
        {"c_1", "b_6", 1, "不能跨城换房"},
        {"c_3", "b_5", 0, "不能跨城换房"},
    };
    // Taken after all the setup above. Comparing the whole saved form after each row catches a
    // refusal that freed the old bed before it noticed the problem.
    const eng::Dict frozen = c.town.collect_save_state();
    for (const Case& r : refusals) {
        const eng::Dict result = c.town.move_citizen_bed(r.uid, r.house, r.bed);
        EXPECT_EQ(result, eng::Dict({{"ok", false}, {"reason", r.reason}})) << r.uid << " -> " << r.house << "#" << r.bed;
        EXPECT_EQ(c.town.collect_save_state(), frozen) << r.reason;
    }
    // A house type alone is not enough: an empty list and a value that is no list both count as
    // having no beds.
    c.town.get_placed("b_5").set("beds", eng::Array());
    EXPECT_EQ(eng::text(c.town.move_citizen_bed("c_1", "b_5", 0), "reason"), "目标房屋没有床位");
    c.town.get_placed("b_5").set("beds", "broken");
    EXPECT_EQ(eng::text(c.town.move_citizen_bed("c_1", "b_5", 0), "reason"), "目标房屋没有床位");
}

TEST(TownPeople, ASecondMoveFreesTheFirstAndSurvivesASave) {
    TwoCities c;
    c.town.move_citizen_bed("c_1", "b_2", 0);
    // The old place is now b_2, bed 0, so the first move must have updated the citizen as well as
    // the houses.
    const eng::Dict second = c.town.move_citizen_bed("c_1", "b_5", 2);
    EXPECT_EQ(eng::text(second, "from_house"), "b_2");
    EXPECT_EQ(eng::whole(second, "from_bed"), 0);
    EXPECT_EQ(c.beds("b_5"), eng::Array({nullptr, nullptr, "c_1", nullptr}));
    EXPECT_TRUE(c.town.house_abandoned("b_2"));

    BuildState restored;
    restored.apply_saved_state(c.town.collect_save_state());
    EXPECT_EQ(eng::text(restored.citizen_by_uid("c_1"), "house_uid"), "b_5");
    EXPECT_EQ(eng::whole(restored.citizen_by_uid("c_1"), "bed_index"), 2);
    EXPECT_EQ(eng::array_of(restored.get_placed("b_2"), "beds"), eng::Array({nullptr, nullptr}));
    EXPECT_EQ(restored.collect_save_state(), c.town.collect_save_state());

    // A bed index that no longer points at the citizen: the house's bed holding it is freed.
    c.town.citizen_by_uid("c_1").set("bed_index", 0);
    // The index says bed 0 while c_1 lies in bed 2. Trusting the index would leave c_1 in b_5 and
    // put the same citizen into b_2 too.
    c.town.move_citizen_bed("c_1", "b_2", 1);
    EXPECT_EQ(c.beds("b_5"), eng::Array({nullptr, nullptr, nullptr, nullptr}));
}

TEST(TownPeople, LeavingByDeathExileOrALostHouse) {
    TwoCities c;
    c.town.store_add("potion", {}, 3, "c_2");
    c.town.store_add("potion", {}, 1);
    // Two potions from the setup, three from c_2 and one without an owner.
    ASSERT_EQ(c.town.store_count(), 6);

    c.town.remove_citizen("c_1");  // a death: bed freed, store and slot left alone
    EXPECT_EQ(c.beds("b_1"), eng::Array({nullptr}));
    // The slot may name a citizen who no longer exists. teamed_citizen is then empty although
    // teamed_uid is not, so callers should not take a filled slot for a living companion.
    EXPECT_EQ(c.town.teamed_uid(), "c_1");
    EXPECT_EQ(c.town.store_count(), 6);
    EXPECT_TRUE(c.town.teamed_citizen().empty());

    c.town.set_teamed_uid("c_2");
    EXPECT_EQ(eng::text(c.town.teamed_citizen(), "name"), "小梅");
    // Exile goes further than remove_citizen: besides the bed, it clears the companion slot and
    // takes the citizen's stacks, 6 - 3 = 3.
    EXPECT_EQ(eng::text(c.town.exile_citizen("c_2"), "uid"), "c_2");
    EXPECT_EQ(c.town.teamed_uid(), "");
    EXPECT_EQ(c.town.store_count(), 3) << "the exile's stacks go, the dead citizen's and the unowned stay";
    EXPECT_EQ(c.beds("b_6"), eng::Array({nullptr, nullptr}));
    EXPECT_TRUE(c.town.exile_citizen("c_2").empty());
    EXPECT_TRUE(c.town.exile_citizen("").empty());
    EXPECT_EQ(c.town.store_count(), 3) << "exiling nobody takes no unowned stack";

    // A special value of the slot that is no citizen's uid, so no citizen is found for it.
    c.town.set_teamed_uid(BuildState::KNIGHT_SLOT);
    EXPECT_TRUE(c.town.teamed_citizen().empty());
    // With a uid given, the slot is cleared only if it holds that uid; without one it is cleared
    // whatever it holds.
    c.town.clear_teamed_uid("c_9");
    EXPECT_EQ(c.town.teamed_uid(), BuildState::KNIGHT_SLOT);
    c.town.clear_teamed_uid();
    EXPECT_EQ(c.town.teamed_uid(), "");

    // Both earlier citizens are gone, so the numbers start again: c_1 and c_2 move into b_5 and
    // c_3 into b_2.
    c.settle(eng::Dict{{"scene", GREEN}}, "b_5");
    c.settle(eng::Dict{{"scene", GREEN}}, "b_5");
    c.settle(eng::Dict{{"scene", GREEN}}, "b_2");
    const eng::Array gone = c.town.dismiss_citizens_of_house("b_5");
    ASSERT_EQ(gone.size(), 2);
    EXPECT_EQ(eng::text(gone[0].as_dict(), "uid"), "c_2") << "copies come last in list first";
    EXPECT_EQ(eng::text(gone[1].as_dict(), "uid"), "c_1");
    EXPECT_EQ(c.town.bed_free("b_5"), 4);
    // c_3 remains, since the dismissal goes by house.
    EXPECT_EQ(c.town.citizens.size(), 1);
    EXPECT_TRUE(c.town.dismiss_citizens_of_house("b_404").empty());
    EXPECT_EQ(c.town.bed_free("b_404"), 0);
    EXPECT_FALSE(c.town.house_abandoned("b_404"));
}

TEST(TownPeople, TheStoreHoldsFifteenPiecesAndOneMorePerAdSlot) {
    BuildState town;
    int signals = 0;
    town.store_capacity_changed.connect([&] { ++signals; });
    // store_add returns how many pieces it took, and the limit counts pieces: these fifteen fill
    // the store although they are all of one kind.
    for (int i = 0; i < 15; ++i) ASSERT_EQ(town.store_add("potion", {}, 1), 1);
    EXPECT_EQ(town.store_add("potion", {}, 1), 0);
    EXPECT_EQ(town.store_count(), 15);

    ASSERT_TRUE(town.expand_store_ad());
    EXPECT_EQ(town.store_capacity(), 16);
    // The ad slot made room for 16 - 15 = 1 piece, so one of the five is taken and the caller
    // keeps the rest.
    EXPECT_EQ(town.store_add("potion_blue", {}, 5), 1) << "a partly full store takes what fits";
    // Starts at 1 because one slot was bought above; nine more give 15 + 10 = 25, the most there
    // can be.
    for (int i = 1; i < 10; ++i) ASSERT_TRUE(town.expand_store_ad());
    EXPECT_EQ(town.store_capacity(), 25);
    EXPECT_FALSE(town.expand_store_ad());
    // The refused eleventh request sends no signal.
    EXPECT_EQ(signals, 10);
    EXPECT_EQ(town.town_store_ad_extra, 10);
}

TEST(TownPeople, StacksGroupByProducerAndGearKeepsEachPiece) {
    BuildState town;
    town.store_add("potion", {}, 2, "c_1");
    town.store_add("potion", {}, 3, "c_2");
    town.store_add("potion", {}, 1);
    town.store_add("potion", {}, 1, "c_1");
    town.store_add("potion", {}, 1);
    // One stack per producer: c_1 has 2 + 1 = 3, c_2 has 3 and the unowned one has 1 + 1 = 2, in
    // the order of first arrival.
    ASSERT_EQ(town.town_store.size(), 3);
    EXPECT_EQ(eng::whole(town.town_store[0].as_dict(), "count"), 3);
    EXPECT_EQ(eng::whole(town.town_store[2].as_dict(), "count"), 2);
    EXPECT_FALSE(town.town_store[2].as_dict().has("producer_uid"));
    // Asking for the empty uid does not return the unowned stack, so it cannot be mistaken for
    // someone's goods.
    EXPECT_TRUE(town.store_items_of("").empty());
    EXPECT_EQ(town.store_items_of("c_2").size(), 1);

    // Two swords from one smith: each keeps its own rolled stats.
    const eng::Dict sharp{{"type", "sword"}, {"attack", 40}}, blunt{{"type", "sword"}, {"attack", 12}};
    town.store_add("sword", sharp, 1, "c_3");
    town.store_add("sword", blunt, 1, "c_3");
    const eng::Array swords = town.store_items_of("c_3");
    ASSERT_EQ(swords.size(), 2);
    EXPECT_EQ(swords[0].as_dict().get("stats"), eng::Var(sharp));
    EXPECT_EQ(swords[1].as_dict().get("stats"), eng::Var(blunt));
    // Were the dictionary shared, a later change to the caller's stats would alter the stored
    // sword.
    EXPECT_FALSE(eng::dict_of(swords[0].as_dict(), "stats").same(sharp)) << "the store keeps its own copy";

    // Indices 0 to 2 are the potion stacks, so 3 is the sharp sword. Five are asked for, but the
    // entry holds one, and the emptied entry leaves the list.
    const eng::Dict taken = town.store_take(3, 5);
    EXPECT_EQ(taken, eng::Dict({{"type", "sword"}, {"stats", sharp}, {"count", 1}}));
    EXPECT_EQ(town.store_items_of("c_3").size(), 1);
    // A count of 0 still takes one piece, which leaves 3 - 1 = 2 in the stack.
    EXPECT_EQ(town.store_take(0, 0), eng::Dict({{"type", "potion"}, {"stats", eng::Dict()}, {"count", 1}}));
    EXPECT_EQ(eng::whole(town.town_store[0].as_dict(), "count"), 2);
    // An index before the start or just past the end gives an empty result, so callers can pass a
    // stale one and check the answer.
    EXPECT_TRUE(town.store_take(-1).empty());
    EXPECT_TRUE(town.store_take(town.town_store.size()).empty());
}

}  // namespace
