/*
 * Checks which control, if any, receives pointer and key input, and what is left over for the
 * game. The tests build controls on a fresh scene, feed events through the driver or straight into
 * the tree, and count the signals that come out. Presses seen by controls from make() land in a
 * shared log, while a Catcher node under the root counts what the GUI let through. Time passes
 * only when a test steps the driver, so long presses, double clicks and tooltips are checked at
 * chosen moments.
 */
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/test_driver.h"

using namespace eng;
using namespace eng::ui;

namespace {

// Counts what falls through the GUI to the game's unhandled-input handlers.
struct Catcher : Node {
    using Node::Node;
    // A touch can raise presses but not mouse_events, which lets a test tell a finger's own event
    // from the mouse events emulated for it.
    int presses = 0, mouse_events = 0;
    void _unhandled_input(InputEvent& e) override {
        if (is_primary_press(e)) ++presses;
        if (e.kind == InputEvent::Kind::MouseButton || e.kind == InputEvent::Kind::MouseMotion) ++mouse_events;
    }
};

// Holds the scene, the driver and the two records the tests read: log for presses that controls
// saw, in order of arrival, and catcher for what got past them.
struct RoutingTest : ::testing::Test {
    SceneTree tree;
    UiDriver ui{tree};
    Catcher* catcher = nullptr;
    std::vector<std::string> log;

    void SetUp() override { catcher = tree.root()->make_child<Catcher>("Catcher"); }

    // Makes a plain control whose rect is relative to its parent and which logs its name on a
    // primary press. Releases and motion are not logged, so one tap adds at most one entry per
    // control.
    Control* make(Node* parent, const std::string& name, Rect2 r, MouseFilter f) {
        auto* c = parent->make_child<Control>(name);
        c->set_position(r.position);
        c->set_size(r.size);
        c->mouse_filter = f;
        c->gui_input.connect([this, c](InputEvent& e) {
            if (is_primary_press(e)) log.push_back(c->name());
        });
        return c;
    }
};

}  // namespace

TEST_F(RoutingTest, MouseFiltersStopPassIgnore) {
    struct Case {
        MouseFilter parent, child;
        std::vector<std::string> seen;
        bool falls_through;
    };
    // The tap at (70, 70) lies inside all three rects, as Child covers 60 to 110 on both axes.
    // Pass hands the press to the parent, not to the sibling beneath: with Pass on both, Under
    // sees nothing and the press goes on to the game. Ignore takes a control out of the search, so
    // with both ignored Under is found and stops the press.
    const Case cases[] = {
        {MouseFilter::Stop, MouseFilter::Stop, {"Child"}, false},
        {MouseFilter::Stop, MouseFilter::Pass, {"Child", "Parent"}, false},
        {MouseFilter::Pass, MouseFilter::Pass, {"Child", "Parent"}, true},
        {MouseFilter::Stop, MouseFilter::Ignore, {"Parent"}, false},
        {MouseFilter::Ignore, MouseFilter::Ignore, {"Under"}, false},
        {MouseFilter::Ignore, MouseFilter::Pass, {"Child"}, true},
    };
    for (const Case& c : cases) {
        // Packs the pair of filters into one number for the failure message, the parent's in the
        // tens and the child's in the units.
        SCOPED_TRACE(int(c.parent) * 10 + int(c.child));
        auto* layer = tree.root()->make_child<CanvasLayer>("L", 1);
        Control* under = make(layer, "Under", Rect2(0, 0, 400, 400), MouseFilter::Stop);
        Control* parent = make(layer, "Parent", Rect2(50, 50, 200, 200), c.parent);
        make(parent, "Child", Rect2(10, 10, 50, 50), c.child);
        log.clear();
        catcher->presses = 0;
        ui.touch({70, 70}, true);
        ui.touch({70, 70}, false);
        EXPECT_EQ(log, c.seen);
        EXPECT_EQ(catcher->presses, c.falls_through ? 1 : 0);
        (void)under;
        // Clears the case's controls before the next case builds its own at the same place; a
        // leftover Under with Stop could otherwise take the next tap.
        layer->queue_free();
        ui.step();
    }
}

