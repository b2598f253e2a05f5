#pragma once
// A text field of the test's own, focused: while it has focus the tree's keys go to it, as to
// any field the game shows; hidden or freed, it gives them back.

#include <memory>

#include "engine/core/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/gui.h"
#include "engine/ui/line_edit.h"

namespace testing_support {

inline eng::ui::LineEdit* focus_a_text_field(eng::SceneTree& tree) {
    eng::ui::GuiService::of(tree);
    auto* layer = tree.root()->make_child<eng::ui::CanvasLayer>("TypingLayer", 1);
    auto* field = layer->make_child<eng::ui::LineEdit>("TypingField");
    field->grab_focus();
    return field;
}

}  // namespace testing_support
