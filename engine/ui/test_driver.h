#pragma once
// A headless driver for UI tests: finds controls by name or by the text they
// show, clicks, taps, types, drags from one control to another and steps
// frames. Events go through the tree's input path as a player's would.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/gui.h"

namespace eng::ui {

class UiDriver {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    /// Drives a tree's GUI on a window of `viewport` pixels.
    explicit UiDriver(SceneTree& tree, glm::vec2 viewport = {1280, 720});
    SceneTree& tree() const { return tree_; }
    GuiService& gui() const { return gui_; }

    // ---- finding (only controls visible on screen count) ----
    /// A control by node name, else by the text it shows (exact, then contained); the topmost wins.
    Control* find(std::string_view name_or_text) const;
    Control* find_by_name(std::string_view name) const;
    Control* find_by_text(std::string_view text, bool exact = true) const;
    std::vector<Control*> find_all_by_text(std::string_view text, bool exact = true) const;
    template <class T>
    T* find_as(std::string_view name_or_text) const {
        return dynamic_cast<T*>(find(name_or_text));
    }
    /// True when a control with this name or text is visible.
    bool shows(std::string_view name_or_text) const { return find(name_or_text) != nullptr; }
    /// Every text shown on screen, in drawing order (for failure messages).
    std::vector<std::string> visible_texts() const;

    // ---- pointer ----
    /// Moves the mouse over a control's centre, presses and releases the left button.
    /// @note false when the control is missing or something else lies on top of its centre.
    bool click(Control* c, int button = 1);
    bool click(std::string_view name_or_text) { return click(find(name_or_text)); }
    bool double_click(Control* c);
    /// A finger press and release at the control's centre.
    bool tap(Control* c, int finger = 0);
    bool tap(std::string_view name_or_text) { return tap(find(name_or_text)); }
    /// Holds a finger on the control for `seconds` (stepping frames), then lifts it.
    bool long_press(Control* c, double seconds = 0.5, bool lift = true);
    void hover(Control* c);
    /// Presses on `from`, moves to `to` in steps and releases there.
    bool drag(Control* from, Control* to, bool touch = false, int steps = 8);
    /// Presses at a canvas point, moves by `delta` in steps and releases.
    void drag_by(glm::vec2 from, glm::vec2 delta, bool touch = false, int steps = 8);
    void mouse_move(glm::vec2 canvas_pos, int button_mask = 0);
    void mouse_button(glm::vec2 canvas_pos, int button, bool pressed);
    void touch(glm::vec2 canvas_pos, bool pressed, int finger = 0);
    void touch_drag(glm::vec2 canvas_pos, glm::vec2 relative, int finger = 0);
    void wheel(Control* c, float dy);
    /// The canvas point at a control's centre.
    glm::vec2 centre_of(const Control* c) const;

    // ---- keyboard ----
    /// Commits text to the focused control (as the platform's text input would).
    void type(std::string_view text);
    /// Clicks a text field (focusing it) and types into it.
    bool type_into(Control* field, std::string_view text);
    void compose(std::string_view composing);
    void key(int32_t keycode, bool ctrl = false, bool shift = false);
    // ---- game controller ----
    /// Presses and releases a controller button (SDL_CONTROLLER_BUTTON_*).
    void pad_button(int button);
    /// Moves a controller axis (SDL_CONTROLLER_AXIS_*) to `value` (-1 … 1).
    void pad_axis(int axis, float value);

    /// Focuses a control (a click on text fields does the same).
    void focus(Control* c);

    // ---- frames ----
    void step(int frames = 1, double delta = FRAME);
    void step_seconds(double seconds);

private:
    void push(InputEvent& e);
    glm::vec2 to_window(glm::vec2 canvas) const { return canvas * gui_.ui_scale(); }
    bool reaches(Control* c) const;

    SceneTree& tree_;
    GuiService& gui_;
    glm::vec2 mouse_{-1, -1};
};

}  // namespace eng::ui
