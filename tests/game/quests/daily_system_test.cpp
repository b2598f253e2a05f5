/*
 * Checks the daily record and the quest states without any monster pick: the roll to a new day,
 * the count of dungeon entries, and what loading a save keeps or drops. Tests put a state in place
 * with from_save, call one operation and compare what to_save returns. Both modules keep their
 * state for the whole process, and a day roll in the daily module also restarts the practice quest
 * in the other, so the fixture resets the two together.
 */
#include "game/quests/daily_system.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "game/quests/quest_system.h"
#include "local_day.h"

namespace {

namespace daily = game::daily_system;
namespace quests = game::quest_system;

class DailySystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        daily::reset();
        quests::reset();
    }
    void TearDown() override {
        eng::clock::use_real_clock();
        daily::reset();
        quests::reset();
    }
};

TEST_F(DailySystemTest, NewDayClearsTheDayAndAcceptsThePracticeQuestAgain) {
    eng::clock::set_fake_unix_time(local_noon(2024, 3, 9));
    EXPECT_EQ(daily::today_text(), "2024-03-09");
    // Every field differs from its reset value, so the comparison after the roll shows that each
    // one was cleared.
    daily::from_save(eng::Dict{{"last_date", "2024-03-08"}, {"entered", 2}, {"refreshed", true}, {"cleared", true},
                               {"hunt_id", "green_blob"}, {"hunt_name", "绿史莱姆"}, {"forge_id", "bat"}, {"forge_name", "蝙蝠"}});
    quests::from_save(eng::Dict{{"daily_jungle_practice", eng::Dict{{"state", 2}, {"progress", 1}}}});

    daily::auto_reset_on_new_day();
    // Comparing the whole dictionary also catches a key that is missing or added.
    EXPECT_EQ(daily::to_save(), eng::Dict({{"last_date", "2024-03-09"}, {"entered", 0}, {"refreshed", false},
                                           {"cleared", false}, {"hunt_id", ""}, {"hunt_name", ""},
                                           {"forge_id", ""}, {"forge_name", ""}}));
    EXPECT_EQ(quests::state_of("daily_jungle_practice"), quests::State::ACTIVE);
    EXPECT_EQ(eng::whole(eng::dict_of(quests::to_save(), "daily_jungle_practice"), "progress"), 0);

    // The same day again changes nothing.
    daily::from_save(eng::Dict{{"last_date", "2024-03-09"}, {"entered", 1}});
    quests::from_save(eng::Dict{{"daily_jungle_practice", eng::Dict{{"state", 2}}}});
    // Moves from noon to one o'clock, still the same date. The finished quest would turn active
    // again if the day were rolled.
    eng::clock::advance_fake(3600);
    daily::auto_reset_on_new_day();
    EXPECT_EQ(eng::whole(daily::to_save(), "entered"), 1);
    EXPECT_EQ(quests::state_of("daily_jungle_practice"), quests::State::READY);

    // A clock set back is a new day too.
    eng::clock::set_fake_unix_time(local_noon(2024, 3, 1));
    // Going from the 9th back to the 1st resets as well, so the dates are compared for being
    // different, not for being later.
    daily::auto_reset_on_new_day();
    EXPECT_EQ(eng::text(daily::to_save(), "last_date"), "2024-03-01");
    EXPECT_EQ(eng::whole(daily::to_save(), "entered"), 0);
}

// A load does not merge into the current record: fields absent from the save fall back to their
// reset values. Fractions are cut off, so 2.9 entries become 2.
TEST_F(DailySystemTest, FromSaveStartsFromTheResetRecord) {
    daily::from_save(eng::Dict{{"last_date", "2024-03-08"}, {"entered", 2.9}, {"hunt_id", "bat"}});
    EXPECT_EQ(eng::whole(daily::to_save(), "entered"), 2);
    daily::from_save(eng::Dict{{"cleared", true}});
    EXPECT_EQ(daily::to_save(), eng::Dict({{"last_date", ""}, {"entered", 0}, {"refreshed", false}, {"cleared", true},
                                           {"hunt_id", ""}, {"hunt_name", ""}, {"forge_id", ""}, {"forge_name", ""}}));
    // Something that is not a dictionary gives the plain reset record, which also drops the
    // cleared flag set just before.
    daily::from_save(eng::Var("garbage"));
    EXPECT_EQ(eng::text(daily::to_save(), "last_date"), "");
    EXPECT_FALSE(eng::flag(daily::to_save(), "cleared"));
}

