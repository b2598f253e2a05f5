#pragma once
// ScrollContainer: shows part of a larger child, scrolled by the wheel, by its
// bars, by code, and by a touch swipe that starts on any child that lets
// pointer input pass. Bars are shown, hidden or shown when needed, and styled
// ("scroll", "grabber", "grabber_highlight", constant "scrollbar_width").

#include "engine/ui/containers.h"

namespace eng::ui {

enum class ScrollMode {
    Disabled,    ///< no scrolling on this axis: the child gets the container's extent (or its own minimum)
    Auto,        ///< a bar appears when the child is larger
    AlwaysShow,  ///< the bar is always there
    NeverShow,   ///< scrolls without a bar
};

class ScrollContainer : public Container {
public:
    static constexpr float WHEEL_STEP_PX = 40.0f;

    explicit ScrollContainer(std::string name = {});
    const char* kind() const override { return "ScrollContainer"; }

    ScrollMode horizontal_scroll_mode = ScrollMode::Auto;
    ScrollMode vertical_scroll_mode = ScrollMode::Auto;
    /// Pixels a swipe travels before it counts as scrolling.
    float scroll_deadzone = 0;
    /// Left-button drags on the content scroll too (touch swipes always do).
    bool drag_with_mouse = false;

    void set_h_scroll(float px);
    void set_v_scroll(float px);
    float get_h_scroll() const { return h_; }
    float get_v_scroll() const { return v_; }
    float get_h_scroll_max() const;
    float get_v_scroll_max() const;
    bool is_v_bar_visible() const { return v_bar_; }
    bool is_h_bar_visible() const { return h_bar_; }
    /// Scrolls the least needed to show a descendant control whole.
    void ensure_control_visible(Control* c);

    /// A swipe began scrolling; it ended (finger lifted).
    Signal<> scroll_started, scroll_ended;
    /// Any change of the offsets.
    Signal<> scrolled;

    glm::vec2 _get_minimum_size() const override;

protected:
    void sort_children() override;
    void _gui_input(InputEvent& e) override;
    void _draw(Canvas& c) override;

private:
    glm::vec2 content_min() const;
    float bar_width() const;
    Rect2 v_bar_rect() const;
    Rect2 h_bar_rect() const;
    Rect2 v_grabber_rect() const;
    Rect2 h_grabber_rect() const;
    void apply_offsets();

    float h_ = 0, v_ = 0;
    glm::vec2 content_{0};
    glm::vec2 view_{0};
    bool v_bar_ = false, h_bar_ = false;
    // A swipe in progress.
    int swipe_finger_ = -2;
    bool swiping_ = false;
    glm::vec2 swipe_travel_{0};
    // A bar being dragged: 0 none, 1 vertical, 2 horizontal.
    int bar_drag_ = 0;
    float bar_drag_from_ = 0, bar_drag_start_ = 0;
};

}  // namespace eng::ui
