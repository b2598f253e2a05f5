/*
 * Checks the town record on its own: how the bag stacks, when a hall counts as owned, what a save
 * holds and how a restore mends it, and how the record is found from a scene tree. The record
 * cases drive a local town through its methods and compare the resulting dictionaries with ones
 * parsed from JSON text. Saving runs through collect_save_state and restoring through
 * apply_saved_state, and a restored town must not share nested data with the record it came from.
 * One case sets a fake clock and has to put the real one back at its end.
 */
#include "game/town/build_state.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/json.h"
#include "engine/core/scene_tree.h"

namespace {

using game::BuildState;

// The result is not checked here, so the literal passed in has to be a valid JSON object.
eng::Dict parse(const char* json) { return eng::json::parse_or_null(json).as_dict(); }

TEST(BuildState, BagAddsToStacksAndRefusesNewTypesWhenFull) {
    game::BuildState town;
    EXPECT_TRUE(town.add_to_bag("wall_stone", 2));
    // The count defaults to one piece, which brings the stack to 2 + 1 = 3.
    EXPECT_TRUE(town.add_to_bag("wall_stone"));
    EXPECT_TRUE(town.add_to_bag("wall_wood", 0));  // nothing to add: accepted, no stack
    EXPECT_TRUE(town.add_to_bag("wall_wood", -3));
    EXPECT_EQ(town.bag.size(), 1);
    EXPECT_EQ(town.bag_count("wall_stone"), 3);
    EXPECT_EQ(town.bag_count("wall_wood"), 0);

    // Starts at 1 because wall_stone already fills one place, so one type fewer than the capacity
    // is enough to fill the bag.
    for (int i = 1; i < game::BuildState::BUILD_CAPACITY_BASE; ++i) ASSERT_TRUE(town.add_to_bag("type_" + std::to_string(i)));
    ASSERT_TRUE(town.bag_is_full());
    // The capacity counts stacks, not pieces: a full bag still takes 3 + 4 = 7 of a held type.
    EXPECT_TRUE(town.add_to_bag("wall_stone", 4)) << "a type already held always fits";
    EXPECT_EQ(town.bag_count("wall_stone"), 7);
    EXPECT_FALSE(town.add_to_bag("lamp_post"));
    // The refused lamp_post must not leave a stack behind.
    EXPECT_EQ(town.bag.size(), game::BuildState::BUILD_CAPACITY_BASE);
}

TEST(BuildState, LordManorInTheBagOrPlaced) {
    game::BuildState town;
    EXPECT_FALSE(town.has_lord_manor());
    town.add_to_bag("lord_manor");
    EXPECT_TRUE(town.has_lord_manor());

    // Empties the bag, so that from here on a hall can be found among the placed buildings alone.
    town.reset();
    town.placed.push_back(parse(R"({"uid": "b_1", "type": "house_small", "scene": "scenes/GreenCity"})"));
    EXPECT_FALSE(town.has_lord_manor());
    town.placed.push_back(parse(R"({"uid": "b_2", "type": "lord_manor", "scene": "scenes/GreenCity"})"));
    EXPECT_TRUE(town.has_lord_manor());
    EXPECT_EQ(town.lord_manor_placed_count(), 1);
}

TEST(BuildState, SaveRoundTripAndSnapshotsAreCopies) {
    game::BuildState town;
    town.add_to_bag("wall_stone", 2);
    town.placed.push_back(parse(R"({"uid": "b_1", "type": "lord_manor", "scene": "scenes/GreenCity",
                                    "pos": [1.0, 0.0, 2.0], "yaw": 0.5, "hp": 60000, "beds": [null], "ever_occupied": false})"));
    town.citizens.push_back(parse(R"({"uid": "c_1", "house": "b_1", "gear_pool": [], "last_produce": 1000})"));
    town.refugee_pool.set("smith", parse(R"({"rescued": true})"));
    town.team_slot = "c_1";
    town.city_scene = "scenes/GreenCity";
    town.town_store_ad_extra = 3;
    town.continuous_place = false;

    // Goes through text, as a save on disk would, so a value that JSON cannot carry shows up in
    // the comparison below.
    const eng::Dict saved = eng::json::parse_or_null(eng::json::print(town.collect_save_state())).as_dict();
    // The keys are compared in order; a field added to the saved form has to be entered here as
    // well.
    EXPECT_EQ(saved.keys(), eng::Array({"placed", "bag", "bag_capacity", "refugee_pool", "citizens", "team_slot",
                                        "town_store", "town_store_ad_extra", "city_scene", "continuous_place"}));
    town.add_to_bag("wall_stone");  // later changes stay out of a taken snapshot
    EXPECT_EQ(eng::whole(eng::array_of(saved, "bag")[0].as_dict(), "count"), 2);

    game::BuildState restored;
    restored.apply_saved_state(saved);
    // Comparing the whole record means that restoring a complete save neither drops a field nor
    // mends one that was fine.
    EXPECT_EQ(restored.collect_save_state(), saved);
}

// The record a town is restored from lives on: on Android the cloud buffer's record
// is what the next continue reads, so play that was never saved must not reach it.
TEST(BuildState, RestoredTownDoesNotWriteIntoTheSavedRecord) {
    // Each container holds nested data that a restore could end up sharing, and c_1 lacks its gear
    // pool so that the restore has something to mend.
    const eng::Dict saved = parse(R"({"placed": [{"uid": "b_1", "type": "house_small", "hp": 100}],
                                      "bag": [{"type": "wall_stone", "count": 2}],
                                      "refugee_pool": {"smith": {"rescued": false}},
                                      "citizens": [{"uid": "c_1"}],
                                      "town_store": [{"type": "potion", "count": 1}]})");
    // The copy has to be deep. A shallow one would share the inner records with saved, and a write
    // into them would change both sides and go unnoticed.
    const eng::Dict before = saved.duplicate(true);

