/*
 * Counts down by the delta of the frame or physics callback, whichever process_in_physics selects,
 * and emits timeout at most once per call.
 */
#include "engine/core/timer.h"

namespace eng {

void Timer::start(double seconds) {
    if (seconds > 0) wait_time = seconds;
    left_ = wait_time;
    running_ = true;
}

void Timer::_ready() {
    if (autostart) start();
}

void Timer::_process(double delta) {
    if (!process_in_physics) count(delta);
}

void Timer::_physics_process(double delta) {
    if (process_in_physics) count(delta);
}

void Timer::count(double delta) {
    if (!running_) return;
    left_ -= delta;
    if (left_ > 1e-9) return;
    // State is settled before the emit, so a handler's start() or stop() lasts. With 0.25 left,
    // wait_time 1 and delta 0.5, left_ goes from -0.25 to 0.75.
    if (one_shot) running_ = false;
    else left_ += wait_time;  // repeating timers keep their rhythm
    timeout.emit();
}

}  // namespace eng