TEST_F(RoutingTest, FilterChangedAtRunTimeAndLayersInOrder) {
    auto* low = tree.root()->make_child<CanvasLayer>("Low", 1);
    auto* high = tree.root()->make_child<CanvasLayer>("High", 50);
    // Added first but on the higher layer: it is on top.
    Control* top = make(high, "Top", Rect2(0, 0, 100, 100), MouseFilter::Stop);
    Control* bottom = make(low, "Bottom", Rect2(0, 0, 100, 100), MouseFilter::Stop);
    ui.mouse_button({10, 10}, 1, true);
    ui.mouse_button({10, 10}, 1, false);
    EXPECT_EQ(log, std::vector<std::string>{"Top"});
    top->mouse_filter = MouseFilter::Ignore;
    ui.mouse_button({10, 10}, 1, true);
    ui.mouse_button({10, 10}, 1, false);
    EXPECT_EQ(log.back(), "Bottom");
    // Stop is restored first, so it is the hidden layer alone that sends the next press to Bottom.
    top->mouse_filter = MouseFilter::Stop;
    high->hide();
    ui.mouse_button({10, 10}, 1, true);
    ui.mouse_button({10, 10}, 1, false);
    EXPECT_EQ(log.back(), "Bottom");
    // Three presses gave three entries: no press reached both controls.
    EXPECT_EQ(log.size(), 3u);
    (void)bottom;
}

TEST_F(RoutingTest, TouchIsNotHandledTwiceWhenTheMouseIsEmulated) {
    auto* b = tree.root()->make_child<Button>("Ok", "确定");
    b->set_position({100, 100});
    b->set_size({120, 40});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    glm::vec2 p = ui.centre_of(b);
    // What a platform sends for one finger tap: the touch and the mouse events it emulates.
    ui.touch(p, true);
    MouseButtonEvent down;
    down.position = p;
    down.pressed = true;
    down.emulated = true;
    tree.push_input(down);
    ui.touch(p, false);
    // The copy brings along whatever handled value down has after push_input, so it is cleared
    // below to make the release a fresh event.
    MouseButtonEvent up = down;
    up.pressed = false;
    up.handled = false;
    tree.push_input(up);
    EXPECT_EQ(presses, 1);
    // Neither the emulated press nor the release got through, since the touch had already served
    // the button.
    EXPECT_EQ(catcher->mouse_events, 0);
    // A tap on empty space: the emulated mouse goes on to the game.
    ui.touch({900, 600}, true);
    MouseButtonEvent free_down = down;
    free_down.handled = false;
    free_down.position = {900, 600};
    tree.push_input(free_down);
    EXPECT_EQ(catcher->mouse_events, 1);
}

TEST_F(RoutingTest, MouseCopySentBeforeTheTouchIsNotHandledTwice) {
    // SDL posts the mouse events it makes from a finger before the finger event itself.
    auto* b = tree.root()->make_child<Button>("Ok", "确定");
    b->set_position({100, 100});
    b->set_size({120, 40});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    // Sends one finger tap in the order motion, mouse down, touch down, mouse up, touch up, so
    // that each mouse copy comes ahead of its touch.
    auto tap = [&](glm::vec2 p) {
        MouseMotionEvent move;
        move.position = p;
        move.emulated = true;
        tree.push_input(move);
        MouseButtonEvent down;
        down.position = p;
        down.pressed = true;
        down.emulated = true;
        tree.push_input(down);
        ui.touch(p, true);
        MouseButtonEvent up = down;
        up.pressed = false;
        up.handled = false;
        tree.push_input(up);
        ui.touch(p, false);
    };
    tap(ui.centre_of(b));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(catcher->mouse_events, 0);
    // After a tap on the button, a tap on empty space still reaches the game as a mouse click.
    tap({900, 600});
    // All three emulated events of this tap come through: the motion, the press and the release.
    EXPECT_EQ(catcher->mouse_events, 3);
    tap(ui.centre_of(b));
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(catcher->mouse_events, 3);
}

