#pragma once
// A timer node: counts its wait time down in the frame (or physics) step and fires `timeout`.

#include "engine/core/node.h"

namespace eng {

class Timer : public Node {
public:
    explicit Timer(std::string name = "Timer") : Node(std::move(name)) {}
    const char* kind() const override { return "Timer"; }

    double wait_time = 1.0;
    bool one_shot = false;
    bool autostart = false;
    bool process_in_physics = false;
    Signal<> timeout;

    /// Starts (or restarts) the countdown; a positive argument replaces the wait time.
    void start(double seconds = -1.0);
    void stop() { running_ = false; }
    bool is_stopped() const { return !running_; }
    double time_left() const { return running_ ? left_ : 0.0; }

    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    void count(double delta);
    double left_ = 0.0;
    bool running_ = false;
};

}  // namespace eng
