/*
 * Exercises a clock whose wall time and ticks can be switched from the real source to fake values
 * and back. The fake state belongs to the whole process, so the fixture returns to the real clock
 * after each test. Tests of local dates also pin the process's time zone, since their expected
 * values hold in that zone only.
 */
#include "engine/core/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace clk = eng::clock;

namespace {

// TearDown also runs after a failed assertion, so a frozen clock cannot leak into the next test.
class ClockTest : public testing::Test {
protected:
    void TearDown() override { clk::use_real_clock(); }
};

// Sets the process's time zone for one test; the old zone comes back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        // Makes the C library read TZ again; the destructor needs the same call after putting the
        // old value back.
        tzset();
    }
    ~ScopedTimeZone() {
        // An empty optional means TZ was not set at all, which is not the same as set to an empty
        // string, so it is removed again.
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> old_;
};

bool same_date(const clk::LocalDate& a, const clk::LocalDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.weekday == b.weekday &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

std::string show(const clk::LocalDate& d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d wd%d %02d:%02d:%02d", d.year, d.month, d.day, d.weekday,
                  d.hour, d.minute, d.second);
    return buf;
}

}  // namespace

TEST_F(ClockTest, RealClocksTickForward) {
    EXPECT_FALSE(clk::is_fake());
    // std::time counts whole seconds and can lag by almost one, hence the tolerance.
    EXPECT_NEAR(clk::unix_time(), double(std::time(nullptr)), 2.0);
    const int64_t a = clk::ticks_usec();
    const int64_t b = clk::ticks_usec();
    EXPECT_GE(a, 0);
    EXPECT_GE(b, a);
    EXPECT_LE(clk::ticks_msec(), clk::ticks_usec() / 1000);
}

TEST_F(ClockTest, FakeWallClockFreezesAndAdvancesBothClocks) {
    clk::set_fake_unix_time(1700000000.25);
    const int64_t ticks = clk::ticks_usec();
    EXPECT_TRUE(clk::is_fake());
    EXPECT_DOUBLE_EQ(clk::unix_time(), 1700000000.25);
    EXPECT_EQ(clk::ticks_usec(), ticks);  // frozen, not running

    clk::advance_fake(8 * 3600 + 0.5);
    EXPECT_DOUBLE_EQ(clk::unix_time(), 1700028800.75);
    // 8 hours and a half second are 28800.5 s, so the ticks must move by 28,800,500,000
    // microseconds.
    EXPECT_EQ(clk::ticks_usec(), ticks + int64_t(28800.5e6));

    clk::use_real_clock();
    EXPECT_FALSE(clk::is_fake());
    EXPECT_NEAR(clk::unix_time(), double(std::time(nullptr)), 2.0);
}

TEST_F(ClockTest, FakeTicksAreExact) {
    clk::set_fake_ticks_msec(5000);
    EXPECT_EQ(clk::ticks_msec(), 5000);
    EXPECT_EQ(clk::ticks_usec(), 5000000);
    // 0.0015 s adds 1500 microseconds: 5,001,500 in all, which reads as 5001 ms because the half
    // millisecond is dropped.
    clk::advance_fake(0.0015);
    EXPECT_EQ(clk::ticks_usec(), 5001500);
    EXPECT_EQ(clk::ticks_msec(), 5001);
}

TEST_F(ClockTest, StepBackMovesOnlyTheWallClock) {
    clk::set_fake_unix_time(1000.0);
    clk::set_fake_ticks_msec(2000);
    // A negative step lowers unix_time but leaves the ticks where they were, so durations measured
    // in ticks never come out negative.
    clk::advance_fake(-100.0);  // the player set the system clock back
    EXPECT_DOUBLE_EQ(clk::unix_time(), 900.0);
    EXPECT_EQ(clk::ticks_msec(), 2000);
}

TEST_F(ClockTest, LocalDateFollowsTheTimeZone) {
    // POSIX zone strings count westward, so the minus sign means ahead of UTC.
    ScopedTimeZone zone("CST-8");  // China Standard Time, UTC+8, no daylight saving
    // Months count from 1 and weekdays from 0 for Sunday, so the epoch's Thursday is 4. For -0.5
    // the seconds must be floored to -1, giving 07:59:59; cutting toward zero would give 08:00:00.
    struct Case {
        double unix;
        clk::LocalDate expected;
    } cases[] = {
        {0.0, {1970, 1, 1, 4, 8, 0, 0}},
        {-0.5, {1970, 1, 1, 4, 7, 59, 59}},                // the fraction drops toward the past
        {1700000000.0, {2023, 11, 15, 3, 6, 13, 20}},      // 22:13:20 UTC the day before
        {1699999999.9, {2023, 11, 15, 3, 6, 13, 19}},
        {1709164800.0, {2024, 2, 29, 4, 8, 0, 0}},         // leap day
        {1735660799.0, {2024, 12, 31, 2, 23, 59, 59}},     // the last second of the year
    };
    for (const Case& c : cases) {
        const clk::LocalDate got = clk::local_date(c.unix);
        EXPECT_TRUE(same_date(got, c.expected)) << c.unix << ": " << show(got) << " vs " << show(c.expected);
    }
}

TEST_F(ClockTest, LocalDateNowReadsTheFakeClock) {
    ScopedTimeZone zone("UTC0");
    clk::set_fake_unix_time(1704067199.0);  // 2023-12-31 23:59:59 UTC, a Sunday
    EXPECT_EQ(show(clk::local_date()), "2023-12-31 wd0 23:59:59");
    // One second carries through every field at once, from the seconds up to the year.
    clk::advance_fake(1.0);
    EXPECT_EQ(show(clk::local_date()), "2024-01-01 wd1 00:00:00");
}
