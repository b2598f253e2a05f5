/*
 * Keeps a number within limits and shows it as a draggable slider or a filled bar. Each write of
 * the value goes through adjust() and then the _value_changed hook, which both controls use to
 * redraw; set_value also emits value_changed, but only if the adjusted number differs. The slider
 * turns pointer, wheel and key input into set_value calls, so the limits and the step hold for the
 * user as well.
 */
#include "engine/ui/range.h"

#include <cmath>

#include <SDL_keycode.h>

#include "engine/core/format.h"
#include "engine/text/text_layout.h"

namespace eng::ui {

Range::Range(std::string name) : Control(std::move(name)) {}

// Steps are counted from the minimum, and the limits come last so that they win over the step.
// With 0 to 10 and a step of 3, 10 snaps to 9, while 11 snaps to 12 and is then cut to 10. NaN
// becomes the minimum, since it would pass through the comparisons.
double Range::adjust(double v) const {
    if (std::isnan(v)) v = min_;
    if (step_ > 0) v = min_ + std::round((v - min_) / step_) * step_;
    if (rounded) v = std::round(v);
    if (!allow_greater) v = std::min(v, max_);
    if (!allow_lesser) v = std::max(v, min_);
    return v;
}

void Range::set_value(double v) {
    v = adjust(v);
    if (v == value_) return;
    value_ = v;
    _value_changed(v);
    value_changed.emit(v);
}

void Range::set_value_no_signal(double v) {
    value_ = adjust(v);
    // Called even when the number is unchanged, since set_min and set_max come through here and a
    // moved limit changes the picture.
    _value_changed(value_);
}

void Range::set_min(double v) {
    min_ = v;
    // A minimum raised above the maximum takes the maximum along, so the range is never inverted.
    if (max_ < min_) max_ = min_;
    set_value_no_signal(value_);
}

void Range::set_max(double v) {
    max_ = std::max(v, min_);
    set_value_no_signal(value_);
}

void Range::set_step(double v) {
    // A negative step counts as 0, which turns snapping off.
    step_ = std::max(0.0, v);
    set_value_no_signal(value_);
}

// An empty range gives 0 instead of dividing by zero. The clamp matters when allow_greater or
// allow_lesser lets the value leave the range.
double Range::get_as_ratio() const { return max_ > min_ ? std::clamp((value_ - min_) / (max_ - min_), 0.0, 1.0) : 0.0; }
void Range::set_as_ratio(double r) { set_value(min_ + (max_ - min_) * r); }

// ---- HSlider ----

HSlider::HSlider(std::string name) : Range(std::move(name)) {
    focus_mode = FocusMode::All;
    mouse_filter = MouseFilter::Stop;
}

float HSlider::knob_size() const {
    StyleBoxPtr g = get_theme_stylebox("grabber");
    return g ? std::max(12.0f, g->minimum_size().x) : 16.0f;
}

glm::vec2 HSlider::_get_minimum_size() const { return {knob_size() * 2, knob_size()}; }

// The knob's centre travels from half a knob to the width less half a knob. With a width of 216
// and a knob of 16 the track is 200, so x = 108 gives 0.5, or 50 in 0 to 100. A track of at least
// 1 avoids dividing by zero.
double HSlider::value_at(float x) const {
    float k = knob_size();
    float track = std::max(1.0f, get_size().x - k);
    double r = std::clamp(double(x - k * 0.5f) / double(track), 0.0, 1.0);
    return get_min() + (get_max() - get_min()) * r;
}

void HSlider::_gui_input(InputEvent& e) {
    if (!editable) return;
    if (e.kind == InputEvent::Kind::MouseWheel) {
        // A wheel turned over a list scrolls the list: a slider passing under the pointer takes
        // it only once the player has picked that slider.
        if (!scrollable || !has_focus()) return;
        auto& w = static_cast<MouseWheelEvent&>(e);
        // Without a step, one notch moves a twentieth of the range: 5 for 0 to 100.
        double step = get_step() > 0 ? get_step() : (get_max() - get_min()) / 20.0;
        set_value(get_value() + (w.delta.y > 0 ? step : -step));
        accept_event();
        return;
    }
    if (e.kind == InputEvent::Kind::Key) {
        auto& k = static_cast<KeyEvent&>(e);
        if (!k.pressed) return;
        double step = get_step() > 0 ? get_step() : (get_max() - get_min()) / 20.0;
        if (k.keycode == SDLK_LEFT) set_value(get_value() - step), accept_event();
        if (k.keycode == SDLK_RIGHT) set_value(get_value() + step), accept_event();
        return;
    }
    PointerInfo p = pointer_of(e);
    if (p.action == PointerInfo::Action::Press && p.button == 1) {
        dragging_ = true;
        // Later moves and releases count only from the finger that began the drag.
        drag_finger_ = p.finger;
        // Taken before the press moves the value, so a single click that changes it makes
        // drag_ended report true.
        drag_start_value_ = get_value();
        drag_started.emit();
        set_value(value_at(p.position.x));
        queue_redraw();
        accept_event();
    } else if (p.action == PointerInfo::Action::Move && dragging_ && p.finger == drag_finger_) {
        set_value(value_at(p.position.x));
        accept_event();
    } else if (p.action == PointerInfo::Action::Release && dragging_ && p.finger == drag_finger_) {
        dragging_ = false;
        queue_redraw();
        drag_ended.emit(get_value() != drag_start_value_);
        accept_event();
    }
}

void HSlider::_draw(Canvas& c) {
    glm::vec2 size = get_size();
    float k = knob_size();
    StyleBoxPtr track = get_theme_stylebox("slider");
    StyleBoxPtr area = get_theme_stylebox("grabber_area");
    StyleBoxPtr grab = get_theme_stylebox("grabber");
    float th = track ? std::max(4.0f, track->minimum_size().y) : 6.0f;
    // Inset by half a knob at both ends, matching value_at, so the knob is drawn under the pointer
    // that drags it.
    Rect2 tr(k * 0.5f, std::floor((size.y - th) * 0.5f), std::max(0.0f, size.x - k), th);
    if (track) track->draw(c, tr);
    float x = tr.position.x + tr.size.x * float(get_as_ratio());
    if (area) area->draw(c, Rect2(tr.position, {x - tr.position.x, tr.size.y}));
    Rect2 knob(x - k * 0.5f, std::floor((size.y - k) * 0.5f), k, k);
    if (grab)
        grab->draw(c, knob);
    else
        c.draw_circle(knob.center(), k * 0.5f, Color(1));
}

// ---- ProgressBar ----

ProgressBar::ProgressBar(std::string name) : Range(std::move(name)) {
    mouse_filter = MouseFilter::Stop;
    // The default step of 1 would snap 0.4 in a range of 0 to 1 down to 0.
    set_step(0);
}

std::string ProgressBar::display_text() const {
    return show_percentage ? eng::format("%d%%", int(std::round(get_as_ratio() * 100))) : std::string();
}

glm::vec2 ProgressBar::_get_minimum_size() const {
    StyleBoxPtr bg = get_theme_stylebox("background");
    glm::vec2 m = bg ? bg->minimum_size() : glm::vec2(0);
    if (show_percentage) {
        // Measures the widest caption, so the minimum size stays the same as the percentage grows.
        fonts::TextLayout l = fonts::layout("100%", {get_theme_font_size("font_size"), false});
        m.y = std::max(m.y, std::ceil(l.height));
        m.x = std::max(m.x, std::ceil(l.width));
    }
    return m;
}

void ProgressBar::_draw(Canvas& c) {
    glm::vec2 size = get_size();
    if (StyleBoxPtr bg = get_theme_stylebox("background")) bg->draw(c, Rect2({0, 0}, size));
    // Rounded to whole pixels: a bar 150 wide at a third fills 50. A width of 0 draws no fill.
    float w = std::round(size.x * float(get_as_ratio()));
    if (w > 0)
        if (StyleBoxPtr fill = get_theme_stylebox("fill"))
            fill->draw(c, fill_from_end ? Rect2(size.x - w, 0, w, size.y) : Rect2(0, 0, w, size.y));
    if (show_percentage) {
        fonts::TextLayout l = fonts::layout(display_text(), {get_theme_font_size("font_size"), false});
        glm::vec2 at = glm::floor((size - glm::vec2(l.width, l.height)) * 0.5f);
        c.draw_text(l, at, {get_theme_color("font_color")}, 1, Color(0, 0, 0, 0.8f));
    }
}

}  // namespace eng::ui
