/*
 * Turns raw input events into named actions that can be asked about by frame. InputMap keeps, for
 * the whole process, which keys, buttons and axis directions belong to each action; InputState
 * keeps, per tree, which of them are down and how many hold each action. An event goes through
 * dispatch into feed, which drops repeats and unchanged states, asks InputMap which actions it
 * touches and passes each change to set, where a press or release is stamped with the frame counts
 * that the just-pressed queries compare.
 */
#include "engine/input/input_map.h"

#include <SDL_gamecontroller.h>
#include <SDL_keycode.h>

namespace eng {

namespace {
// The maps are keyed by strings and asked with views (every frame, for names past a
// string's inline size): one kept key string serves every look-up.
const std::string& key_of(std::string_view action) {
    // Callers get a reference to this one shared buffer, so it holds its value only until the next
    // call: finish one look-up before starting another, and keep look-ups on one thread.
    static std::string key;
    key.assign(action);
    return key;
}
}  // namespace

// ---- InputMap ----

InputMap& InputMap::instance() {
    static InputMap map;
    return map;
}

InputMap::InputMap() { reset(); }

void InputMap::reset() {
    // Both containers are emptied together, because order_ must list exactly the names that
    // actions_ holds.
    actions_.clear();
    order_.clear();
    // The toolkit's navigation actions, as common toolkits name them.
    const std::pair<const char*, std::vector<int32_t>> defaults[] = {
        {"ui_left", {SDLK_LEFT}},   {"ui_right", {SDLK_RIGHT}},
        {"ui_up", {SDLK_UP}},       {"ui_down", {SDLK_DOWN}},
        {"ui_accept", {SDLK_RETURN, SDLK_KP_ENTER, SDLK_SPACE}},
        {"ui_cancel", {SDLK_ESCAPE}},
    };
    for (const auto& [name, keys] : defaults) {
        add_action(name);
        for (int32_t k : keys) action_add_key(name, k);
    }
    // A controller steps the same way: the d-pad, and the left stick pushed past halfway.
    const struct {
        const char* action;
        int button, axis, direction;
    } pad[] = {
        {"ui_left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_AXIS_LEFTX, -1},
        {"ui_right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_AXIS_LEFTX, 1},
        {"ui_up", SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_AXIS_LEFTY, -1},
        {"ui_down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_AXIS_LEFTY, 1},
    };
    for (const auto& p : pad) {
        // After this loop ui_left has three bindings: the left arrow key, the d-pad's left button
        // and the left stick's X axis toward -1.
        action_add_joypad_button(p.action, p.button);
        action_add_joypad_axis(p.action, p.axis, p.direction);
    }
}

// An action that exists keeps its bindings, and its name enters order_ only once. The action_add
// methods call this first, so binding to an unknown name creates the action.
void InputMap::add_action(const std::string& a) {
    if (actions_.count(a)) return;
    actions_[a];
    order_.push_back(a);
}

void InputMap::erase_action(const std::string& a) {
    actions_.erase(a);
    std::erase(order_, a);
}

bool InputMap::has_action(const std::string& a) const { return actions_.count(a) > 0; }

void InputMap::action_add_key(const std::string& a, int32_t keycode) {
    add_action(a);
    ActionBinding b{ActionBinding::Kind::Key, keycode};
    auto& list = actions_[a];
    // Bindings compare by kind, code and direction, so adding the same key twice leaves one entry.
    if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
}

void InputMap::action_add_mouse_button(const std::string& a, int button) {
    add_action(a);
    ActionBinding b{ActionBinding::Kind::MouseButton, button};
    auto& list = actions_[a];
    if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
}

void InputMap::action_add_joypad_button(const std::string& a, int button) {
    add_action(a);
    ActionBinding b{ActionBinding::Kind::JoypadButton, button};
    auto& list = actions_[a];
    if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
}

void InputMap::action_add_joypad_axis(const std::string& a, int axis, int direction) {
    add_action(a);
    // Squeezed to -1 or +1 (0 becomes +1), because the matching code compares it for equality with
    // an event's direction: a stored -3 would never match.
    ActionBinding b{ActionBinding::Kind::JoypadAxis, axis, direction < 0 ? -1 : 1};
    auto& list = actions_[a];
    if (std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
}

// The action stays known with an empty list, unlike with erase_action; an unknown name is not
// created.
void InputMap::action_erase_events(const std::string& a) {
    if (auto it = actions_.find(a); it != actions_.end()) it->second.clear();
}

// An unknown action yields a shared empty list, so callers can loop without a check. The reference
// to a known action's list ends with erase_action or reset.
const std::vector<ActionBinding>& InputMap::bindings(const std::string& a) const {
    static const std::vector<ActionBinding> none;
    auto it = actions_.find(a);
    return it == actions_.end() ? none : it->second;
}

// Returned by value in the order of adding, so a caller may change the map while looping over the
// result.
std::vector<std::string> InputMap::actions() const { return order_; }

// The first binding that matches decides the answer. `pressed` is written only when the result is
// true, so callers give it a starting value.
bool InputMap::event_is_action(const InputEvent& e, std::string_view action, bool* pressed) const {
    auto it = actions_.find(key_of(action));
    if (it == actions_.end()) return false;
    for (const ActionBinding& b : it->second) {
        if (b.kind == ActionBinding::Kind::Key && e.kind == InputEvent::Kind::Key) {
            auto& k = static_cast<const KeyEvent&>(e);
            if (k.keycode == b.code) {
                if (pressed) *pressed = k.pressed;
                return true;
            }
        }
        if (b.kind == ActionBinding::Kind::MouseButton && e.kind == InputEvent::Kind::MouseButton) {
            auto& m = static_cast<const MouseButtonEvent&>(e);
            if (m.button == b.code) {
                if (pressed) *pressed = m.pressed;
                return true;
            }
        }
        if (b.kind == ActionBinding::Kind::JoypadButton && e.kind == InputEvent::Kind::JoypadButton) {
            auto& j = static_cast<const JoypadButtonEvent&>(e);
            if (j.button == b.code) {
                if (pressed) *pressed = j.pressed;
                return true;
            }
        }
        if (b.kind == ActionBinding::Kind::JoypadAxis && e.kind == InputEvent::Kind::JoypadMotion) {
            // Either way along the bound axis: pushed toward the binding's side is a press, else a release.
            auto& j = static_cast<const JoypadMotionEvent&>(e);
            if (j.axis == b.code) {
                // For ui_left, bound toward -1, a motion with direction 0 or +1 still matches but
                // reports a release.
                if (pressed) *pressed = j.direction() == b.direction;
                return true;
            }
        }
    }
    return false;
}

bool InputMap::is_action_press(const InputEvent& e, std::string_view action, bool allow_echo) const {
    bool pressed = false;
    if (!event_is_action(e, action, &pressed) || !pressed) return false;
    // Only key events carry `echo`, so the kind is tested before the cast.
    if (e.kind == InputEvent::Kind::Key && static_cast<const KeyEvent&>(e).echo && !allow_echo) return false;
    return true;
}

// ---- InputState ----

InputState::InputState(SceneTree& tree) : tree_(tree) {}

InputState& InputState::of(SceneTree& tree) { return tree.service<InputState>(); }

void InputState::set(const std::string& action, bool down) {
    State& s = states_[action];
    // Counts holders, so an action with two keys stays pressed until both are up: Enter down 1,
    // Space down 2, Enter up 1, Space up 0. The floor at 0 keeps a stray release from cancelling a
    // later press.
    s.held = std::max(0, s.held + (down ? 1 : -1));
    bool now = s.held > 0;
    // Only the first press and the last release get past this line; a second key going down must
    // not renew the "just pressed" stamp.
    if (now == s.pressed) return;
    s.pressed = now;
    // Stamped with the frame and the physics step that come next: those see it as "just".
    if (now) {
        s.press_frame = tree_.process_frames();
        s.press_physics = tree_.physics_frames();
    } else {
        s.release_frame = tree_.process_frames();
        s.release_physics = tree_.physics_frames();
    }
}

void InputState::feed(const InputEvent& e) {
    const InputMap& map = InputMap::instance();
    if (e.kind == InputEvent::Kind::Key) {
        auto& k = static_cast<const KeyEvent&>(e);
        // After release_keys or release_all a key may still be physically down, and its repeats
        // would otherwise count as a new press.
        if (k.echo) return;
        // A key pressed into a text field is the field's alone (see `release_keys`).
        if (k.pressed && tree_.text_holds_keys()) return;
        // Also stops the release of a press that was not recorded, such as one typed into a text
        // field: the key is not in keys_, so no action loses a holder for it.
        bool was = keys_.count(k.keycode) > 0;
        if (k.pressed == was) return;
        if (k.pressed)
            keys_.insert(k.keycode);
        else
            keys_.erase(k.keycode);
    } else if (e.kind == InputEvent::Kind::MouseButton) {
        auto& m = static_cast<const MouseButtonEvent&>(e);
        if (m.emulated) return;
        bool was = buttons_.count(m.button) > 0;
        if (m.pressed == was) return;
        if (m.pressed)
            buttons_.insert(m.button);
        else
            buttons_.erase(m.button);
    } else if (e.kind == InputEvent::Kind::JoypadButton) {
        auto& j = static_cast<const JoypadButtonEvent&>(e);
        // Device in the high half, button in the low half: device 1, button 11 gives 4294967307.
        // The same button on two controllers is thus held separately.
        const int64_t id = int64_t(j.device) << 32 | uint32_t(j.button);
        bool was = pad_buttons_.count(id) > 0;
        if (j.pressed == was) return;
        if (j.pressed)
            pad_buttons_.insert(id);
        else
            pad_buttons_.erase(id);
    } else if (e.kind == InputEvent::Kind::JoypadMotion) {
        // An axis holds at most one of its two directions; only the side that changed is pressed or released.
        auto& j = static_cast<const JoypadMotionEvent&>(e);
        int& held = pad_directions_[int64_t(j.device) << 32 | uint32_t(j.axis)];
        const int was = held, now = j.direction();
        if (was == now) return;
        held = now;
        // A stick thrown from -1 to +1 releases ui_left and presses ui_right in one event.
        // event_is_action is not used here: going from 0 to +1 it would report a release of
        // ui_left too, and set would take away a holder that may belong to the arrow key.
        for (const std::string& a : map.actions())
            for (const ActionBinding& b : map.bindings(a))
                if (b.kind == ActionBinding::Kind::JoypadAxis && b.code == j.axis && (b.direction == was || b.direction == now))
                    set(a, b.direction == now);
        return;
    } else {
        return;
    }
    for (const std::string& a : map.actions()) {
        bool pressed = false;
        if (map.event_is_action(e, a, &pressed)) set(a, pressed);
    }
}

bool InputState::is_action_pressed(std::string_view action) const {
    auto it = states_.find(key_of(action));
    return it != states_.end() && it->second.pressed;
}

// Inside a physics step the physics stamps are compared, otherwise the frame stamps, so one press
// can be "just pressed" once in each of the two loops.
bool InputState::just(const State& s, bool press) const {
    if (tree_.in_physics_step()) return (press ? s.press_physics : s.release_physics) == tree_.physics_frames();
    return (press ? s.press_frame : s.release_frame) == tree_.process_frames();
}

// A press counts in the frame after it even when the key is already up again: at a few
// frames a second a quick tap starts and ends between two frames, and must not be lost.
bool InputState::is_action_just_pressed(std::string_view action) const {
    auto it = states_.find(key_of(action));
    return it != states_.end() && just(it->second, true);
}

bool InputState::is_action_just_released(std::string_view action) const {
    auto it = states_.find(key_of(action));
    return it != states_.end() && just(it->second, false);
}

// Gives -1, 0 or +1; with both actions pressed they cancel to 0.
float InputState::get_axis(std::string_view negative, std::string_view positive) const {
    return get_action_strength(positive) - get_action_strength(negative);
}

// Counts as one more holder beside the real keys, so each press by code needs its own release.
void InputState::action_press(const std::string& action, bool pressed) { set(action, pressed); }

void InputState::release_keys() {
    // Copied first, because feed erases from keys_ and would invalidate the iteration.
    const std::vector<int32_t> held(keys_.begin(), keys_.end());
    for (int32_t code : held) {
        // Only the keycode is filled in, so this relies on a fresh KeyEvent being neither pressed
        // nor an echo. Going through feed lowers the holder counts, which keeps an action pressed
        // if a mouse or controller button still holds it.
        KeyEvent up;
        up.keycode = code;
        feed(up);
    }
}

void InputState::release_all() {
    keys_.clear();
    buttons_.clear();
    pad_buttons_.clear();
    pad_directions_.clear();
    for (auto& [name, s] : states_) {
        if (s.pressed) {
            // One holder is left so that the call below reaches 0 and stamps a release, however
            // many were holding. The name is already in states_, so set inserts nothing during
            // this loop.
            s.held = 1;
            set(name, false);
        }
        s.held = 0;
    }
}

void input::dispatch(SceneTree& tree, InputEvent& event) {
    // Fed first, so that code reacting to the delivered event already finds its actions up to
    // date.
    InputState::of(tree).feed(event);
    tree.push_input(event);
}

}  // namespace eng
