/*
 * Shows a window onto children larger than itself by placing them at negative offsets. Layout
 * settles which bars show, the visible area view_ and the extent content_; scroll limits, bar and
 * grabber rectangles and input handling work from those two, so they are meaningful only after
 * sort_children has run. Wheel, bar drags, swipes and ensure_control_visible end in set_h_scroll
 * or set_v_scroll, which clamp, move the children and emit scrolled when the offset changed.
 */
#include "engine/ui/scroll_container.h"

#include <cmath>

#include "engine/ui/gui.h"

namespace eng::ui {

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    clip_contents = true;
    mouse_filter = MouseFilter::Stop;
}

float ScrollContainer::bar_width() const { return float(get_theme_constant("scrollbar_width")); }

// Children share one origin instead of being stacked, so the extent is the largest per axis:
// 300x50 and 100x400 give 300x400.
glm::vec2 ScrollContainer::content_min() const {
    glm::vec2 m(0);
    auto kids = layout_children_list();
    for (Control* c : *kids) m = glm::max(m, c->get_combined_minimum_size());
    return m;
}

// An axis that cannot scroll must fit its content, while a scrolling axis asks for no room of its
// own. Only an AlwaysShow bar is counted, since whether an Auto bar appears depends on the final
// size.
glm::vec2 ScrollContainer::_get_minimum_size() const {
    glm::vec2 cm = content_min();
    glm::vec2 m(0);
    if (horizontal_scroll_mode == ScrollMode::Disabled) m.x = cm.x;
    if (vertical_scroll_mode == ScrollMode::Disabled) m.y = cm.y;
    if (vertical_scroll_mode == ScrollMode::AlwaysShow) m.x += bar_width();
    if (horizontal_scroll_mode == ScrollMode::AlwaysShow) m.y += bar_width();
    return m;
}

float ScrollContainer::get_h_scroll_max() const { return std::max(0.0f, content_.x - view_.x); }
float ScrollContainer::get_v_scroll_max() const { return std::max(0.0f, content_.y - view_.y); }

void ScrollContainer::set_h_scroll(float px) {
    float was = h_;
    h_ = std::clamp(px, 0.0f, std::max(get_h_scroll_max(), 0.0f));
    if (content_.x == 0 && view_.x == 0) h_ = std::max(0.0f, px);  // not laid out yet: clamp at the next layout
    if (h_ != was) {
        apply_offsets();
        scrolled.emit();
    }
}

void ScrollContainer::set_v_scroll(float px) {
    float was = v_;
    v_ = std::clamp(px, 0.0f, std::max(get_v_scroll_max(), 0.0f));
    if (content_.y == 0 && view_.y == 0) v_ = std::max(0.0f, px);
    if (v_ != was) {
        apply_offsets();
        scrolled.emit();
    }
}

// Moves the children without resizing them, so a scroll step needs no new layout. The position
// must match the one sort_children assigns.
void ScrollContainer::apply_offsets() {
    auto kids = layout_children_list();
    for (Control* c : *kids) c->set_rect_from_container(Rect2({-h_, -v_}, c->get_size()));
    queue_redraw();
}

void ScrollContainer::sort_children() {
    glm::vec2 size = get_size();
    glm::vec2 cm = content_min();
    // Which bars show depends on the room the other one leaves.
    view_ = size;
    v_bar_ = vertical_scroll_mode == ScrollMode::AlwaysShow ||
             (vertical_scroll_mode == ScrollMode::Auto && cm.y > size.y);
    if (v_bar_) view_.x -= bar_width();
    h_bar_ = horizontal_scroll_mode == ScrollMode::AlwaysShow ||
             (horizontal_scroll_mode == ScrollMode::Auto && cm.x > view_.x);
    if (h_bar_) view_.y -= bar_width();
    // True only after the horizontal bar took room: at 200x100 with 10 px bars, content of 250x95
    // fits in height until that bar leaves 90, so the vertical bar is added too. The horizontal
    // one is already on, so no further pass is needed.
    if (!v_bar_ && vertical_scroll_mode == ScrollMode::Auto && cm.y > view_.y) {
        v_bar_ = true;
        view_.x -= bar_width();
    }
    view_ = glm::max(view_, glm::vec2(0));

    content_ = glm::vec2(0);
    auto kids = layout_children_list();
    for (Control* c : *kids) {
        glm::vec2 m = c->get_combined_minimum_size();
        glm::vec2 s = m;
        if (horizontal_scroll_mode == ScrollMode::Disabled || (c->get_h_size_flags() & SIZE_EXPAND) || (c->get_h_size_flags() & SIZE_FILL))
            s.x = std::max(m.x, view_.x);
        if (vertical_scroll_mode == ScrollMode::Disabled || (c->get_v_size_flags() & SIZE_EXPAND))
            s.y = std::max(m.y, view_.y);
        // Exactly the view width, even below the child's minimum, so this axis has no scroll
        // range.
        if (horizontal_scroll_mode == ScrollMode::Disabled) s.x = view_.x;
        if (vertical_scroll_mode == ScrollMode::Disabled) s.y = std::max(m.y, view_.y);
        content_ = glm::max(content_, s);
        c->set_rect_from_container(Rect2({-h_, -v_}, s));
    }
    // The limits are known only now, and the content may have shrunk: offset 300 with 400 px of
    // content in a 200 px view becomes 200. The children were placed with the old offset, hence
    // the second placement.
    float h = std::clamp(h_, 0.0f, get_h_scroll_max()), v = std::clamp(v_, 0.0f, get_v_scroll_max());
    if (h != h_ || v != v_) {
        h_ = h, v_ = v;
        apply_offsets();
    }
    queue_redraw();
}

