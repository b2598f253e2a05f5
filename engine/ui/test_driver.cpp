/*
 * Finds controls by name or shown text and sends them synthetic input. The find methods settle the
 * layout, then search the visible controls in drawing order, preferring the one on top. Actions
 * aim at a control's centre, convert UI coordinates with to_window and push events through
 * input::dispatch; gestures that return a bool send their events even if the control is covered,
 * and the bool tells whether it could be reached. The tree is advanced only by step, which
 * drag_by, long_press and step_seconds use.
 */
#include "engine/ui/test_driver.h"

#include <functional>

#include "engine/input/input_map.h"
#include "engine/ui/canvas_layer.h"

namespace eng::ui {

UiDriver::UiDriver(SceneTree& tree, glm::vec2 viewport) : tree_(tree), gui_(GuiService::of(tree)) {
    gui_.set_viewport_size(viewport);
    gui_.ensure_layout();
}

namespace {

// Visible controls in drawing order (layers in order, popups last).
std::vector<Control*> drawn_controls(SceneTree& tree) {
    struct Entry {
        Control* c;
        int layer;
        bool popup;
        int order;
    };
    std::vector<Entry> roots;
    GuiService& gui = GuiService::of(tree);
    int order = 0;
    // Collects the controls that have no parent control, at any depth of the tree; their control
    // children are added by the second walk.
    std::function<void(Node*)> walk = [&](Node* n) {
        for (Node* ch : n->children()) {
            if (auto* c = dynamic_cast<Control*>(ch); c && !c->parent_control()) roots.push_back({c, c->layer_number(), gui.is_popup_open(c), order++});
            walk(ch);
        }
    };
    walk(tree.root());
    // Stable, so roots of the same layer keep tree order.
    std::stable_sort(roots.begin(), roots.end(), [](const Entry& a, const Entry& b) {
        if (a.popup != b.popup) return !a.popup;
        return a.layer < b.layer;
    });
    std::vector<Control*> out;
    // Parents come before their children, so later entries lie on top. A hidden control drops its
    // whole branch.
    std::function<void(Control*)> add = [&](Control* c) {
        if (!c->is_visible_in_tree()) return;
        out.push_back(c);
        for (Node* ch : c->children())
            if (auto* cc = dynamic_cast<Control*>(ch); cc && !cc->top_level) add(cc);
    };
    for (auto& e : roots) add(e.c);
    return out;
}

}  // namespace

Control* UiDriver::find_by_name(std::string_view name) const {
    gui_.ensure_layout();
    std::vector<Control*> all = drawn_controls(tree_);
    // Backwards, so the topmost of several controls with the same name is found.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->name() == name) return *it;
    return nullptr;
}

std::vector<Control*> UiDriver::find_all_by_text(std::string_view text, bool exact) const {
    gui_.ensure_layout();
    std::vector<Control*> out;
    for (Control* c : drawn_controls(tree_)) {
        std::string t = c->display_text();
        if (t.empty()) continue;
        if (exact ? t == text : t.find(text) != std::string::npos) out.push_back(c);
    }
    return out;
}

Control* UiDriver::find_by_text(std::string_view text, bool exact) const {
    auto all = find_all_by_text(text, exact);
    return all.empty() ? nullptr : all.back();
}

// Falls from strict to loose: with labels Play and Play again, the key Play gives the first, since
// the exact match is tried before the substring.
Control* UiDriver::find(std::string_view key) const {
    if (Control* c = find_by_name(key)) return c;
    if (Control* c = find_by_text(key, true)) return c;
    return find_by_text(key, false);
}

std::vector<std::string> UiDriver::visible_texts() const {
    std::vector<std::string> out;
    for (Control* c : drawn_controls(tree_))
        if (std::string t = c->display_text(); !t.empty()) out.push_back(t);
    return out;
}

glm::vec2 UiDriver::centre_of(const Control* c) const {
    gui_.ensure_layout();
    return c->get_global_rect().center();
}

bool UiDriver::reaches(Control* c) const {
    Control* hit = gui_.control_at(centre_of(c));
    // The hit may be a child, such as an icon inside a button, so its parents count as well.
    for (Control* h = hit; h; h = h->parent_control())
        if (h == c) return true;
    // A control that lets the pointer through (a label) is reached through the control under it.
    return hit && c->mouse_filter == MouseFilter::Ignore && hit->is_ancestor_of(c);
}

// Through the input state first, as the window's events go: held keys and presses are seen.
void UiDriver::push(InputEvent& e) { input::dispatch(tree_, e); }

void UiDriver::mouse_move(glm::vec2 p, int mask) {
    MouseMotionEvent e;
    e.position = to_window(p);
    // A negative mouse_.x stands for no earlier position, so the first move reports no motion.
    e.relative = mouse_.x < 0 ? glm::vec2(0) : to_window(p) - to_window(mouse_);
    e.button_mask = mask;
    mouse_ = p;
    push(e);
}

void UiDriver::mouse_button(glm::vec2 p, int button, bool pressed) {
    MouseButtonEvent e;
    e.position = to_window(p);
    e.button = button;
    e.pressed = pressed;
    push(e);
}

void UiDriver::touch(glm::vec2 p, bool pressed, int finger) {
    TouchEvent e;
    e.position = to_window(p);
    e.pressed = pressed;
    e.index = finger;
    push(e);
}

void UiDriver::touch_drag(glm::vec2 p, glm::vec2 rel, int finger) {
    TouchDragEvent e;
    e.position = to_window(p);
    // A displacement is only scaled; to_window is for positions.
    e.relative = rel * gui_.ui_scale();
    e.index = finger;
    push(e);
}

bool UiDriver::click(Control* c, int button) {
    if (!c) return false;
    // Checked before the events, since the click itself may hide or move the control.
    bool ok = reaches(c);
    glm::vec2 p = centre_of(c);
    mouse_move(p);
    mouse_button(p, button, true);
    mouse_button(p, button, false);
    return ok;
}

bool UiDriver::double_click(Control* c) {
    if (!c) return false;
    bool ok = reaches(c);
    glm::vec2 p = centre_of(c);
    mouse_move(p);
    // No frame runs between the two clicks, so no tree time passes between them.
    mouse_button(p, 1, true);
    mouse_button(p, 1, false);
    mouse_button(p, 1, true);
    mouse_button(p, 1, false);
    return ok;
}

bool UiDriver::tap(Control* c, int finger) {
    if (!c) return false;
    bool ok = reaches(c);
    glm::vec2 p = centre_of(c);
    touch(p, true, finger);
    touch(p, false, finger);
    return ok;
}

bool UiDriver::long_press(Control* c, double seconds, bool lift) {
    if (!c) return false;
    bool ok = reaches(c);
    glm::vec2 p = centre_of(c);
    touch(p, true, 0);
    step_seconds(seconds);
    // Without the lift the finger stays down, and the caller has to end the touch.
    if (lift) touch(p, false, 0);
    return ok;
}

void UiDriver::hover(Control* c) {
    if (c) mouse_move(centre_of(c));
}

void UiDriver::drag_by(glm::vec2 from, glm::vec2 delta, bool use_touch, int steps) {
    // At least one step, which also avoids dividing by zero below.
    steps = std::max(1, steps);
    if (use_touch) {
        touch(from, true);
    } else {
        mouse_move(from);
        mouse_button(from, 1, true);
    }
    glm::vec2 prev = from;
    for (int i = 1; i <= steps; ++i) {
        // Computed from the start, not added up, so rounding does not build up: 100 px in 4 steps
        // gives 25, 50, 75 and 100. A frame runs after each move.
        glm::vec2 p = from + delta * (float(i) / float(steps));
        if (use_touch)
            touch_drag(p, p - prev);
        else
            mouse_move(p, 1);
        prev = p;
        step();
    }
    glm::vec2 end = from + delta;
    if (use_touch)
        touch(end, false);
    else
        mouse_button(end, 1, false);
}

bool UiDriver::drag(Control* from, Control* to, bool use_touch, int steps) {
    if (!from || !to) return false;
    bool ok = reaches(from);
    // Both centres are read before the press, because the drag may move either control.
    glm::vec2 a = centre_of(from), b = centre_of(to);
    drag_by(a, b - a, use_touch, steps);
    return ok;
}

void UiDriver::wheel(Control* c, float dy) {
    if (!c) return;
    MouseWheelEvent e;
    e.position = to_window(centre_of(c));
    e.delta = {0, dy};
    push(e);
}

void UiDriver::type(std::string_view text) {
    TextInputEvent e;
    e.text = std::string(text);
    push(e);
}

bool UiDriver::type_into(Control* field, std::string_view text) {
    if (!field) return false;
    bool ok = click(field);
    // Focus is forced if the click did not give it, but an unreachable field still returns false.
    if (!field->has_focus()) field->grab_focus();
    type(text);
    return ok && field->has_focus();
}

void UiDriver::compose(std::string_view composing) {
    TextInputEvent e;
    e.composing = std::string(composing);
    push(e);
}

void UiDriver::key(int32_t keycode, bool ctrl, bool shift) {
    KeyEvent down;
    down.keycode = keycode;
    down.pressed = true;
    down.ctrl = ctrl;
    down.shift = shift;
    push(down);
    KeyEvent up = down;
    up.pressed = false;
    // The copy would carry over a handled mark set while the press was dispatched.
    up.handled = false;
    push(up);
}

void UiDriver::pad_button(int button) {
    JoypadButtonEvent down;
    down.button = button;
    down.pressed = true;
    push(down);
    JoypadButtonEvent up = down;
    up.pressed = false;
    // Reset for the same reason as in key.
    up.handled = false;
    push(up);
}

void UiDriver::pad_axis(int axis, float value) {
    JoypadMotionEvent e;
    e.axis = axis;
    e.value = value;
    push(e);
}

void UiDriver::focus(Control* c) {
    if (c) c->grab_focus();
}

void UiDriver::step(int frames, double delta) {
    for (int i = 0; i < frames; ++i) tree_.step(delta);
}

void UiDriver::step_seconds(double seconds) {
    // Rounds up to whole frames: 2.5 frames become 3, while an exact 2 stays 2.
    int frames = int(seconds / FRAME + 0.999);
    step(frames);
}

}  // namespace eng::ui