// The limit is 1, or 2 once refreshed, and the remainder stops at 0: with 5 entered and no
// refresh, 1 - 5 gives 0 instead of -4. A refresh may be taken even while an entry is left.
TEST_F(DailySystemTest, OneEntryADayAndOneMoreAfterTheDaysOnlyRefresh) {
    struct Case {
        int entered;
        bool refreshed;
        int64_t max, remaining;
        bool can_enter, can_refresh;
    } cases[] = {
        {0, false, 1, 1, true, true},
        {1, false, 1, 0, false, true},
        {1, true, 2, 1, true, false},
        {2, true, 2, 0, false, false},
        {5, false, 1, 0, false, true},  // more than allowed (an old save) is never negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entered << " entered, refreshed " << c.refreshed);
        // These records have no date, yet their counts stand, so the queries below do not roll the
        // day themselves.
        daily::from_save(eng::Dict{{"entered", c.entered}, {"refreshed", c.refreshed}});
        EXPECT_EQ(daily::max_entries(), c.max);
        EXPECT_EQ(daily::remaining_entries(), c.remaining);
        EXPECT_EQ(daily::can_enter(), c.can_enter);
        EXPECT_EQ(daily::can_refresh_ad(), c.can_refresh);
    }

    // Today's date is needed here, because a refresh rolls the day first and would clear the entry
    // just counted under any other date.
    daily::from_save(eng::Dict{{"last_date", daily::today_text()}});
    daily::on_dungeon_entered();
    EXPECT_FALSE(daily::can_enter());
    daily::refresh_dungeon();
    daily::refresh_dungeon();
    EXPECT_EQ(daily::max_entries(), 2) << "a second refresh adds nothing";
    daily::on_dungeon_entered();
    EXPECT_EQ(eng::whole(daily::to_save(), "entered"), 2);
    EXPECT_TRUE(eng::flag(daily::to_save(), "refreshed"));
    EXPECT_FALSE(daily::can_enter());

    // A refresh granted on a record from another day counts for today: the day is rolled
    // first, so opening the screen afterwards does not drop it.
    daily::from_save(eng::Dict{{"last_date", "2000-01-01"}, {"entered", 1}});
    // The roll sets the entries to 0 and the refresh then raises the limit to 2, so 2 remain. In
    // the opposite order the later roll would wipe the refresh and leave 1.
    daily::refresh_dungeon();
    daily::auto_reset_on_new_day();
    EXPECT_EQ(daily::remaining_entries(), 2);
    EXPECT_FALSE(daily::can_refresh_ad());
}

// Loading replaces the whole set of states, so old_quest disappears. An entry that is not an
// object, or whose state is out of range like 9, reads as not accepted.
TEST(QuestSystem, FromSaveReplacesEveryStateWithTheObjectEntries) {
    quests::from_save(eng::Dict{{"old_quest", eng::Dict{{"state", 1}}}});
    quests::from_save(eng::Dict{
        {"frost_manor_grant", eng::Dict{{"state", 3.0}, {"progress", 1.0}, {"sub", eng::Dict{{"items", eng::Array{1}}}}}},
        {"broken", "not an object"},
        {"from_the_future", eng::Dict{{"state", 9}}},
    });
    EXPECT_EQ(quests::state_of("old_quest"), quests::State::NONE);
    EXPECT_EQ(quests::state_of("frost_manor_grant"), quests::State::DONE);
    EXPECT_EQ(quests::state_of("broken"), quests::State::NONE);
    EXPECT_EQ(quests::state_of("from_the_future"), quests::State::NONE);
    // Whole-valued doubles come back as integers, a missing stage is filled in as 0, and the
    // nested sub data survives unchanged.
    EXPECT_EQ(eng::dict_of(quests::to_save(), "frost_manor_grant"),
              eng::Dict({{"state", 3}, {"progress", 1}, {"stage", 0}, {"sub", eng::Dict{{"items", eng::Array{1}}}}}));

    // The save gets a copy: a later change of the states does not reach it.
    const eng::Dict saved = quests::to_save();
    quests::reset_to_none("frost_manor_grant");
    EXPECT_EQ(quests::state_of("frost_manor_grant"), quests::State::NONE);
    EXPECT_TRUE(saved.has("frost_manor_grant"));

    // A save that is not a dictionary leaves no states at all, not even the earlier ones.
    quests::from_save(eng::Var(42));
    EXPECT_TRUE(quests::to_save().empty());
    // This test has no fixture, so it has to clear the shared states itself.
    quests::reset();
}

}  // namespace
