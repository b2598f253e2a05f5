/*
 * Runs the scene tree without a window, either paced to real time or as fast as it can go. Both
 * ways feed the tree the same fixed delta. A fast run also moves the faked clocks on after each
 * step and ends by logging a digest of the state.
 */
#include "engine/app/headless_loop.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/command_line.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/scene/state_digest.h"

namespace eng {

FastClock::FastClock() { apply(); }

void FastClock::next_frame() {
    ++frames_;
    apply();
}

void FastClock::apply() const {
    // From the frame count, not by adding steps, so no rounding piles up over a long run.
    const double seconds = double(frames_) / SceneTree::PHYSICS_TICKS_PER_SECOND;
    // At 60 ticks a second, frame 90 gives 1.5 s, so the tick clock reads 2500000.
    clock::set_fake_time(FAST_START_UNIX + seconds, FAST_START_TICKS_USEC + std::llround(seconds * 1e6));
}

HeadlessOptions headless_options_from_command_line() {
    HeadlessOptions o;
    o.frames = cmdline::quit_after_frames();
    o.fast = cmdline::fast();
    return o;
}

int run_headless_loop(SceneTree& tree, const HeadlessOptions& options) {
    if (options.fast) {
        FastClock fast_clock;
        int frames = 0;
        while (!tree.quit_requested() && (options.frames < 0 || frames < options.frames)) {
            tree.step(SceneTree::PHYSICS_DELTA);
            // The clocks move after the step, so the first step sees the fixed start moment.
            fast_clock.next_frame();
            ++frames;
        }
        log::print(format("[Headless] 第 %d 帧状态摘要: %s", frames, state_digest(tree).hex()));
        return tree.exit_code();
    }
    using steady = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(16667);
    auto next = steady::now();
    int frames = 0;
    while (!tree.quit_requested() && (options.frames < 0 || frames < options.frames)) {
        tree.step(SceneTree::PHYSICS_DELTA);
        ++frames;
        if (options.frames >= 0 && frames >= options.frames) break;
        // Counted from the previous deadline, not from now, so a late step shortens the sleeps
        // after it.
        next += frame;
        std::this_thread::sleep_until(next);
    }
    return tree.exit_code();
}

}  // namespace eng
