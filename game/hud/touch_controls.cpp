/*
 * Turns pointer events that reach the unhandled stage into the player's joystick vector and camera
 * deltas. Events are filtered and scaled first, then `_handle` routes them by finger: a press
 * claims a free role, drags feed that role, and a release gives it up. While input is blocked
 * `_handle` drops everything, releases included, so `_process` frees the fingers in that case.
 */
#include "game/hud/touch_controls.h"

#include "engine/core/input_event.h"
#include "engine/ui/gui.h"
#include "game/player/player.h"

namespace game {

TouchControls::TouchControls() : eng::ui::Control(NODE_NAME) {
    set_full_rect();
    // It draws over the whole view but never takes a press from the GUI: it hears only what
    // no widget took.
    mouse_filter = eng::ui::MouseFilter::Ignore;
}

bool TouchControls::input_blocked() const {
    const Player* p = player.get();
    return !p || p->_inv_open || p->_skill_open || !is_visible_in_tree();
}

void TouchControls::_unhandled_input(eng::InputEvent& event) {
    const eng::ui::PointerInfo pi = eng::ui::pointer_of(event);
    if (pi.action == eng::ui::PointerInfo::Action::None) return;
    // A touch comes once: its mouse copy is not a second pointer.
    if (event.kind == eng::InputEvent::Kind::MouseButton && static_cast<eng::MouseButtonEvent&>(event).emulated) return;
    if (event.kind == eng::InputEvent::Kind::MouseMotion && static_cast<eng::MouseMotionEvent&>(event).emulated) return;
    const int finger = pi.touch() ? pi.finger : 0;
    eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
    const float scale = gui ? gui->ui_scale() : 1.0f;
    // Dividing by the UI scale brings the point into the units of the quarter test and the radius:
    // at scale 2, a press at (300, 900) becomes (150, 450).
    const glm::vec2 at = pi.position / scale, rel = pi.relative / scale;
    switch (pi.action) {
        case eng::ui::PointerInfo::Action::Press:
            if (pi.button == 1) _handle(finger, at, true, false);
            break;
        case eng::ui::PointerInfo::Action::Release:
            if (pi.button == 1) _handle(finger, at, false, false);
            break;
        case eng::ui::PointerInfo::Action::Move:
            // Motion without a held press is hover and must not steer.
            if (pi.held) _handle(finger, at, true, true, rel);
            break;
        default: break;
    }
}

void TouchControls::_handle(int finger, glm::vec2 at, bool pressed, bool is_drag, glm::vec2 relative) {
    Player* p = player.get();
    if (!p || input_blocked()) return;
    if (is_drag) {
        if (finger == joy_finger_) {
            travel_ = at - origin_;
            // Beyond the rim only the direction counts: a travel of (120, 160) has length 200,
            // becomes (54, 72), and gives a `touch_move` of (0.6, 0.8). The length test also keeps
            // a zero vector away from normalize.
            if (glm::length(travel_) > JOY_RADIUS) travel_ = glm::normalize(travel_) * JOY_RADIUS;
            p->touch_move = travel_ / JOY_RADIUS;
            queue_redraw();
        } else if (finger == cam_finger_) {
            // Added up, not assigned, so several moves within one frame all count.
            p->camera_drag_dx += relative.x;
            p->camera_drag_dy += relative.y;
        }
        return;
    }
    if (pressed) {
        eng::ui::GuiService* gui = eng::ui::GuiService::of(this);
        const glm::vec2 screen = gui ? gui->canvas_size() : glm::vec2(0);
        const float w = screen.x, h = screen.y;
        // On a 1280 × 720 canvas (300, 500) claims the joystick and (900, 200) the camera; a point
        // on a midline claims neither. A role already owned ignores further fingers.
        if (at.x < w / 2 && at.y > h / 2 && joy_finger_ < 0) {
            joy_finger_ = finger;
            origin_ = at;
            travel_ = glm::vec2(0);
            p->touch_move = glm::vec2(0);
            queue_redraw();
        } else if (at.x > w / 2 && at.y < h / 2 && cam_finger_ < 0) {
            cam_finger_ = finger;
        }
        return;
    }
    // A release is matched by finger alone, so it ends the role wherever the finger lifts.
    if (finger == joy_finger_)
        _end_joystick();
    else if (finger == cam_finger_)
        cam_finger_ = -1;
}

void TouchControls::_end_joystick() {
    // Read before the reset below, which would otherwise hide that a ring still has to be erased.
    const bool was_active = joy_finger_ >= 0;
    joy_finger_ = -1;
    travel_ = glm::vec2(0);
    if (Player* p = player.get()) p->touch_move = glm::vec2(0);
    if (was_active) queue_redraw();
}

void TouchControls::_process(double) {
    const Player* p = player.get();
    if (!p) return;
    // A screen that takes the view stops the body and lets the camera finger go.
    if (p->_inv_open || p->_skill_open || p->_settings_open || !is_visible_in_tree()) {
        if (joy_finger_ >= 0) _end_joystick();
        cam_finger_ = -1;
    }
}

void TouchControls::_draw(eng::ui::Canvas& canvas) {
    if (joy_finger_ < 0) return;
    // The origin is kept in canvas coordinates, while drawing is relative to this control.
    const glm::vec2 o = origin_ - get_global_position();
    std::vector<glm::vec2> ring;
    ring.reserve(RING_SEGMENTS + 1);
    // The loop runs one step past the segment count so that the last point meets the first and
    // closes the ring.
    for (int i = 0; i <= RING_SEGMENTS; ++i) {
        const float a = float(i) / RING_SEGMENTS * 6.2831853f;
        ring.emplace_back(o + JOY_RADIUS * glm::vec2(std::cos(a), std::sin(a)));
    }
    canvas.draw_polyline(ring, COLOR_RING, RING_WIDTH, true);
    canvas.draw_circle(o + travel_, STICK_RADIUS, COLOR_KNOB);
    canvas.draw_circle(o + travel_, STICK_RADIUS, COLOR_KNOB_OUTLINE, false, 2.0f);
}

}  // namespace game