    game::BuildState town;
    town.apply_saved_state(saved);
    // The changes reach different depths: a count inside a stack, a field of a building, the
    // length of a list, an inner dictionary, a citizen and a cleared list. A restore that copied
    // just the outer level would fail on the inner ones.
    town.add_to_bag("wall_stone", 5);
    town.placed[0].as_dict().set("hp", 1);
    town.placed.push_back(parse(R"({"uid": "b_2", "type": "lord_manor"})"));
    town.refugee_pool["smith"].as_dict().set("rescued", true);
    town.citizens[0].as_dict().set("last_produce", 42);
    town.town_store.clear();

    EXPECT_EQ(saved, before);
    EXPECT_FALSE(eng::array_of(saved, "citizens")[0].as_dict().has("gear_pool")) << "the mends are the town's own";
}

TEST(BuildState, RestoreMendsWhatOlderOrDamagedSavesLack) {
    // The fraction is there to show the cut to whole seconds: 1'700'000'000.75 is stored as
    // 1'700'000'000 below.
    eng::clock::set_fake_unix_time(1'700'000'000.75);
    game::BuildState town;
    town.apply_saved_state(parse(R"({"placed": {"not": "a list"}, "bag": [{"type": "wall_wood", "count": 1}],
                                     "bag_capacity": 12, "refugee_pool": [1], "town_store_ad_extra": 99,
                                     "citizens": [{"uid": "c_1"}, {"uid": "c_2", "gear_pool": [1], "last_produce": 5}, 3]})"));
    EXPECT_TRUE(town.placed.empty());
    EXPECT_EQ(town.bag_count("wall_wood"), 1);
    // The saved 12 does not shrink the bag; the restore comes back with 60.
    EXPECT_EQ(town.bag_capacity, 60);
    EXPECT_TRUE(town.refugee_pool.empty());
    // Clamped to the range 0 to 10: 99 becomes 10 here, and -4 becomes 0 further down.
    EXPECT_EQ(town.town_store_ad_extra, 10);
    EXPECT_TRUE(town.continuous_place) << "a save without the switch keeps it on";
    EXPECT_EQ(town.team_slot, "");

    const eng::Dict first = town.citizens[0].as_dict();
    EXPECT_TRUE(first.get("gear_pool").is_array());
    EXPECT_EQ(eng::whole(first, "last_produce"), 1'700'000'000) << "no production owed since 1970";
    // Mending fills what is missing and leaves valid values alone, even a production time as old
    // as 5.
    const eng::Dict second = town.citizens[1].as_dict();
    EXPECT_EQ(eng::array_of(second, "gear_pool").size(), 1);
    EXPECT_EQ(eng::whole(second, "last_produce"), 5);

    town.apply_saved_state(parse(R"({"continuous_place": false, "town_store_ad_extra": -4})"));
    EXPECT_FALSE(town.continuous_place);
    EXPECT_EQ(town.town_store_ad_extra, 0);

    // Gives the empty record something to clear: a restore replaces the town, it does not merge
    // into it.
    town.add_to_bag("lord_manor");
    town.apply_saved_state(eng::Dict());  // a save from before the town: a fresh town
    EXPECT_FALSE(town.has_lord_manor());
    EXPECT_TRUE(town.continuous_place);
    // The fake time is shared by the whole process, so a later test would go on reading it.
    eng::clock::use_real_clock();
}

TEST(BuildState, TamperedStackCountsStayAtTheEndsOfTheRange) {
    // 1e300 reads as the most a stack holds; sums and additions stop there, not wrap.
    // Stacks of no pieces are no stacks: a restore drops them.
    game::BuildState town;
    // Two stacks of one type are merged, so this covers the sum of two huge counts as well as the
    // reading of one.
    town.apply_saved_state(parse(R"({"bag": [{"type": "lord_manor", "count": 1e300}, {"type": "lord_manor", "count": 1e300},
                                             {"type": "wall", "count": -1e300}, {"type": "wall", "count": -1e300}]})"));
    EXPECT_EQ(town.bag_count("lord_manor"), BuildState::BAG_STACK_MAX);
    EXPECT_TRUE(town.has_lord_manor());
    EXPECT_EQ(town.bag_count("wall"), 0);
    EXPECT_EQ(town.bag.size(), 1) << "one stack per type";
    EXPECT_TRUE(town.add_to_bag("lord_manor", 5));
    // A refund is a path of its own that ignores the bag's capacity, so its upper limit needs its
    // own check.
    town.refund_to_bag("lord_manor", 5);
    // Reads the stored number itself: bag_count alone could hide an oversized stack by limiting
    // what it returns.
    EXPECT_EQ(eng::whole(town.bag[0].as_dict(), "count"), BuildState::BAG_STACK_MAX);
}

TEST(BuildStateRef, FindsTheRegisteredRecordElseKeepsOneOfItsOwn) {
    // With no tree there is still a record to work on. The addresses are compared because each
    // such call must give the same one, or changes made through one call would be lost to the
    // next.
    game::BuildState& detached = game::build_state_ref::get_state(nullptr);
    EXPECT_EQ(&game::build_state_ref::get_state(nullptr), &detached);

    eng::SceneTree tree;
    EXPECT_EQ(&game::build_state_ref::get_state(&tree), &detached);
    eng::Node* impostor = tree.root()->make_child<eng::Node>("BuildState");  // the right name, not a record
    EXPECT_EQ(&game::build_state_ref::get_state(&tree), &detached);
    tree.root()->remove_child(impostor);

    // The tree takes ownership; the plain pointer is kept for comparing addresses.
    auto* registered = tree.add_shared_node(std::make_unique<game::BuildState>());
    EXPECT_EQ(&game::build_state_ref::get_state(&tree), registered);

    tree.change_scene_to_node(std::make_unique<eng::Node>("GreenCity"), "scenes/GreenCity");
    tree.step(0.0);
    EXPECT_EQ(&game::build_state_ref::get_state(&tree), registered) << "the record outlives scene changes";
    // find answers null where get_state would hand out the detached record, so it suits callers
    // that must know whether a town is registered.
    EXPECT_EQ(game::build_state_ref::find(&tree), registered);
    EXPECT_EQ(game::build_state_ref::find(nullptr), nullptr) << "the detached record is never found";
}

}  // namespace
