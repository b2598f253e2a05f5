#pragma once
// Ranges: a value between a minimum and a maximum, snapped to a step.
// HSlider is dragged (its value changes while dragging); ProgressBar shows a fill.

#include "engine/ui/control.h"

namespace eng::ui {

class Range : public Control {
public:
    explicit Range(std::string name = {});
    const char* kind() const override { return "Range"; }

    void set_min(double v);
    void set_max(double v);
    void set_step(double v);
    double get_min() const { return min_; }
    double get_max() const { return max_; }
    double get_step() const { return step_; }
    /// Sets the value (clamped, snapped to the step); emits `value_changed` when it changes.
    void set_value(double v);
    /// Sets the value without the signal.
    void set_value_no_signal(double v);
    double get_value() const { return value_; }
    /// The value as 0..1 of the range.
    double get_as_ratio() const;
    void set_as_ratio(double r);
    bool allow_greater = false, allow_lesser = false;
    /// Values are whole numbers.
    bool rounded = false;

    Signal<double> value_changed;

protected:
    double adjust(double v) const;
    virtual void _value_changed(double v) {}

private:
    double min_ = 0, max_ = 100, step_ = 1, value_ = 0;
};

/// A horizontal slider ("slider" track, "grabber_area" filled part, "grabber" knob).
class HSlider : public Range {
public:
    explicit HSlider(std::string name = {});
    const char* kind() const override { return "HSlider"; }
    bool editable = true;
    /// The wheel moves it by one step.
    bool scrollable = true;
    bool is_dragging() const { return dragging_; }
    Signal<> drag_started;
    /// The drag ended; true when the value changed during it.
    Signal<bool> drag_ended;
    glm::vec2 _get_minimum_size() const override;

protected:
    void _gui_input(InputEvent& e) override;
    void _draw(Canvas& c) override;
    void _value_changed(double) override { queue_redraw(); }

private:
    double value_at(float x) const;
    float knob_size() const;
    bool dragging_ = false;
    int drag_finger_ = -2;
    double drag_start_value_ = 0;
};

/// A bar filled to the value ("background", "fill"); shows the percentage unless switched off.
class ProgressBar : public Range {
public:
    explicit ProgressBar(std::string name = {});
    const char* kind() const override { return "ProgressBar"; }
    bool show_percentage = true;
    /// Fills from the right instead.
    bool fill_from_end = false;
    glm::vec2 _get_minimum_size() const override;
    std::string display_text() const override;

protected:
    void _draw(Canvas& c) override;
    void _value_changed(double) override { queue_redraw(); }
};

}  // namespace eng::ui
