#pragma once
// Every wall-clock and monotonic read of the game goes through here, so tests can
// move time instead of sleeping. Reads are thread-safe; the fakes are set from
// the main thread.

#include <cstdint>

namespace eng::clock {

/// Calendar parts of a moment in the local time zone.
struct LocalDate {
    int year = 1970;
    int month = 1;    ///< 1..12
    int day = 1;      ///< 1..31
    int weekday = 4;  ///< 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// Seconds since the Unix epoch, with fraction.
double unix_time();
/// The local date of a Unix time (the fraction is dropped toward the past).
LocalDate local_date(double unix);
/// The local date now.
LocalDate local_date();
/// Monotonic milliseconds since the process started.
int64_t ticks_msec();
/// Monotonic microseconds since the process started.
int64_t ticks_usec();

/// Freezes the wall clock at `unix`; the monotonic clock freezes too, where it stands.
void set_fake_unix_time(double unix);
/// Moves both fake clocks forward; starts faking from the real readings if not yet.
/// @note A negative step moves only the wall clock: the monotonic clock never goes back.
void advance_fake(double seconds);
/// Freezes the monotonic clock at `msec`; the wall clock freezes too, where it stands.
void set_fake_ticks_msec(int64_t msec);
/// Sets both fake clocks at once: the wall clock to `unix`, the monotonic clock to `usec`.
void set_fake_time(double unix, int64_t usec);
/// Back to the real clocks.
void use_real_clock();
/// Whether the fakes are in force.
bool is_fake();

}  // namespace eng::clock
