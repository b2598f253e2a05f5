#pragma once
// Input actions: named actions created at run time and bound to keys (and
// mouse buttons), and the per-tree state that answers "pressed", "just
// pressed" and "just released" — per frame in `_process` and per physics
// step in `_physics_process`, as in the frame that saw the event.

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"

namespace eng {

/// What an action is bound to.
struct ActionBinding {
    enum class Kind { Key, MouseButton, JoypadButton, JoypadAxis } kind = Kind::Key;
    int32_t code = 0;   ///< SDL keycode, mouse button 1..3, game-controller button or axis
    int direction = 0;  ///< an axis binding: -1 or +1, the way the axis is pushed
    bool operator==(const ActionBinding&) const = default;
};

/// The actions and their bindings (one for the process; `reset` for tests).
class InputMap {
public:
    static InputMap& instance();
    void add_action(const std::string& action);
    void erase_action(const std::string& action);
    bool has_action(const std::string& action) const;
    void action_add_key(const std::string& action, int32_t keycode);
    void action_add_mouse_button(const std::string& action, int button);
    /// A game-controller button (SDL_CONTROLLER_BUTTON_*), on any controller.
    void action_add_joypad_button(const std::string& action, int button);
    /// A game-controller axis (SDL_CONTROLLER_AXIS_*) pushed toward `direction` (-1 or +1).
    void action_add_joypad_axis(const std::string& action, int axis, int direction);
    void action_erase_events(const std::string& action);
    const std::vector<ActionBinding>& bindings(const std::string& action) const;
    std::vector<std::string> actions() const;
    /// True when the event is a press (or release) of something bound to the action.
    /// @note `pressed` receives whether it was a press; key repeats count as presses.
    bool event_is_action(const InputEvent& event, std::string_view action, bool* pressed = nullptr) const;
    /// True for a press of the action (not a release, not a key repeat unless `allow_echo`).
    bool is_action_press(const InputEvent& event, std::string_view action, bool allow_echo = false) const;
    /// Removes every action, then adds the toolkit's navigation actions (ui_left … ui_cancel);
    /// the four directions also answer a controller's d-pad and left stick.
    void reset();

private:
    InputMap();
    std::unordered_map<std::string, std::vector<ActionBinding>> actions_;
    std::vector<std::string> order_;
};

/// The held keys and action states of a tree (`InputState::of(tree)`).
class InputState : public TreeService {
public:
    explicit InputState(SceneTree& tree);
    static InputState& of(SceneTree& tree);

    /// Records an event (call before the tree delivers it; `dispatch` does both).
    void feed(const InputEvent& event);
    bool is_action_pressed(std::string_view action) const;
    /// Pressed since the previous frame (in `_process`) or physics step (in `_physics_process`).
    /// @note a press released again before the frame still counts, once.
    bool is_action_just_pressed(std::string_view action) const;
    bool is_action_just_released(std::string_view action) const;
    /// 1 while pressed, else 0 (keys have no analogue strength).
    float get_action_strength(std::string_view action) const { return is_action_pressed(action) ? 1.0f : 0.0f; }
    /// `positive` minus `negative` strength.
    float get_axis(std::string_view negative, std::string_view positive) const;
    bool is_key_pressed(int32_t keycode) const { return keys_.count(keycode) > 0; }
    /// Presses an action by code (on-screen buttons, tests); releases with `pressed` false.
    void action_press(const std::string& action, bool pressed = true);
    /// Forgets every held key and action (focus lost, tests).
    void release_all();
    /// Lets go of every held key, as if each were released now: a text field that takes the
    /// keyboard starts with no key action held, while mouse and controller presses stay.
    /// @note while the tree's `text_holds_keys` is true no key press is recorded at all.
    void release_keys();

private:
    struct State {
        bool pressed = false;
        int held = 0;  // bindings (and code presses) holding it down
        int64_t press_frame = -1, press_physics = -1;
        int64_t release_frame = -1, release_physics = -1;
    };
    void set(const std::string& action, bool down);
    bool just(const State& s, bool press) const;

    SceneTree& tree_;
    std::unordered_set<int32_t> keys_;
    std::unordered_set<int> buttons_;
    std::unordered_set<int64_t> pad_buttons_;          // device << 32 | button
    std::unordered_map<int64_t, int> pad_directions_;  // device << 32 | axis -> -1, 0, +1
    std::unordered_map<std::string, State> states_;
};

namespace input {
/// Records the event in the tree's input state, then delivers it to the tree.
void dispatch(SceneTree& tree, InputEvent& event);
}  // namespace input

}  // namespace eng
