#pragma once
// The loop without a window. It keeps real time by default, so timers and the splash
// behave as on screen. A fast run (`--fast`) sleeps not at all and drives the game's
// clocks itself: both advance exactly one frame (1/60 s) per step from a fixed start,
// so timers, cooldowns, regeneration and wall-clock schedules see what they would
// see at 60 frames per second, and a run repeats exactly under one `--seed`.

#include <cstdint>

#include "engine/core/scene_tree.h"

namespace eng {

/// The wall-clock moment a fast run starts at (Monday, 2 June 2025, 08:00 UTC).
constexpr double FAST_START_UNIX = 1748851200.0;
/// The monotonic clock's reading at a fast run's first frame (a second after start).
constexpr int64_t FAST_START_TICKS_USEC = 1000000;

/// The clocks of a fast run: faked from construction, one frame further at each `next_frame`.
/// @note The fakes stay in force after it is gone; `eng::clock::use_real_clock` ends them.
class FastClock {
public:
    FastClock();
    /// Moves both clocks one frame on.
    void next_frame();
    int64_t frames() const { return frames_; }

private:
    void apply() const;
    int64_t frames_ = 0;
};

struct HeadlessOptions {
    /// Frames to run before stopping (-1: until the tree quits).
    int frames = -1;
    /// No sleeping, and the clocks of a `FastClock`.
    bool fast = false;
};

/// --quit-after-frames N and --fast.
HeadlessOptions headless_options_from_command_line();

/// Steps the tree one frame of 1/60 s at a time until it quits or the frame limit is reached,
/// and returns its exit code. A fast run ends by logging the state digest of its scene.
int run_headless_loop(SceneTree& tree, const HeadlessOptions& options);

}  // namespace eng