TEST_F(RoutingTest, LongPressFiresOnceAfterTheHoldUnlessThePointerWanders) {
    Control* field = make(tree.root(), "Field", Rect2(100, 100, 300, 40), MouseFilter::Stop);
    int fired = 0;
    glm::vec2 where{-1};
    field->long_pressed.connect([&](glm::vec2 p) { ++fired, where = p; });
    ui.touch({150, 120}, true);
    ui.step_seconds(0.40);
    EXPECT_EQ(fired, 0);
    // The hold is now 0.46 s in all, so the signal is due somewhere after 0.40 s and no later than
    // this.
    ui.step_seconds(0.06);
    EXPECT_EQ(fired, 1);
    // The signal carries a point in the field's own space: (150, 120) less the field's corner
    // (100, 100).
    EXPECT_EQ(where, glm::vec2(50, 20));
    // Holding on for another second must not fire it again.
    ui.step_seconds(1.0);
    EXPECT_EQ(fired, 1);
    ui.touch({150, 120}, false);

    // Moving 15 px away spoils it; 13 px does not.
    ui.touch({150, 120}, true);
    // The finger at x = 165 is still well inside the field, which spans 100 to 400, so it is the
    // distance moved that cancels the hold and not leaving the control.
    ui.touch_drag({165, 120}, {15, 0});
    ui.step_seconds(0.6);
    ui.touch({165, 120}, false);
    EXPECT_EQ(fired, 1);
    // The same hold by mouse, which shows that the timer and the tolerance are not for touch
    // alone.
    ui.mouse_button({150, 120}, 1, true);
    ui.mouse_move({163, 120}, 1);
    ui.step_seconds(0.5);
    ui.mouse_button({163, 120}, 1, false);
    EXPECT_EQ(fired, 2);
    // Released before the time: nothing.
    ui.touch({150, 120}, true);
    ui.step_seconds(0.3);
    ui.touch({150, 120}, false);
    // Both waits add up to 0.6 s, enough to fire if the release had not stopped the timer.
    ui.step_seconds(0.3);
    EXPECT_EQ(fired, 2);
}

TEST_F(RoutingTest, DoubleClickWithinTheTimeAndDistance) {
    Control* card = make(tree.root(), "Card", Rect2(0, 0, 200, 200), MouseFilter::Stop);
    std::vector<bool> flags;
    card->gui_input.connect([&](InputEvent& e) {
        PointerInfo p = pointer_of(e);
        // Each press adds one flag and releases add none, so the list below reads press by press.
        if (p.action == PointerInfo::Action::Press) flags.push_back(p.double_click);
    });
    ui.double_click(card);
    // Lets the double-click time run out, so the next click counts as a first one.
    ui.step_seconds(0.5);
    ui.click(card);
    ui.step_seconds(0.2);
    // The click before was at the centre, (100, 100), so this press is 50 px off on both axes.
    ui.mouse_button({150, 150}, 1, true);  // far from the last click
    ui.mouse_button({150, 150}, 1, false);
    // In order: the two presses of the double click, the click after the pause, the press far
    // away.
    EXPECT_EQ(flags, (std::vector<bool>{false, true, false, false}));
}

TEST_F(RoutingTest, PressedButtonReleasedOutsideDoesNotClick) {
    auto* b = tree.root()->make_child<Button>("B", "按钮");
    b->set_position({0, 0});
    b->set_size({100, 40});
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    ui.mouse_button({50, 20}, 1, true);
    EXPECT_EQ(b->get_draw_mode(), BaseButton::DrawMode::Pressed);
    ui.mouse_move({500, 500}, 1);
    EXPECT_EQ(b->get_draw_mode(), BaseButton::DrawMode::Normal);  // held, but the pointer left it
    ui.mouse_button({500, 500}, 1, false);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(ui.click(b));
    EXPECT_EQ(presses, 1);
    b->set_disabled(true);
    // A disabled button must swallow or ignore the click without emitting pressed, so the count
    // stays at 1.
    ui.click(b);
    EXPECT_EQ(presses, 1);
}

