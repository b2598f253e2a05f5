/*
 * Checks the run state that outlives a single scene: the chosen hero, two saves handed over once,
 * the slain list, the states of unique characters and the dungeon progress. The state is shared by
 * the whole process, so the fixture resets it before and after each test. Values go in through
 * setters or restore calls and come back through getters, snapshots or the save form. Two themes
 * recur: whether a record is shared with the caller or copied, and how restored data that is
 * malformed or out of range is brought back within bounds.
 */
#include "game/base/game_state.h"

#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "support/game_data_fixture.h"

namespace gs = game::game_state;

namespace {

class GameStateTest : public GameDataTest {
protected:
    // The base class sets up first and is torn down last, so the state is reset while the game
    // data fixture is in place.
    void SetUp() override {
        GameDataTest::SetUp();
        gs::reset();
    }
    void TearDown() override {
        gs::reset();
        GameDataTest::TearDown();
    }
};

TEST_F(GameStateTest, HeroIsKnownOnlyWhenTheCatalogueHoldsIt) {
    // With its own data root the catalogue holds just the one hero written below, so the unknown
    // id is sure to be missing from it.
    use_own_data_root();
    write_data("data/characters.json", R"({"characters": {"male_a": {"name": "亚瑟", "level": 3}}})");

    EXPECT_FALSE(gs::has_character());
    EXPECT_TRUE(gs::get_character().empty());

    // The id is stored as given and looked up only when asked for. An unknown id therefore reads
    // back unchanged while has_character() stays false and the hero comes out empty.
    gs::set_character("no_such_hero");
    EXPECT_EQ(gs::get_character_id(), "no_such_hero");  // kept unchecked
    EXPECT_FALSE(gs::has_character());
    EXPECT_TRUE(gs::get_character().empty());

    gs::set_character("male_a");
    EXPECT_TRUE(gs::has_character());
    EXPECT_EQ(gs::get_character().name(), "亚瑟");
    EXPECT_EQ(gs::get_character().level(), 3);
}

TEST_F(GameStateTest, PendingAndTransitionSavesAreTakenOnceAndNotCopied) {
    const eng::Dict pending{{"scene", "scenes/ForestCamp"}};
    const eng::Dict transition{{"scene", "scenes/GreenCity"}};
    gs::set_pending_save(pending);
    gs::set_transition_save(transition);
    ASSERT_TRUE(gs::has_pending_save());
    ASSERT_TRUE(gs::has_transition_save());

    // same() asks for the identical record, not an equal one, so a copy made on the way in or out
    // would fail. Taking must also replace the stored record instead of emptying it, or the
    // caller's contents would vanish with it.
    const eng::Dict taken = gs::take_pending_save();
    EXPECT_TRUE(taken.same(pending));
    EXPECT_FALSE(gs::has_pending_save());
    EXPECT_TRUE(gs::take_pending_save().empty());
    // Taking leaves a new empty record: the one handed out keeps its contents.
    EXPECT_EQ(taken.size(), 1);

    EXPECT_TRUE(gs::take_transition_save().same(transition));
    EXPECT_TRUE(gs::take_transition_save().empty());

    // Clearing follows the same rule: the state lets go of the record, and the caller's own handle
    // still has its one entry.
    gs::set_pending_save(pending);
    gs::clear_pending_save();
    EXPECT_FALSE(gs::has_pending_save());
    EXPECT_EQ(pending.size(), 1);
}

TEST_F(GameStateTest, SlainListKeepsMarkingOrder) {
    gs::register_slain("ghost_wizard");
    gs::register_slain("hunter");
    gs::register_slain("ghost_wizard");  // again: no change of place
    // An empty id is not an entry; the list below has two names after four calls.
    gs::register_slain("");
    EXPECT_EQ(gs::slain_list(), eng::Array({"ghost_wizard", "hunter"}));

    gs::clear_slain("ghost_wizard");
    EXPECT_FALSE(gs::is_slain("ghost_wizard"));
    gs::register_slain("ghost_wizard");  // cleared and marked again: last
    EXPECT_EQ(gs::slain_list(), eng::Array({"hunter", "ghost_wizard"}));

    // Restoring replaces the list instead of adding to it, so "hunter" is gone. The number becomes
    // the text "7.0", while the empty text and the null are dropped.
    gs::restore_slain(eng::Array{"blacksmith", 7.0, "", nullptr});
    EXPECT_EQ(gs::slain_list(), eng::Array({"blacksmith", "7.0"}));
    EXPECT_FALSE(gs::is_slain("hunter"));
    EXPECT_TRUE(gs::is_slain("7.0"));
}

TEST_F(GameStateTest, UniqueStatesAreSharedWhenReadAndCopiedInSnapshots) {
    const eng::Dict knight{{"level", 5}, {"teamed", true}};
    gs::set_unique_state("apprentice_knight", knight);
    gs::set_unique_state("apprentice_knight", eng::Dict());  // an empty state never erases
    gs::set_unique_state("", eng::Dict{{"level", 1}});
    EXPECT_TRUE(gs::get_unique_state("apprentice_knight").same(knight));
    EXPECT_TRUE(gs::get_unique_state("").empty());
    EXPECT_TRUE(gs::get_unique_state("unknown").empty());

    // The snapshot has to be copied to its full depth. Writing 99 into the nested record would
    // otherwise reach the live state, and through the shared handle the knight above as well.
    eng::Dict snapshot = gs::unique_states_snapshot();
    snapshot["apprentice_knight"].as_dict().set("level", 99);
    EXPECT_EQ(eng::whole(knight, "level"), 5);

    // Restoring replaces the earlier states. A value that is not a record ("broken") is dropped,
    // and the number key 7 is found under the text "7".
    gs::restore_unique_states(eng::Dict{{"hunter", eng::Dict{{"hp", 10}}}, {"broken", 3}, {7, eng::Dict{{"hp", 1}}}});
    EXPECT_TRUE(gs::get_unique_state("apprentice_knight").empty());
    EXPECT_EQ(eng::whole(gs::get_unique_state("hunter"), "hp"), 10);
    EXPECT_TRUE(gs::get_unique_state("broken").empty());
    EXPECT_EQ(eng::whole(gs::get_unique_state("7"), "hp"), 1);

    gs::clear_unique_state("hunter");
    EXPECT_TRUE(gs::get_unique_state("hunter").empty());
    // Here an empty record does erase everything, unlike an empty state passed to
    // set_unique_state().
    gs::restore_unique_states(eng::Dict());
    EXPECT_TRUE(gs::unique_states_snapshot().empty());
}

// The rows fit one egg per 5 floors and one backpack per 66, counted as whole steps up to the
// record less whole steps up to the claim. For 14 and 9 that is 2 - 1 = 1 egg; for 132 and 65 it
// is 26 - 13 = 13 eggs and 2 - 0 = 2 backpacks. Subtracting the floors first would give the same 1
// egg for 14 and 9, but none for a record of 10 and a claim of 9.
TEST_F(GameStateTest, DungeonClaimableCountsStepsAboveTheClaim) {
    struct Case {
        int64_t record, claimed, eggs, backpacks;
    };
    const Case cases[] = {
        {10, 0, 2, 0}, {66, 0, 13, 1}, {12, 10, 0, 0}, {14, 9, 1, 0},
        {132, 65, 13, 2}, {5, 20, 0, 0},  // a claim set above the record gives nothing, never less
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        gs::set_dungeon_record(c.record);
        gs::set_dungeon_claimed(c.claimed);
        const eng::Dict due = gs::dungeon_claimable();
        // The fallback of -1 makes a missing key fail, where 0 would pass as "nothing due".
        EXPECT_EQ(eng::whole(due, "pet_egg", -1), c.eggs) << c.record << "/" << c.claimed;
        EXPECT_EQ(eng::whole(due, "backpack", -1), c.backpacks) << c.record << "/" << c.claimed;
    }
}

TEST_F(GameStateTest, DungeonRestoreAppliesDefaultsAndBounds) {
    struct Case {
        const char* json;
        int64_t record, floor, claimed, left, left_floor;
    };
    // Expected values follow the JSON as record, floor, claimed, left and left_floor. Fractions
    // are cut, not rounded (5.99 gives 5); text, null and booleans count as absent. A claim is
    // held to the record, and both floors to the one after it, so a record of 7 allows 8. The huge
    // numbers do not fit a 64-bit integer and must be bounded before they are converted or have
    // one added.
    const Case cases[] = {
        {R"({"record": 3, "floor": 4, "claimed": 1})", 3, 4, 1, -1, 0},
        {R"({"record": 8, "left": 2, "left_floor": 6})", 8, 0, 0, 2, 6},
        {R"({"left": -5, "left_floor": -3})", 0, 0, 0, -1, 0},  // any negative count is "none"
        {R"({"left": -1, "left_floor": 9})", 0, 0, 0, -1, 0},  // no count kept: no floor for it
        {R"({"record": 4, "claimed": 9})", 4, 0, 4, -1, 0},
        {R"({"record": -7, "floor": -2, "claimed": 3})", 0, 0, 0, -1, 0},
        {R"({"record": 12.9, "floor": 3.5, "claimed": 5.99, "left": 1.7, "left_floor": 2.2})", 12, 3, 5, 1, 2},
        {R"({"record": "12", "floor": null, "left": true})", 0, 0, 0, -1, 0},
        {R"({})", 0, 0, 0, -1, 0},
        // Beyond what play reaches: the floor after the record at most, ten monsters at most.
        {R"({"record": 7, "floor": 1e18, "left": 99, "left_floor": 1e18})", 7, 8, 0, 10, 8},
        {R"({"record": 9223372036854775807, "floor": 0, "claimed": 1e300, "left": -1e300, "left_floor": 4})",
         gs::DUNGEON_MAX_FLOOR, 0, gs::DUNGEON_MAX_FLOOR, -1, 0},
        {R"({"record": 1e300, "floor": 1e300, "left": 3, "left_floor": 1e300})", gs::DUNGEON_MAX_FLOOR,
         gs::DUNGEON_MAX_FLOOR, 0, 3, gs::DUNGEON_MAX_FLOOR},
    };
    // Nothing is reset between rows, so each restore must overwrite all five values. The row with
    // only negative "left" values follows a record of 8 and still expects 0.
    for (const Case& c : cases) {
        gs::dungeon_restore(eng::json::parse_or_null(c.json).as_dict());
        EXPECT_EQ(gs::dungeon_record(), c.record) << c.json;
        EXPECT_EQ(gs::dungeon_floor(), c.floor) << c.json;
        EXPECT_EQ(gs::dungeon_claimed(), c.claimed) << c.json;
        EXPECT_EQ(gs::dungeon_left(), c.left) << c.json;
        EXPECT_EQ(gs::dungeon_left_floor(), c.left_floor) << c.json;
    }
}

TEST_F(GameStateTest, DungeonProgressSurvivesItsSaveForm) {
    // Every value lies within the bounds of the restore (floor 41 is just the one after record
    // 40), so a difference afterwards comes from the save form and not from a limit.
    gs::set_dungeon_record(40);
    gs::set_dungeon_floor(41);
    gs::set_dungeon_claimed(35);
    gs::set_dungeon_left(2);
    gs::set_dungeon_left_floor(6);
    const eng::Dict saved = eng::json::parse_or_null(eng::json::print(gs::dungeon_to_save())).as_dict();
    EXPECT_EQ(saved.size(), 5);

    // Without this reset the old values would still be in place and the comparison could pass with
    // a restore that did nothing.
    gs::reset();
    gs::dungeon_restore(saved);
    EXPECT_EQ(gs::dungeon_to_save(), saved);
    EXPECT_EQ(gs::dungeon_left(), 2);
    EXPECT_EQ(gs::dungeon_left_floor(), 6);
}

TEST_F(GameStateTest, ResetClearsTheWholeRunState) {
    gs::set_character("male_a");
    gs::set_pending_save(eng::Dict{{"scene", "x"}});
    gs::set_transition_save(eng::Dict{{"scene", "y"}});
    gs::register_slain("hunter");
    gs::set_unique_state("apprentice_knight", eng::Dict{{"level", 5}});
    gs::dungeon_restore(eng::Dict{{"record", 20}, {"floor", 21}, {"claimed", 10}, {"left", 3}, {"left_floor", 21}});

    gs::reset();

    EXPECT_EQ(gs::get_character_id(), "");
    EXPECT_FALSE(gs::has_pending_save());
    EXPECT_FALSE(gs::has_transition_save());
    EXPECT_TRUE(gs::slain_list().empty());
    EXPECT_TRUE(gs::unique_states_snapshot().empty());
    // "No monsters counted" is -1; 0 would be a real count, so the default for "left" differs from
    // the others.
    EXPECT_EQ(gs::dungeon_to_save(),
              eng::Dict({{"record", 0}, {"floor", 0}, {"claimed", 0}, {"left", -1}, {"left_floor", 0}}));
}

}  // namespace
