#pragma once
// The touch controls ("TouchControls"): presses on the game view that no widget above took
// become movement and camera turning. A finger landing in the lower-left quarter of the
// screen starts a floating joystick there (its output is the player's `touch_move`); one
// landing in the upper-right quarter turns the camera (its motion adds to the player's
// `camera_drag_dx` / `camera_drag_dy`). Each remembers the one finger that owns it, so a
// finger can steer while another turns the camera; the left mouse button is finger 0.

#include <glm/vec2.hpp>

#include "engine/ui/control.h"

namespace game {

class Player;

class TouchControls : public eng::ui::Control {
public:
    static constexpr const char* NODE_NAME = "TouchControls";
    static constexpr float JOY_RADIUS = 90;
    static constexpr float STICK_RADIUS = 36;
    static constexpr int RING_SEGMENTS = 64;
    static constexpr eng::ui::Color COLOR_RING{0.85f, 0.85f, 0.85f, 0.35f};
    static constexpr float RING_WIDTH = 3;
    static constexpr eng::ui::Color COLOR_KNOB{0.9f, 0.9f, 0.9f, 0.55f};
    static constexpr eng::ui::Color COLOR_KNOB_OUTLINE{0.92f, 0.92f, 0.92f, 0.5f};

    TouchControls();
    const char* kind() const override { return "TouchControls"; }

    /// The body it steers; without it every input is ignored.
    eng::NodeRef<Player> player;

    /// One handler for every pointer event: a finger (the mouse is 0), a screen point,
    /// pressed or released, and for a drag its motion.
    void _handle(int finger, glm::vec2 at, bool pressed, bool is_drag, glm::vec2 relative = glm::vec2(0));
    /// Ends the joystick and zeroes the player's `touch_move`.
    void _end_joystick();

    bool joystick_active() const { return joy_finger_ >= 0; }
    int joystick_finger() const { return joy_finger_; }
    int camera_finger() const { return cam_finger_; }
    glm::vec2 joystick_origin() const { return origin_; }
    glm::vec2 joystick_travel() const { return travel_; }

protected:
    void _unhandled_input(eng::InputEvent& event) override;
    void _process(double delta) override;
    void _draw(eng::ui::Canvas& canvas) override;

private:
    bool input_blocked() const;

    int joy_finger_ = -1;
    int cam_finger_ = -1;
    glm::vec2 origin_{0};
    glm::vec2 travel_{0};
};

}  // namespace game
