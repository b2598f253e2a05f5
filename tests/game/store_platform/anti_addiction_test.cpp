/*
 * Checks the play-time and spending rules for minors with the calendar and tick clock pinned. The
 * rules keep their state in a namespace and not in an object, so a test that leaves a date,
 * verdict or payment behind would change the next one; hence the resets around the cases. The
 * usual path is a log-in answered by the fake plug-in, a platform verdict passed to _on_checked,
 * an age tier, and then can_play, whose refusal is read back through block_reason and block_text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "game/store_platform/anti_addiction.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_sdk.h"

using namespace game;
namespace aa = game::anti_addiction;

namespace {

// A logged-in account under the facade, with the rules bound to it.
struct Compliance : ::testing::Test {
    eng::SceneTree tree;
    FakeStorePlugin* plugin = nullptr;
    TapTapSDK* sdk = nullptr;

    void SetUp() override {
        aa::reset_state();
        aa::clear_time_override();
        plugin = tree.add_shared_node(std::make_unique<FakeStorePlugin>());
        sdk = tree.add_shared_node(std::make_unique<TapTapSDK>());
        // Binding comes after the facade is in the tree: with a tree that has none, bind does
        // nothing and play stays refused as unauthed.
        aa::bind(&tree);
    }
    void TearDown() override {
        aa::clear_time_override();
        aa::reset_state();
        // One test switches to fake ticks; restoring here also covers a run of that test that ends
        // early.
        eng::clock::use_real_clock();
    }
    // Leaves the player allowed by log-in and verdict, so only the clock decides next. The second
    // flag of _on_checked marks a minor; the adult test passes false there.
    void minor_logged_in() {
        plugin->answer_login(200);
        aa::_on_checked(true, true, 0);
        aa::set_age_tier(aa::MINOR_16_18);
    }
    void at(int y, int mo, int d, int h, int mi = 0, int s = 0) { aa::set_time_override(y, mo, d, h, mi, s); }
};

}  // namespace

// Sunday is 0 and Saturday 6. 2000-02-29 covers the leap day of a century year, which exists
// because 2000 divides by 400.
TEST(AntiAddiction, WeekdaysOfTheCivilCalendar) {
    struct Case {
        int y, m, d, weekday;
    };
    // Only the first element names Case: it fixes the type of the braced list, and the others
    // convert to it.
    for (Case c : {Case{2026, 1, 1, 4}, {2026, 2, 15, 0}, {2026, 5, 1, 5}, {2026, 10, 1, 4}, {2026, 10, 16, 5},
                   {2026, 10, 17, 6}, {2026, 10, 18, 0}, {2026, 10, 19, 1}, {1970, 1, 1, 4}, {2000, 2, 29, 2}})
        EXPECT_EQ(aa::weekday_of(c.y, c.m, c.d), c.weekday) << c.y << "-" << c.m << "-" << c.d;
}

TEST(AntiAddiction, PlayDaysFollowTheHolidayTableThenTheWeekday) {
    struct Case {
        int m, d;
        bool play;
    };
    // Without a table entry, Friday to Sunday are play days, as 10-16 to 10-19 show. The table
    // overrides both ways: Monday 2-23 is open, Sunday 1-4 is closed.
    const Case cases[] = {
        {10, 16, true}, {10, 17, true}, {10, 18, true}, {10, 19, false}, {10, 22, false}, {1, 1, true},
        {1, 3, true},   {2, 15, true},  {2, 20, true},  {2, 23, true},   {2, 24, false},  {4, 5, true},
        {5, 3, true},   {6, 20, true},  {9, 26, true},  {10, 3, true},   {10, 8, false},
        // working days declared in exchange for holidays, though they fall on weekends
        {1, 4, false},  {2, 14, false}, {2, 28, false}, {5, 9, false},   {9, 20, false},  {10, 10, false},
    };
    for (const Case& c : cases) {
        aa::set_time_override(2026, c.m, c.d, 12, 0, 0);
        EXPECT_EQ(aa::is_play_day(), c.play) << "2026-" << c.m << "-" << c.d;
    }
    // No fixture cleans up after this test, so the fixed date is dropped by hand.
    aa::clear_time_override();
}

TEST_F(Compliance, MinorIsJudgedByDateThenHourThenDailyTime) {
    minor_logged_in();
    struct Case {
        int m, d, h, mi, s;
        bool allowed;
        const char* reason;
    };
    // The window is 20:00 inclusive to 21:00 exclusive: 19:59:59 and 21:00:00 are refused,
    // 20:59:59 is allowed. The first row breaks both the date and the hour rule and must report
    // the date.
    const Case cases[] = {
        {10, 19, 19, 0, 0, false, "minor_day"},  // Monday: the date is judged first
        {10, 19, 20, 30, 0, false, "minor_day"},
        {10, 16, 19, 59, 59, false, "minor_time"},
        {10, 16, 20, 0, 0, true, ""},
        {10, 16, 20, 59, 59, true, ""},
        {10, 16, 21, 0, 0, false, "minor_time"},
        {2, 23, 20, 30, 0, true, ""},  // a Monday in the Spring Festival
        {1, 4, 20, 30, 0, false, "minor_day"},
        {10, 1, 20, 30, 0, true, ""},  // a Thursday holiday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s);
        aa::_on_checked(true, true, 0);  // a playable verdict clears the reason
        at(2026, c.m, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(aa::can_play(&tree), c.allowed);
        EXPECT_EQ(aa::block_reason(), c.reason);
    }
}

TEST_F(Compliance, AdultPlaysAnyTimeAndNobodyPlaysWithoutALogin) {
    // A Monday afternoon is closed to minors as well, yet the missing log-in is the reason
    // reported.
    at(2026, 10, 19, 14);
    EXPECT_FALSE(aa::can_play(&tree));
    EXPECT_EQ(aa::block_reason(), "unauthed");
    EXPECT_NE(aa::block_text().find("登录"), std::string::npos);

    aa::reset_state();
    plugin->answer_login(200);
    EXPECT_FALSE(aa::can_play(&tree)) << "no verdict yet";
    EXPECT_EQ(aa::block_reason(), "not_playable");

    aa::_on_checked(true, false, 0);
    EXPECT_TRUE(aa::can_play(&tree));
    at(2026, 10, 21, 3);
    EXPECT_TRUE(aa::can_play(&tree));
    // -1 stands for no limit, so it must not be read as time used up.
    EXPECT_EQ(aa::remaining_sec(), -1.0);
}

TEST_F(Compliance, DailyHourIsCountedAndAPlatformValueCapsIt) {
    minor_logged_in();
    at(2026, 10, 16, 20);
    // 1800 + 1799 = 3599 seconds leave one second of the hour; the next tick reaches 3600 and
    // blocks.
    aa::tick(&tree, 1800);
    aa::tick(&tree, 1799);
    EXPECT_TRUE(aa::can_play(&tree));
    aa::tick(&tree, 1);
    EXPECT_FALSE(aa::can_play(&tree));
    EXPECT_EQ(aa::block_reason(), "minor_exhausted");
    EXPECT_TRUE(aa::is_curfew_active());

    at(2026, 10, 17, 20);  // the next day needs a new verdict
    aa::tick(&tree, 0);
    EXPECT_FALSE(aa::can_play(&tree));
    aa::_on_checked(true, true, 0);
    aa::tick(&tree, 60);
    EXPECT_TRUE(aa::can_play(&tree));
    // 3600 - 60 = 3540: the hour used up on the 16th is not carried over.
    EXPECT_DOUBLE_EQ(aa::remaining_sec(), 3540.0);

    // The tick clock is faked before set_server_remain, so the 301 seconds added later are
    // measured on the same clock as the value's arrival.
    eng::clock::set_fake_ticks_msec(1'000'000);
    aa::reset_state();
    minor_logged_in();
    at(2026, 10, 23, 20);
    aa::set_server_remain(1800);
    // At 20:00 both the window and the daily hour still offer 3600 seconds, so the platform's 1800
    // is the smallest and wins.
    EXPECT_DOUBLE_EQ(aa::remaining_sec(), 1800.0);
    at(2026, 10, 23, 20, 45);
    eng::clock::advance_fake(301);
    // From 20:45 the window closes in 15 minutes, which is 900 seconds.
    EXPECT_DOUBLE_EQ(aa::remaining_sec(), 900.0) << "the platform's value is stale after five minutes";
    at(2026, 10, 19, 20, 30);
    EXPECT_DOUBLE_EQ(aa::remaining_sec(), 0.0);
}

TEST(AntiAddiction, AgeRangesAndBlockTexts) {
    aa::reset_state();
    for (auto [range, tier] : {std::pair{18, aa::ADULT}, {0, aa::MINOR_UNDER_8}, {8, aa::MINOR_8_16},
                               {16, aa::MINOR_16_18}}) {
        aa::set_age_from_range(range);
        EXPECT_EQ(aa::tier(), tier) << range;
    }
    // This relies on 16 being the last range of the loop above, which left the tier at
    // MINOR_16_18.
    aa::set_age_from_range(-1);
    EXPECT_EQ(aa::tier(), aa::MINOR_16_18) << "an unknown range leaves the tier";

    for (auto [reason, part] : {std::pair{"minor_day", "20:00–21:00"}, {"minor_time", "21:00"},
                                {"minor_exhausted", "1 小时"}, {"age_restrict", "适龄"}, {"unverified", "实名"},
                                {"sdk_error", "联系客服"}, {"not_playable", "联系客服"}}) {
        // Sets the reason directly, so the texts can be checked without staging a log-in or a date
        // for them.
        aa::note_sdk_block(reason);
        EXPECT_NE(aa::block_text().find(part), std::string::npos) << reason;
    }
    aa::reset_state();
}

TEST(AntiAddiction, WithoutAFacadeBindDoesNothingAndPlayIsRefused) {
    eng::SceneTree bare;
    aa::reset_state();
    aa::bind(&bare);
    EXPECT_FALSE(aa::can_play(&bare));
    EXPECT_EQ(aa::block_reason(), "unauthed");
}

TEST_F(Compliance, PaymentsFollowTheAgeTierLimitsOverTheRunsTotal) {
    struct Step {
        int tier;
        std::vector<double> recorded;  // payments made first
        double amount;
        bool allowed;
    };
    // Ages 8 to 16 may pay 50 at once and 200 in total, 16 to 18 may pay 100 and 400. A limit is
    // inclusive: 150 + 50 = 200 passes, 200 + 0.01 does not. NaN needs its own refusal, because a
    // test such as amount > limit is false for it.
    const Step steps[] = {
        {aa::UNKNOWN, {}, 0.01, false},
        {aa::MINOR_UNDER_8, {}, 0.01, false},
        {aa::MINOR_8_16, {}, 50, true},
        {aa::MINOR_8_16, {}, 50.01, false},
        {aa::MINOR_8_16, {50, 50, 50, 50}, 0.01, false},
        {aa::MINOR_8_16, {50, 50, 50}, 50, true},
        {aa::MINOR_16_18, {}, 100, true},
        {aa::MINOR_16_18, {}, 100.01, false},
        {aa::MINOR_16_18, {100, 100, 100, 100}, 0.01, false},
        {aa::MINOR_16_18, {0.1, 0.2}, 99.7, true},  // sums in cents: 0.1 + 0.2 is not above 0.3
        {aa::ADULT, {}, 999999, true},
        {aa::ADULT, {}, -1, false},
        {aa::MINOR_16_18, {}, std::nan(""), false},
    };
    for (const Step& s : steps) {
        // The total outlives a step, so without this reset the payments of one row would count
        // against the next.
        aa::reset_state();
        aa::set_age_tier(s.tier);
        for (double paid : s.recorded) aa::record_payment(paid);
        EXPECT_EQ(aa::check_payment_limit(s.amount), s.allowed) << "tier " << s.tier << " amount " << s.amount;
    }
    // A refund-looking negative or a NaN never lowers the total.
    aa::reset_state();
    aa::record_payment(30);
    aa::record_payment(-1000);
    aa::record_payment(std::nan(""));
    EXPECT_EQ(aa::spent_this_run(), 30);
    aa::reset_state();
    EXPECT_EQ(aa::spent_this_run(), 0) << "only reset_state clears the total";
}
