#pragma once
// What a player meets on a window of any size: every control that takes presses and is shown
// (a button, a slider) must lie inside the window where it is drawn, and a pointer resting at
// its drawn centre, in window pixels, must reach it (or a control inside it) and nothing laid
// over it. A control beneath a modal cover (a dialog, or a layer over the whole canvas that
// takes every press) is covered on purpose and not counted.
// Returns one line per control that fails, empty when all pass.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/modal_dialog.h"
#include "engine/ui/range.h"

namespace testing_support {

inline std::string describe_control(const eng::ui::Control* c) {
    if (!c) return "nothing";
    std::string out = c->name();
    if (const auto* b = dynamic_cast<const eng::ui::Button*>(c); b && !b->get_text().empty()) out += " \"" + b->get_text() + "\"";
    if (const auto* l = dynamic_cast<const eng::ui::Label*>(c); l && !l->get_text().empty()) out += " \"" + l->get_text() + "\"";
    return out;
}

inline bool is_within(const eng::ui::Control* c, const eng::ui::Control* ancestor) {
    for (; c; c = c->parent_control())
        if (c == ancestor) return true;
    return false;
}

inline std::vector<std::string> controls_out_of_reach(eng::SceneTree& tree) {
    using namespace eng::ui;
    GuiService& gui = GuiService::of(tree);
    gui.ensure_layout();
    const glm::vec2 window = gui.viewport_pixels();
    const float scale = gui.ui_scale();
    std::vector<Control*> pressable;
    std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
        for (eng::Node* child : n->children()) {
            auto* c = dynamic_cast<Control*>(child);
            if (c && !c->is_visible_in_tree()) continue;
            if (c && c->mouse_filter != MouseFilter::Ignore) {
                const auto* button = dynamic_cast<BaseButton*>(c);
                if ((button && !button->is_disabled()) || dynamic_cast<Range*>(c)) pressable.push_back(c);
            }
            walk(child);
        }
    };
    walk(tree.root());

    std::vector<std::string> faults;
    for (Control* c : pressable) {
        // What a scrolling or clipping parent cuts off is not shown, so not pressable.
        Rect2 shown = c->get_global_rect();
        for (const Control* up = c->parent_control(); up; up = up->parent_control())
            if (up->clip_contents) shown = shown.intersection(up->get_global_rect());
        if (!shown.has_area()) continue;
        const Rect2 drawn(shown.position * scale, shown.size * scale);
        const std::string what = describe_control(c) + " drawn at (" + std::to_string(int(drawn.position.x)) + ", " +
                                 std::to_string(int(drawn.position.y)) + ") size " + std::to_string(int(drawn.size.x)) +
                                 " × " + std::to_string(int(drawn.size.y));
        if (drawn.position.x < -0.5f || drawn.position.y < -0.5f || drawn.end().x > window.x + 0.5f ||
            drawn.end().y > window.y + 0.5f) {
            faults.push_back(what + ": outside the window");
            continue;
        }
        eng::MouseMotionEvent at;
        at.position = drawn.position + drawn.size * 0.5f;
        gui.input(at);
        const Control* reached = gui.hovered();
        if (is_within(reached, c)) continue;
        bool under_cover = false;
        for (const Control* up = reached; up && !under_cover; up = up->parent_control()) {
            const Rect2 r = up->get_global_rect();
            under_cover = dynamic_cast<const ModalDialog*>(up) ||
                          (up->mouse_filter == MouseFilter::Stop && r.position.x <= 0.5f && r.position.y <= 0.5f &&
                           r.end().x + 0.5f >= gui.canvas_size().x && r.end().y + 0.5f >= gui.canvas_size().y);
        }
        if (!under_cover) faults.push_back(what + ": the pointer at its centre reaches " + describe_control(reached));
    }
    return faults;
}

}  // namespace testing_support
