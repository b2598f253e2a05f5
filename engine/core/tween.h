#pragma once
// Tweens: values driven over time through setters, in sequence or in parallel,
// with delays, easing and callbacks. A tween bound to a node stops when the node is freed.

#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/node_registry.h"
#include "engine/core/signal.h"

namespace eng {

class Tween;

enum class TransitionType { Linear, Sine, Quad, Cubic, Quart, Expo, Back };
enum class EaseType { In, Out, InOut, OutIn };

/// The eased fraction of `t` (0..1) for a transition and ease.
double ease_value(double t, TransitionType trans, EaseType ease);

class Tweener {
public:
    virtual ~Tweener() = default;
    Tweener& set_delay(double seconds) { delay_ = seconds; return *this; }
    Tweener& set_trans(TransitionType t) { trans_ = t; return *this; }
    Tweener& set_ease(EaseType e) { ease_ = e; return *this; }

protected:
    friend class Tween;
    /// Advances to `elapsed` seconds since the step began; true when finished.
    virtual bool advance(double elapsed) = 0;
    double delay_ = 0.0;
    TransitionType trans_ = TransitionType::Linear;
    EaseType ease_ = EaseType::InOut;
};

template <class V>
class ValueTweener : public Tweener {
public:
    ValueTweener(std::function<V()> getter, std::function<void(V)> setter, V to, double duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), to_(to), duration_(duration) {}
    /// Starts from this value instead of the one the getter reads when the tweener starts.
    ValueTweener& from(V v) { from_ = v; has_from_ = true; return *this; }

protected:
    bool advance(double elapsed) override {
        double t = elapsed - delay_;
        if (t < 0) return false;
        if (!started_) {
            started_ = true;
            if (!has_from_) from_ = getter_ ? getter_() : to_;
        }
        double f = duration_ <= 0 ? 1.0 : std::min(1.0, t / duration_);
        double e = ease_value(f, trans_, ease_);
        setter_(V(from_ + (to_ - from_) * decltype(to_ - from_)(e)));
        return f >= 1.0;
    }

private:
    std::function<V()> getter_;
    std::function<void(V)> setter_;
    V from_{};
    V to_;
    double duration_;
    bool has_from_ = false;
    bool started_ = false;
};

class Tween {
public:
    explicit Tween(NodeId bound = 0) : bound_(bound) {}

    /// All following tweeners run together (true) or one after another (false, the default).
    Tween& set_parallel(bool on = true) { parallel_all_ = on; return *this; }
    /// The next tweener runs together with the previous one.
    Tween& parallel() { next_parallel_ = true; return *this; }
    /// The next tweener starts after everything before it.
    Tween& chain() { next_chain_ = true; return *this; }
    Tween& set_trans(TransitionType t) { trans_ = t; return *this; }
    Tween& set_ease(EaseType e) { ease_ = e; return *this; }

    template <class V>
    ValueTweener<V>& tween_property(std::function<V()> getter, std::function<void(V)> setter, V to, double duration) {
        return add(std::make_unique<ValueTweener<V>>(std::move(getter), std::move(setter), to, duration));
    }
    /// Calls `fn` with values from `from` to `to` over `duration`.
    ValueTweener<double>& tween_method(std::function<void(double)> fn, double from, double to, double duration);
    Tweener& tween_interval(double seconds);
    Tweener& tween_callback(std::function<void()> fn);

    /// Stops at once; the finished signal does not fire.
    void kill() { killed_ = true; }
    bool is_running() const { return !killed_ && !finished_; }
    bool is_valid() const { return !killed_; }
    Signal<> finished;

    /// Advances by `delta` seconds; false once the tween is over (finished, killed or its node freed).
    bool step(double delta);

private:
    template <class T>
    T& add(std::unique_ptr<T> tw) {
        tw->set_trans(trans_).set_ease(ease_);
        T& ref = *tw;
        bool join = !steps_.empty() && !next_chain_ && (parallel_all_ || next_parallel_);
        if (!join) steps_.emplace_back();
        steps_.back().push_back({std::move(tw), false});
        next_parallel_ = next_chain_ = false;
        return ref;
    }

    struct Item {
        std::unique_ptr<Tweener> tweener;
        bool done;
    };
    std::vector<std::vector<Item>> steps_;
    size_t current_ = 0;
    double step_elapsed_ = 0.0;
    NodeId bound_;
    TransitionType trans_ = TransitionType::Linear;
    EaseType ease_ = EaseType::InOut;
    bool parallel_all_ = false;
    bool next_parallel_ = false;
    bool next_chain_ = false;
    bool killed_ = false;
    bool finished_ = false;
};

}  // namespace eng
