#include "game/hud/touch_controls.h"

#include "engine/core/input_event.h"
#include "engine/render/camera3d.h"
#include "game/player/player.h"

namespace game {

namespace {

bool in_upper_right_quarter(glm::vec2 at) {
    const glm::vec2 screen = eng::Camera3D::viewport_size();
    return at.x >= screen.x / 2 && at.y < screen.y / 2;
}

}  // namespace

bool TouchControls::drag_blocked() const {
    const Player* p = player.get();
    return !p || p->_inv_open || p->_skill_open || p->_settings_open;
}

void TouchControls::_process(double) {
    if (_cam_drag_idx && drag_blocked()) _cam_drag_idx.reset();
}

void TouchControls::_handle(eng::InputEvent& event) {
    Player* p = player.get();
    int pointer = 0;
    bool is_press = false, is_release = false;
    glm::vec2 at(0.0f), moved(0.0f);
    switch (event.kind) {
        case eng::InputEvent::Kind::Touch: {
            auto& e = static_cast<eng::TouchEvent&>(event);
            pointer = e.index, at = e.position, is_press = e.pressed, is_release = !e.pressed;
            break;
        }
        case eng::InputEvent::Kind::TouchDrag: {
            auto& e = static_cast<eng::TouchDragEvent&>(event);
            pointer = e.index, moved = e.relative;
            break;
        }
        case eng::InputEvent::Kind::MouseButton: {
            auto& e = static_cast<eng::MouseButtonEvent&>(event);
            // A touch comes once: its mouse copy is not a second pointer.
            if (e.button != 1 || e.emulated) return;
            pointer = -1, at = e.position, is_press = e.pressed, is_release = !e.pressed;
            break;
        }
        case eng::InputEvent::Kind::MouseMotion: {
            auto& e = static_cast<eng::MouseMotionEvent&>(event);
            if (e.emulated) return;
            pointer = -1, moved = e.relative;
            break;
        }
        default: return;
    }

    if (is_press) {
        if (!_cam_drag_idx && !drag_blocked() && in_upper_right_quarter(at)) _cam_drag_idx = pointer;
        return;
    }
    if (!_cam_drag_idx || *_cam_drag_idx != pointer) return;
    if (is_release || drag_blocked()) {
        _cam_drag_idx.reset();
        return;
    }
    p->camera_drag_dx += moved.x;
    p->camera_drag_dy += moved.y;
}

}  // namespace game
