#pragma once
// What the wall-clock schedules (the siege, the world bosses, the demon lord) share about
// their state files, on top of the state-file rules of state_file.h: an unattended run
// leaves the default file alone, every write stamps `saved_at` and `version`, a file
// stamped later than the present (the device clock was set back, or the file altered) is
// not trusted, and the fields are read back finite and within bounds whatever the file
// holds. Each schedule keeps only what is its own: its fields and what it does with a
// file from the future.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/var.h"
#include "game/base/state_file.h"

namespace game::schedule_file {

/// How far a file's `saved_at` may lie ahead of the clock before the file is not trusted.
constexpr double FUTURE_TOLERANCE = 5.0;

/// One schedule's file.
struct Schedule {
    const std::string& path;         ///< where it is read and written now (tests move it)
    std::string_view default_path;   ///< the game's own place for it
    std::string_view tag;            ///< the module's log tag, such as "[WorldBoss]"
    int64_t version = 1;             ///< what every write stamps
    int64_t max_bytes = state_file::SMALL_BYTES;
};

/// An unattended run (a script or a test run) with the file at its default place: it is
/// neither read nor written, so such a run never disturbs the player's schedule.
bool off_limits(const Schedule& schedule);
state_file::Kind kind(const Schedule& schedule);

struct Loaded {
    /// The file's object; empty when nothing usable was there (or the file is off limits).
    eng::Dict file;
    bool found = false;
    /// `saved_at` lies more than FUTURE_TOLERANCE after `now`: nothing in it is to be restored.
    bool from_future = false;
    /// The wall clock when it was read.
    double now = 0;
    /// The file's `saved_at` when it is a finite number or from the future, else `now`.
    double saved_at = 0;
};

/// Reads the file by the state-file rules and judges its stamp by the wall clock.
Loaded load(const Schedule& schedule);
/// Sets `saved_at` (to `now`) and `version` in the state, in place.
void stamp(eng::Dict& state, const Schedule& schedule, double now);
/// Writes `saved_at` (the wall clock), `version`, then the fields, whole; nothing when the
/// file is off limits or the write fails (the schedule runs on and writes at its next change).
void save(const Schedule& schedule, const eng::Dict& fields);

// ---- reading fields back ------------------------------------------------------------------

/// A finite number under the key, else `fallback` (times, levels, hit points).
double real_of(const eng::Dict& d, std::string_view key, double fallback);
/// A whole number under the key, clamped to [lo, hi]; `fallback` when it is no finite number.
int64_t whole_in(const eng::Dict& d, std::string_view key, int64_t lo, int64_t hi, int64_t fallback = 0);
/// The text under the key when it is one of `known`, else `fallback` (a phase, a mode).
std::string one_of(const eng::Dict& d, std::string_view key, std::initializer_list<std::string_view> known,
                   std::string_view fallback);
/// A scene path's file name without folder and extension: "scenes/GobiC.tscn" gives "GobiC".
std::string_view scene_name(std::string_view path);

/// The pace of a schedule node: its file is read at the first frame, by the clock its
/// ticks run on (a fast run's starts only with its loop), and it ticks every `interval`
/// seconds of frames.
class Pace {
public:
    explicit Pace(double interval) : _interval(interval) {}
    /// Whether this frame is the first (the node reads its file then).
    bool first_frame() {
        if (_started) return false;
        _started = true;
        return true;
    }
    /// Adds the frame's time; true when a tick is due (the count then starts again).
    bool tick_due(double delta) {
        _accumulator += delta;
        if (_accumulator < _interval) return false;
        _accumulator = 0.0;
        return true;
    }

private:
    double _interval;
    double _accumulator = 0.0;
    bool _started = false;
};

}  // namespace game::schedule_file
