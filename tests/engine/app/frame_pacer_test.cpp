#include "engine/app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using eng::FramePacer;
using Clock = FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Frame {
    Clock::duration work;  ///< stepping and drawing
    Clock::duration swap;  ///< how long the swap held the loop
};

/// Runs frames on a clock of its own through the pacer, sleeping as it says; returns when
/// each frame started.
std::vector<Clock::time_point> run(FramePacer& pacer, const std::vector<Frame>& frames) {
    Clock::time_point now{};
    std::vector<Clock::time_point> starts;
    for (const Frame& f : frames) {
        starts.push_back(now);
        now += f.work + f.swap;
        const Clock::duration pause = pacer.after_swap(now, f.swap);
        EXPECT_GE(pause, Clock::duration::zero());
        now += pause;
    }
    starts.push_back(now);
    return starts;
}

std::vector<Frame> repeat(Frame f, int n) { return std::vector<Frame>(size_t(n), f); }

TEST(FramePacer, WithoutVsyncQuickFramesAreHeldToTheFrameRate) {
    const Frame quick{milliseconds(2), microseconds(50)};
    struct Case {
        const char* what;
        bool vsync;
    };
    // No swap interval at all, and one that was set but whose swaps return at once (Xvfb).
    for (const Case& c : {Case{"no swap interval", false}, Case{"a swap that returns at once", true}}) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(60, c.vsync);
        const std::vector<Clock::time_point> starts = run(pacer, repeat(quick, 61));
        // Sixty frames take a second, whatever each one's work was (the first sets the grid).
        const double second = std::chrono::duration<double>(starts[61] - starts[1]).count();
        EXPECT_NEAR(second, 1.0, 0.001);
        for (size_t i = 2; i < starts.size(); ++i)
            EXPECT_NEAR(std::chrono::duration<double>(starts[i] - starts[i - 1]).count(), 1.0 / 60, 1e-5);
    }
    FramePacer thirty(30, false);
    const std::vector<Clock::time_point> starts = run(thirty, repeat(quick, 31));
    EXPECT_NEAR(std::chrono::duration<double>(starts[31] - starts[1]).count(), 1.0, 0.001);
}

TEST(FramePacer, AddsNothingWhereTheDisplayPacesOrNoCapIsWanted) {
    FramePacer vsynced(60, true);
    // The swap waited for the screen: the display is the pacer.
    for (const Frame& f : repeat({milliseconds(2), milliseconds(14)}, 30))
        EXPECT_EQ(vsynced.after_swap(Clock::time_point{} + f.work, f.swap), Clock::duration::zero());

    FramePacer unpaced(0, false);
    EXPECT_FALSE(unpaced.paced());
    const std::vector<Clock::time_point> starts = run(unpaced, repeat({milliseconds(2), microseconds(50)}, 10));
    EXPECT_EQ(starts.back() - starts.front(), 10 * (milliseconds(2) + microseconds(50)));
}

TEST(FramePacer, ALateFrameIsNotMadeUpForByRushingTheNextOnes) {
    FramePacer pacer(60, false);
    std::vector<Frame> frames = repeat({milliseconds(2), microseconds(50)}, 3);
    frames.push_back({milliseconds(100), microseconds(50)});  // a hitch: a scene loading
    for (const Frame& f : repeat({milliseconds(2), microseconds(50)}, 4)) frames.push_back(f);
    const std::vector<Clock::time_point> starts = run(pacer, frames);
    // The hitch's frame ends late and the next starts at once; after it the frames are
    // a period apart again instead of running unpaced until the lost time is caught up.
    EXPECT_EQ(starts[4] - starts[3], milliseconds(100) + microseconds(50));
    for (size_t i = 5; i < starts.size(); ++i)
        EXPECT_NEAR(std::chrono::duration<double>(starts[i] - starts[i - 1]).count(), 1.0 / 60, 1e-5) << i;
}

}  // namespace