void ScrollContainer::ensure_control_visible(Control* c) {
    if (!c || !is_ancestor_of(c)) return;
    GuiService::of(this) ? GuiService::of(this)->ensure_layout() : void();
    Rect2 r = c->get_global_rect();
    Rect2 me = get_global_rect();
    // Relative to the container and with the current scroll already in them, so an overshoot is
    // directly the change needed: with view height 200 and bottom 230, v_ grows by 30. If both
    // edges stick out, the top wins.
    glm::vec2 top = r.position - me.position, bottom = r.end() - me.position;
    if (top.y < 0) set_v_scroll(v_ + top.y);
    else if (bottom.y > view_.y) set_v_scroll(v_ + bottom.y - view_.y);
    if (top.x < 0) set_h_scroll(h_ + top.x);
    else if (bottom.x > view_.x) set_h_scroll(h_ + bottom.x - view_.x);
}

Rect2 ScrollContainer::v_bar_rect() const { return Rect2(view_.x, 0, bar_width(), view_.y); }
Rect2 ScrollContainer::h_bar_rect() const { return Rect2(0, view_.y, view_.x, bar_width()); }

Rect2 ScrollContainer::v_grabber_rect() const {
    Rect2 bar = v_bar_rect();
    if (content_.y <= 0) return bar;
    // The length mirrors the visible share, but is at least 20 px. A 200 px bar over 800 px of
    // content gives 50; at offset 300 of 600 the grabber sits at 75.
    float len = std::max(20.0f, bar.size.y * std::min(1.0f, view_.y / content_.y));
    float max = get_v_scroll_max();
    float pos = max > 0 ? (bar.size.y - len) * (v_ / max) : 0;
    return Rect2(bar.position.x, bar.position.y + pos, bar.size.x, len);
}

Rect2 ScrollContainer::h_grabber_rect() const {
    Rect2 bar = h_bar_rect();
    if (content_.x <= 0) return bar;
    float len = std::max(20.0f, bar.size.x * std::min(1.0f, view_.x / content_.x));
    float max = get_h_scroll_max();
    float pos = max > 0 ? (bar.size.x - len) * (h_ / max) : 0;
    return Rect2(bar.position.x + pos, bar.position.y, len, bar.size.y);
}

void ScrollContainer::_draw(Canvas& c) {
    StyleBoxPtr track = get_theme_stylebox("scroll");
    StyleBoxPtr grab = get_theme_stylebox(bar_drag_ ? "grabber_highlight" : "grabber");
    if (v_bar_) {
        if (track) track->draw(c, v_bar_rect());
        if (grab && get_v_scroll_max() > 0) grab->draw(c, v_grabber_rect());
    }
    if (h_bar_) {
        if (track) track->draw(c, h_bar_rect());
        if (grab && get_h_scroll_max() > 0) grab->draw(c, h_grabber_rect());
    }
}

