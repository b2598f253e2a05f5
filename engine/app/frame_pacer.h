#pragma once
// The windowed loop's frame cap. Where the display paces the frames (vsync: the swap
// waits for the screen) nothing is added. Where it does not — the swap interval could
// not be set, or a swap returns at once, as under Xvfb and with some drivers — a
// frame finished early sleeps out the rest of its share of the second, as the paced
// headless loop does, instead of drawing again at once.

#include <chrono>

namespace eng {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    /// The frame rate a window keeps when nothing else paces it.
    static constexpr int DEFAULT_FPS = 60;
    /// A swap shorter than this did not wait for the screen.
    static constexpr Clock::duration SWAP_WAITED = std::chrono::milliseconds(1);

    /// `fps` <= 0: never sleeps (benchmarks). `vsync`: whether the context took a swap interval.
    FramePacer(int fps, bool vsync);

    /// Called after each swap, at `now`, with how long the swap took; returns how long to
    /// sleep before the next frame starts (zero when the display paced this one, or when
    /// the frame is late: a late frame starts the next at once and is not made up for).
    Clock::duration after_swap(Clock::time_point now, Clock::duration swap_took);

    bool paced() const { return period_ > Clock::duration::zero(); }

private:
    Clock::duration period_{};
    bool vsync_ = false;
    bool started_ = false;
    Clock::time_point next_{};
};

}  // namespace eng
