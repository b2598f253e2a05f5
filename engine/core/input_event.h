#pragma once
// Input events as the tree delivers them (so they live beside the tree, in core).
// The UI toolkit and the input actions add what they need; every event carries
// the handled flag that stops delivery.

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

namespace eng {

struct InputEvent {
    enum class Kind { Key, MouseButton, MouseMotion, MouseWheel, Touch, TouchDrag, Text, Action, Back,
                      JoypadButton, JoypadMotion };
    explicit InputEvent(Kind k) : kind(k) {}
    virtual ~InputEvent() = default;

    Kind kind;
    bool handled = false;
    /// True for mouse events made from a touch, so nothing handles one touch twice.
    bool emulated = false;
};

struct KeyEvent : InputEvent {
    KeyEvent() : InputEvent(Kind::Key) {}
    int32_t keycode = 0;   ///< SDL keycode
    bool pressed = false;
    bool echo = false;     ///< a key-repeat of a held key
    bool shift = false, ctrl = false, alt = false;
};

struct MouseButtonEvent : InputEvent {
    MouseButtonEvent() : InputEvent(Kind::MouseButton) {}
    glm::vec2 position{0};
    int button = 1;  ///< 1 left, 2 middle, 3 right
    bool pressed = false;
    bool double_click = false;
};

struct MouseMotionEvent : InputEvent {
    MouseMotionEvent() : InputEvent(Kind::MouseMotion) {}
    glm::vec2 position{0};
    glm::vec2 relative{0};
    int button_mask = 0;
};

struct MouseWheelEvent : InputEvent {
    MouseWheelEvent() : InputEvent(Kind::MouseWheel) {}
    glm::vec2 position{0};
    glm::vec2 delta{0};
};

struct TouchEvent : InputEvent {
    TouchEvent() : InputEvent(Kind::Touch) {}
    int index = 0;  ///< finger index
    glm::vec2 position{0};
    bool pressed = false;
};

struct TouchDragEvent : InputEvent {
    TouchDragEvent() : InputEvent(Kind::TouchDrag) {}
    int index = 0;
    glm::vec2 position{0};
    glm::vec2 relative{0};
};

struct TextInputEvent : InputEvent {
    TextInputEvent() : InputEvent(Kind::Text) {}
    std::string text;       ///< committed UTF-8 text
    std::string composing;  ///< IME composition in progress
};

/// A game controller's button, numbered as SDL's game-controller buttons (d-pad included).
struct JoypadButtonEvent : InputEvent {
    JoypadButtonEvent() : InputEvent(Kind::JoypadButton) {}
    int device = 0;  ///< the controller's instance id
    int button = 0;
    bool pressed = false;
};

/// A game controller's stick or trigger entering or leaving a direction: sent when the
/// axis crosses JOY_AXIS_THRESHOLD, not for every small movement, so one push is one step.
struct JoypadMotionEvent : InputEvent {
    static constexpr float JOY_AXIS_THRESHOLD = 0.5f;
    JoypadMotionEvent() : InputEvent(Kind::JoypadMotion) {}
    int device = 0;
    int axis = 0;        ///< SDL's game-controller axis number
    float value = 0.0f;  ///< -1 … 1
    /// -1, 0 or +1: the direction the axis is pushed past the threshold.
    int direction() const { return value <= -JOY_AXIS_THRESHOLD ? -1 : value >= JOY_AXIS_THRESHOLD ? 1 : 0; }
};

/// The Android back key (Escape on a desktop keyboard is a KeyEvent).
struct BackEvent : InputEvent {
    BackEvent() : InputEvent(Kind::Back) {}
};

}  // namespace eng