void ScrollContainer::_gui_input(InputEvent& e) {
    if (e.kind == InputEvent::Kind::MouseWheel) {
        auto& w = static_cast<MouseWheelEvent&>(e);
        // The plain wheel turns to the horizontal axis when there is nothing to scroll vertically.
        bool vertical = vertical_scroll_mode != ScrollMode::Disabled && get_v_scroll_max() > 0;
        float before_v = v_, before_h = h_;
        if (vertical)
            set_v_scroll(v_ - w.delta.y * WHEEL_STEP_PX);
        else if (horizontal_scroll_mode != ScrollMode::Disabled)
            set_h_scroll(h_ - (w.delta.y + w.delta.x) * WHEEL_STEP_PX);
        if (w.delta.x != 0 && vertical && horizontal_scroll_mode != ScrollMode::Disabled) set_h_scroll(h_ - w.delta.x * WHEEL_STEP_PX);
        // At the end of the range the offset stays put and the event is left unaccepted.
        if (before_v != v_ || before_h != h_) accept_event();
        return;
    }
    PointerInfo p = pointer_of(e);
    if (p.action == PointerInfo::Action::None) return;

    // The bars: press and drag the grabber, or press the track to page.
    if (p.action == PointerInfo::Action::Press && p.button == 1) {
        if (v_bar_ && v_bar_rect().has_point(p.position)) {
            Rect2 g = v_grabber_rect();
            if (!g.has_point(p.position)) set_v_scroll(v_ + (p.position.y < g.position.y ? -view_.y : view_.y));
            // Taken after paging, so the drag goes on from the new offset.
            bar_drag_ = 1, bar_drag_from_ = p.position.y, bar_drag_start_ = v_;
            accept_event();
            return;
        }
        if (h_bar_ && h_bar_rect().has_point(p.position)) {
            Rect2 g = h_grabber_rect();
            if (!g.has_point(p.position)) set_h_scroll(h_ + (p.position.x < g.position.x ? -view_.x : view_.x));
            bar_drag_ = 2, bar_drag_from_ = p.position.x, bar_drag_start_ = h_;
            accept_event();
            return;
        }
    }
    if (bar_drag_) {
        if (p.action == PointerInfo::Action::Move) {
            if (bar_drag_ == 1) {
                // Free travel of the grabber. With 150 px of it and a 600 px range, 15 px of
                // pointer movement scrolls 60. Measuring from the press rather than the last move
                // keeps grabber and pointer together after an overshoot.
                float track = v_bar_rect().size.y - v_grabber_rect().size.y;
                if (track > 0) set_v_scroll(bar_drag_start_ + (p.position.y - bar_drag_from_) / track * get_v_scroll_max());
            } else {
                float track = h_bar_rect().size.x - h_grabber_rect().size.x;
                if (track > 0) set_h_scroll(bar_drag_start_ + (p.position.x - bar_drag_from_) / track * get_h_scroll_max());
            }
        } else if (p.action == PointerInfo::Action::Release) {
            bar_drag_ = 0;
            queue_redraw();
        }
        // A bar drag takes pointer events until the release, so they never start a swipe.
        accept_event();
        return;
    }

    // Swipes: touches always, the mouse when asked for.
    bool swipe_source = p.touch() || (drag_with_mouse && p.button == 1) || (drag_with_mouse && p.action == PointerInfo::Action::Move);
    if (!swipe_source) return;
    if (p.action == PointerInfo::Action::Press) {
        swipe_finger_ = p.finger;
        swiping_ = false;
        swipe_travel_ = glm::vec2(0);
    } else if (p.action == PointerInfo::Action::Move && p.held && swipe_finger_ == p.finger) {
        swipe_travel_ += p.relative;
        // Travel adds up over the moves since the press. With a deadzone of 10, two moves of 6
        // start the swipe on the second, which scrolls 6; the earlier travel is not made up.
        if (!swiping_ && (std::abs(swipe_travel_.x) > scroll_deadzone || std::abs(swipe_travel_.y) > scroll_deadzone)) {
            swiping_ = true;
            // The finger now scrolls: the button it went down on must not click when it lifts.
            for (Node* n : children())
                if (auto* c = dynamic_cast<Control*>(n)) c->cancel_presses();
            scroll_started.emit();
        }
        if (swiping_) {
            if (horizontal_scroll_mode != ScrollMode::Disabled) set_h_scroll(h_ - p.relative.x);
            if (vertical_scroll_mode != ScrollMode::Disabled) set_v_scroll(v_ - p.relative.y);
            accept_event();
        }
    } else if (p.action == PointerInfo::Action::Release && swipe_finger_ == p.finger) {
        // -2 means no finger is tracked; a press that never became a swipe ends without a signal.
        swipe_finger_ = -2;
        if (swiping_) {
            swiping_ = false;
            scroll_ended.emit();
        }
    }
}

}  // namespace eng::ui
