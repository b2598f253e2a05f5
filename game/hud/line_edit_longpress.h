#pragma once
// A long-press menu for a single-line text field: held still for 0.45 s on a focused
// field, a press opens "粘贴", "全选" and "清空" under the field (above it near the
// screen's bottom). Made, bound to its field with `attach`, and added as the field's child;
// binding before or after it enters the tree both work, and it sets itself up once. `serve`
// gives one to every text field of a tree, so a screen's field has it without asking.

#include "engine/core/node.h"

namespace eng::ui {
class GuiService;
class LineEdit;
class PopupMenu;
}  // namespace eng::ui

namespace game {

class LineEditLongpress : public eng::Node {
public:
    static constexpr double HOLD_SEC = 0.45;
    static constexpr float SLOP_PX = 14;
    static constexpr int MENU_FONT_SIZE = 20;
    static constexpr int MENU_SEPARATION = 10;
    /// The distance of the menu from the field and the least distance from the screen's edges.
    static constexpr float MENU_GAP = 4;
    enum Item { PASTE = 0, SELECT_ALL = 1, CLEAR = 2 };

    LineEditLongpress() : eng::Node("LineEditLongpress") {}
    const char* kind() const override { return "LineEditLongpress"; }

    void attach(eng::ui::LineEdit* field);
    /// Every text field of the GUI's tree gets a menu of its own the first time it takes the
    /// keyboard (a long press focuses its field before the hold runs out), for as long as
    /// `owner` lives; a field that has one keeps it, and serving twice adds none.
    static void serve(eng::ui::GuiService& gui, const eng::Node* owner);
    eng::ui::PopupMenu* menu() const { return menu_.get(); }

    /// Opens the menu for the field now (the held press ran out): nothing when the field is
    /// gone, hidden or without focus.
    void _on_hold();

protected:
    void _enter_tree() override;

private:
    void setup();
    void choose(int id);

    eng::NodeRef<eng::ui::LineEdit> field_;
    eng::NodeRef<eng::ui::PopupMenu> menu_;
    bool set_up_ = false;
};

}  // namespace game
