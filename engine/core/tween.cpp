/*
 * Shapes progress with easing curves and plays a tween's groups of tweeners in order. The tween_*
 * calls append to steps_, where one entry holds the tweeners that run together. step() hands each
 * of them the time since their group began, and the next group starts only when the whole group
 * reports done.
 */
#include "engine/core/tween.h"

#include <cmath>
#include <numbers>

namespace eng {

namespace {

double ease_in(double t, TransitionType trans) {
    switch (trans) {
        case TransitionType::Linear: return t;
        case TransitionType::Sine: return 1.0 - std::cos(t * std::numbers::pi / 2.0);
        case TransitionType::Quad: return t * t;
        case TransitionType::Cubic: return t * t * t;
        case TransitionType::Quart: return t * t * t * t;
        // The formula gives about 0.001 at t = 0, so zero is returned explicitly to begin exactly
        // at the start value.
        case TransitionType::Expo: return t <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * t - 10.0);
        case TransitionType::Back: {
            const double c1 = 1.70158, c3 = c1 + 1.0;
            // Dips below zero before rising: t = 0.5 gives about -0.088, so eased values can leave
            // the 0..1 range.
            return c3 * t * t * t - c1 * t * t;
        }
    }
    return t;
}

class MethodTweener : public ValueTweener<double> {
public:
    MethodTweener(std::function<void(double)> fn, double from, double to, double duration)
        : ValueTweener<double>(nullptr, std::move(fn), to, duration) {
        // There is no getter here; without an explicit start, ValueTweener would begin at the
        // target value.
        this->from(from);
    }
};

class IntervalTweener : public Tweener {
public:
    explicit IntervalTweener(double s) : seconds_(s) {}
    // The tolerance absorbs rounding: ten deltas of 0.1 sum to slightly under 1.0 and would
    // otherwise cost an extra frame.
    bool advance(double elapsed) override { return elapsed - delay_ >= seconds_ - 1e-9; }

private:
    double seconds_;
};

class CallbackTweener : public Tweener {
public:
    explicit CallbackTweener(std::function<void()> fn) : fn_(std::move(fn)) {}
    bool advance(double elapsed) override {
        if (elapsed - delay_ < 0) return false;
        if (!called_) {
            // Set before the call, so the function cannot run twice even if it steps the tween
            // again.
            called_ = true;
            if (fn_) fn_();
        }
        return true;
    }

private:
    std::function<void()> fn_;
    bool called_ = false;
};

}  // namespace

double ease_value(double t, TransitionType trans, EaseType ease) {
    t = std::clamp(t, 0.0, 1.0);
    if (trans == TransitionType::Linear) return t;
    // Every mode reuses the ease-in curve, mirrored or halved. For Quad at t = 0.25, In gives
    // 0.0625, Out 0.4375, InOut 0.125 and OutIn 0.375.
    switch (ease) {
        case EaseType::In: return ease_in(t, trans);
        case EaseType::Out: return 1.0 - ease_in(1.0 - t, trans);
        case EaseType::InOut:
            return t < 0.5 ? ease_in(2.0 * t, trans) / 2.0 : 1.0 - ease_in(2.0 - 2.0 * t, trans) / 2.0;
        case EaseType::OutIn:
            return t < 0.5 ? (1.0 - ease_in(1.0 - 2.0 * t, trans)) / 2.0 : 0.5 + ease_in(2.0 * t - 1.0, trans) / 2.0;
    }
    return t;
}

ValueTweener<double>& Tween::tween_method(std::function<void(double)> fn, double from, double to, double duration) {
    return add(std::make_unique<MethodTweener>(std::move(fn), from, to, duration));
}

Tweener& Tween::tween_interval(double seconds) { return add(std::make_unique<IntervalTweener>(seconds)); }

Tweener& Tween::tween_callback(std::function<void()> fn) { return add(std::make_unique<CallbackTweener>(std::move(fn))); }

bool Tween::step(double delta) {
    if (killed_ || finished_) return false;
    // An id of 0 means unbound and skips the lookup. A freed node counts as a kill, so finished
    // does not fire.
    if (bound_ && !node_from_id(bound_)) {
        killed_ = true;
        return false;
    }
    // Time left over when a step ends carries into the next one, so a sequence
    // keeps its total length whatever the frame rate.
    double remaining = delta;
    while (current_ < steps_.size()) {
        step_elapsed_ += remaining;
        remaining = 0;
        bool all_done = true;
        double longest = 0;
        for (Item& it : steps_[current_]) {
            // Done tweeners are not advanced again while slower ones in the group still run.
            if (!it.done) it.done = it.tweener->advance(step_elapsed_);
            all_done = all_done && it.done;
            // A setter or callback may have called kill(); the rest of the group is then left
            // untouched.
            if (killed_) return false;
        }
        (void)longest;
        if (!all_done) return true;
        ++current_;
        step_elapsed_ = 0;
    }
    // Also reached on the first call when no tweener was added. The flag is set before the emit,
    // so handlers already see is_running() as false.
    finished_ = true;
    finished.emit();
    return false;
}

}  // namespace eng