TEST_F(RoutingTest, ToggleButtonsAndExclusiveGroups) {
    auto group = std::make_shared<ButtonGroup>();
    std::vector<Button*> tabs;
    std::vector<int> toggles(3, 0);
    for (int i = 0; i < 3; ++i) {
        auto* b = tree.root()->make_child<Button>("Tab" + std::to_string(i), "页" + std::to_string(i));
        b->set_position({float(i) * 100, 0});
        b->set_size({90, 40});
        b->set_button_group(group);
        // i is captured by copy because the loop variable is gone when a click runs the handler.
        // The handler ignores the new state, so switching on and switching off each count once.
        b->toggled.connect([&, i](bool) { ++toggles[size_t(i)]; });
        tabs.push_back(b);
    }
    tabs[0]->set_pressed_no_signal(true);
    EXPECT_EQ(toggles, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(group->get_pressed_button(), tabs[0]);
    ui.click(tabs[2]);
    EXPECT_TRUE(tabs[2]->is_pressed());
    EXPECT_FALSE(tabs[0]->is_pressed());
    // One click made two signals: tab 2 went on and tab 0 was switched off by the group.
    EXPECT_EQ(toggles, (std::vector<int>{1, 0, 1}));
    // Pressing the pressed one keeps it pressed.
    ui.click(tabs[2]);
    EXPECT_TRUE(tabs[2]->is_pressed());
    EXPECT_EQ(group->get_pressed_button(), tabs[2]);
    // A screen marking its current tab quietly still leaves one tab pressed.
    tabs[1]->set_pressed_no_signal(true);
    EXPECT_FALSE(tabs[2]->is_pressed());
    EXPECT_EQ(group->get_pressed_button(), tabs[1]);
    // Same counts as after the first click: neither the repeated click on tab 2 nor the quiet
    // change to tab 1 emitted toggled.
    EXPECT_EQ(toggles, (std::vector<int>{1, 0, 1}));
}

TEST_F(RoutingTest, HoverEnterExitAndKeysGoToTheFocusedControl) {
    auto* a = tree.root()->make_child<Button>("A", "甲");
    a->set_size({100, 40});
    int entered = 0, exited = 0, activated = 0;
    a->mouse_entered.connect([&] { ++entered; });
    a->mouse_exited.connect([&] { ++exited; });
    a->pressed.connect([&] { ++activated; });
    ui.mouse_move({50, 20});
    // Still inside the 100 by 40 button, so this move must not count as a second entry.
    ui.mouse_move({60, 20});
    ui.mouse_move({500, 20});
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(exited, 1);
    ui.key(SDLK_RETURN);
    EXPECT_EQ(activated, 0);  // not focused
    a->grab_focus();
    ui.key(SDLK_RETURN);
    EXPECT_EQ(activated, 1);
    a->focus_mode = FocusMode::None;
    // Focus is dropped first; otherwise the check below could see focus left over from the earlier
    // grab.
    a->release_focus();
    a->grab_focus();
    EXPECT_FALSE(a->has_focus());
}

TEST_F(RoutingTest, TwoFingersHoldTwoControlsAtOnce) {
    auto* a = tree.root()->make_child<Button>("A", "甲");
    a->set_size({100, 40});
    auto* b = tree.root()->make_child<Button>("B", "乙");
    b->set_position({200, 0});
    b->set_size({100, 40});
    int pa = 0, pb = 0;
    a->pressed.connect([&] { ++pa; });
    b->pressed.connect([&] { ++pb; });
    // The last argument tells the fingers apart: 0 holds one button while 1 presses and lifts on
    // the other.
    ui.touch(ui.centre_of(a), true, 0);
    ui.touch(ui.centre_of(b), true, 1);
    EXPECT_EQ(a->get_draw_mode(), BaseButton::DrawMode::Pressed);
    EXPECT_EQ(b->get_draw_mode(), BaseButton::DrawMode::Pressed);
    ui.touch(ui.centre_of(b), false, 1);
    EXPECT_EQ(pb, 1);
    // Lifting the second finger must not press the button that the first one still holds.
    EXPECT_EQ(pa, 0);
    // The first finger slid off its button: lifting it there is no press.
    ui.touch_drag(ui.centre_of(a) + glm::vec2(0, 300), {0, 300}, 0);
    ui.touch(ui.centre_of(a) + glm::vec2(0, 300), false, 0);
    EXPECT_EQ(pa, 0);
}

TEST_F(RoutingTest, ATooltipGoesWhenItsControlIsPressedOrAPanelOpensOverIt) {
    // A settings button whose press opens a full-view panel over it.
    auto* opener = tree.root()->make_child<Button>("Opener", "设置");
    opener->set_size({100, 40});
    opener->tooltip_text = "点击打开设置";
    // Added after the opener under the same parent, so once shown it lies on top of it.
    auto* panel = tree.root()->make_child<Control>("Panel");
    panel->set_size({1280, 720});
    panel->hide();
    opener->pressed.connect([&] { panel->show(); });
    // Another with a tooltip whose press opens nothing.
    auto* hatch = tree.root()->make_child<Button>("Hatch", "一键孵蛋");
    hatch->set_position({0, 100});
    hatch->set_size({100, 40});
    hatch->tooltip_text = "一键孵蛋";

    struct Case {
        const char* what;
        Button* button;
        bool opens_panel;
    };
    for (const Case& c : {Case{"press opens a panel", opener, true}, Case{"press alone", hatch, false}}) {
        SCOPED_TRACE(c.what);
        panel->hide();
        ui.hover(c.button);
        ui.step_seconds(0.6);
        // An assertion, because the empty tooltip expected after the click proves something only
        // if a tip was up before.
        ASSERT_EQ(ui.gui().tooltip_shown(), c.button->tooltip_text);
        ASSERT_TRUE(ui.click(c.button));
        EXPECT_EQ(panel->is_visible(), c.opens_panel);
        // Resting on after the press brings no tip back, over the panel or not.
        ui.step_seconds(1.0);
        EXPECT_EQ(ui.gui().tooltip_shown(), "");
        // Takes the pointer off the buttons, so the next round starts with a new hover.
        ui.mouse_move({600, 650});
        ui.step_seconds(0.1);
    }
    // Back on the control after leaving it, its tip shows again.
    panel->hide();
    ui.hover(hatch);
    ui.step_seconds(0.6);
    EXPECT_EQ(ui.gui().tooltip_shown(), "一键孵蛋");
    // A panel shown over a resting pointer takes the tip away at the next frame.
    ui.hover(opener);
    ui.step_seconds(0.6);
    ASSERT_EQ(ui.gui().tooltip_shown(), "点击打开设置");
    // No pointer event comes with this: the single step that follows has to notice that the opener
    // is covered.
    panel->show();
    ui.step();
    EXPECT_EQ(ui.gui().tooltip_shown(), "");
}

TEST_F(RoutingTest, TooltipAfterRestingAndTabWalksFocus) {
    auto* a = tree.root()->make_child<Button>("A", "甲");
    a->set_size({100, 40});
    a->tooltip_text = "攻击力 +12";
    auto* b = tree.root()->make_child<Button>("B", "乙");
    b->set_position({0, 100});
    b->set_size({100, 40});
    auto* label = tree.root()->make_child<Label>("L", "说明");
    label->set_position({0, 200});
    ui.hover(a);
    ui.step_seconds(0.3);
    // No tip after 0.3 s; the next 0.3 s bring the rest to 0.6 s, by which time it is up.
    EXPECT_EQ(ui.gui().tooltip_shown(), "");
    ui.step_seconds(0.3);
    EXPECT_EQ(ui.gui().tooltip_shown(), "攻击力 +12");
    ui.hover(b);
    // The old tip goes at once on reaching another control, without waiting out a delay.
    EXPECT_EQ(ui.gui().tooltip_shown(), "");
    ui.key(SDLK_TAB);
    EXPECT_TRUE(a->has_focus());
    ui.key(SDLK_TAB);
    EXPECT_TRUE(b->has_focus());
    // From the last button Tab wraps to the first: the label is not a stop on the way.
    ui.key(SDLK_TAB);
    EXPECT_TRUE(a->has_focus());
    // The last argument reverses the walk, which wraps from the first button back to the last.
    ui.key(SDLK_TAB, false, true);
    EXPECT_TRUE(b->has_focus());
}
