// The small HUD pieces: the performance overlay, the camera distance slider, the close
// button and action button look, and the long-press menu of a text field.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <SDL_keycode.h>

#include "engine/core/files.h"
#include "engine/core/paths.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/range.h"
#include "game/hud/camera_distance_slider.h"
#include "game/hud/line_edit_longpress.h"
#include "game/hud/perf_hud.h"
#include "game/hud/ui_widgets.h"
#include "game/settings/settings.h"
#include "hud_fixture.h"

namespace {

using game::CameraDistanceSlider;
using game::PerfHud;

// Both lookups give null when the node is absent or of another type, so tests assert the pointer
// before they use it.
class HudWidgetsTest : public testing_support::HudTest {
protected:
    PerfHud* perf() const { return dynamic_cast<PerfHud*>(p->_perf_hud.get()); }
    CameraDistanceSlider* slider() const {
        return dynamic_cast<CameraDistanceSlider*>(hud_root()->find_child(CameraDistanceSlider::NODE_NAME, false));
    }
};

TEST_F(HudWidgetsTest, CountsShowCompactlyFromAThousandAndAMillionUp) {
    // The unit is chosen from the count before rounding: 999999 is still below a million, so it is
    // written in thousands and rounds to 1000k, not 1.0M. Thousands have no decimals (15300 gives
    // 15k), millions have one.
    const std::vector<std::pair<int64_t, const char*>> cases = {
        {0, "0"}, {999, "999"}, {1000, "1k"}, {15300, "15k"}, {999999, "1000k"}, {1000000, "1.0M"}, {2400000, "2.4M"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(PerfHud::compact(count), text) << count;
}

TEST_F(HudWidgetsTest, TheOverlayIsOffByDefaultAndWhenOnWritesFourLinesAtOnceThenFourTimesASecond) {
    PerfHud* o = perf();
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->is_visible());
    EXPECT_EQ(o->text(), "");
    // While off, the overlay is not processed at all, so it costs nothing per frame.
    EXPECT_FALSE(o->is_processing());
    game::settings::set_debug_hud(true);
    p->refresh_debug_hud();
    EXPECT_TRUE(o->is_visible());
    // Later counts are compared with this one, so the test doesn't depend on how many refreshes
    // came before.
    const int first = o->refreshes();
    // Four lines joined by newlines hold three of them; there is none after the last line.
    EXPECT_EQ(std::count(o->text().begin(), o->text().end(), '\n'), 3);
    EXPECT_EQ(o->text().rfind("FPS ", 0), 0u);
    EXPECT_NE(o->text().find("\nDraw "), std::string::npos);
    EXPECT_NE(o->text().find("  Obj "), std::string::npos);
    EXPECT_NE(o->text().find("\nTri "), std::string::npos);
    EXPECT_NE(o->text().find(" ms"), std::string::npos);
    // Four refreshes a second are 0.25 s apart, which is 15 steps at sixty steps a second.
    // Fourteen steps must fall short of that and two more must pass it, with exactly one refresh.
    step(14);
    EXPECT_EQ(o->refreshes(), first);
    step(2);
    EXPECT_EQ(o->refreshes(), first + 1);
    // Off: hidden and empty; on again, a fresh interval from a text at once.
    o->set_enabled(false);
    EXPECT_FALSE(o->is_visible());
    EXPECT_EQ(o->text(), "");
    // Thirty steps would be enough for a refresh if the overlay still counted time while off.
    step(30);
    EXPECT_EQ(o->refreshes(), first + 1);
    o->set_enabled(true);
    // The count rises with no step in between, so the text is written by switching on and not by
    // the timer.
    EXPECT_EQ(o->refreshes(), first + 2);
    // The setting lives outside the overlay, so it is put back here. The checks since it was
    // turned on are all EXPECTs, which lets a failed one still reach this line.
    game::settings::set_debug_hud(false);
}

TEST_F(HudWidgetsTest, TheOverlayShowsTheTreesStepTimes) {
    // The frame and physics step times are the tree's own, in milliseconds.
    step();
    // A frame step may measure as zero, but a physics step must take some time. The bound of 1
    // below also catches a value given in milliseconds by mistake, if it is large enough.
    EXPECT_GE(tree.last_frame_step_seconds(), 0.0);
    EXPECT_GT(tree.last_physics_step_seconds(), 0.0);
    EXPECT_LT(tree.last_physics_step_seconds(), 1.0);
    // The text is composed directly, so the overlay needn't be switched on for this.
    const std::string text = perf()->compose();
    EXPECT_NE(text.find("CPU "), std::string::npos);
    EXPECT_NE(text.find(" + "), std::string::npos);
}

TEST_F(HudWidgetsTest, TheSliderStandsAtTheStoredDistanceAndWritesOnlyWhenMoved) {
    CameraDistanceSlider* s = slider();
    ASSERT_NE(s, nullptr);
    // A factor of 1 stands for 10.63 m, which the slider's step of a tenth turns into 10.6.
    EXPECT_NEAR(s->slider()->get_value(), 10.6, 1e-9);
    EXPECT_EQ(s->value_label()->get_text(), "10.6 m");
    // Building the slider from the stored distance must not count as a change: the settings file
    // appears only after the moves below.
    EXPECT_FALSE(eng::files::exists(eng::paths::resolve(std::string(game::settings::SETTINGS_PATH))));
    // Placed left of the compass's map button, level with it.
    const eng::ui::Rect2 r = s->get_global_rect();
    // The right edge is at 1280 - 268 = 1012, which with a width of 214 puts the left edge at 798.
    EXPECT_FLOAT_EQ(r.end().x, 1280.0f - 268.0f);
    EXPECT_FLOAT_EQ(r.position.y, 46.0f);
    EXPECT_FLOAT_EQ(r.size.x, 214.0f);
    EXPECT_FLOAT_EQ(r.size.y, 39.0f);

    // The value asked for, the metres the slider then shows, and the factor that ends up in the
    // settings.
    struct Move {
        double to, shown, stored;
        const char* label;
    };
    // 21.34 snaps to 21.3, and the factor is taken from the snapped value. At the ends the factor
    // is held to 0.5 and 2.5 exactly: 5.3 / 10.63 would be about 0.499 and 26.6 / 10.63 about
    // 2.502, so the stored number is not simply the shown one divided.
    const std::vector<Move> moves = {
        {21.3, 21.3, 21.3 / 10.63, "21.3 m"}, {21.34, 21.3, 21.3 / 10.63, "21.3 m"},
        {1.0, 5.3, 0.5, "5.3 m"},             {99.0, 26.6, 2.5, "26.6 m"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.to);
        s->slider()->set_value(m.to);
        EXPECT_NEAR(s->slider()->get_value(), m.shown, 1e-9);
        EXPECT_NEAR(game::settings::camera_distance(), m.stored, 1e-9);
        EXPECT_EQ(s->value_label()->get_text(), m.label);
    }
    EXPECT_TRUE(eng::files::exists(eng::paths::resolve(std::string(game::settings::SETTINGS_PATH))));
}

// The HUD lies over the walking game: the arrow keys and space belong to the hero, so no HUD
// control may keep the keyboard after a click or a drag.
TEST_F(HudWidgetsTest, NoHudControlTakesTheKeyboard) {
    CameraDistanceSlider* s = slider();
    ASSERT_NE(s, nullptr);
    const glm::vec2 knob = ui->centre_of(s->slider());
    ui->drag_by(knob, {30, 0});
    ui->step();
    const double dragged = s->slider()->get_value();
    EXPECT_EQ(ui->gui().focus_owner(), nullptr) << "the slider kept the keyboard after its drag";
    // One press right and two left don't cancel out, so a slider that took the keys would end at
    // another value.
    ui->key(SDLK_RIGHT);
    ui->key(SDLK_LEFT);
    ui->key(SDLK_LEFT);
    ui->step();
    EXPECT_DOUBLE_EQ(s->slider()->get_value(), dragged) << "the arrow keys moved the slider";

    ASSERT_TRUE(ui->click(dynamic_cast<eng::ui::Control*>(log()->find_child("Toggle", false))));
    ui->step();
    EXPECT_EQ(ui->gui().focus_owner(), nullptr) << "the message log's toggle took the keyboard";
    std::vector<std::string> focusable;
    // A std::function, because the lambda calls itself. Nodes that are not controls are still
    // descended into, and hidden controls are collected too, so a screen that opens later is held
    // to the same rule.
    const std::function<void(eng::Node&)> walk = [&](eng::Node& n) {
        if (auto* c = dynamic_cast<eng::ui::Control*>(&n); c && c->focus_mode != eng::ui::FocusMode::None)
            focusable.push_back(c->path());
        for (eng::Node* child : n.children()) walk(*child);
    };
    walk(*hud_root());
    EXPECT_TRUE(focusable.empty()) << ::testing::PrintToString(focusable);
}

TEST_F(HudWidgetsTest, ANewSceneReadsTheStoredFactorSnappedToTheSlidersStep) {
    // The metres are the factor times 10.63, snapped to a tenth: 0.5 gives 5.315 and shows 5.3,
    // 2.5 gives 26.575 and shows 26.6, 2.0038 gives 21.3004 and shows 21.3.
    for (const auto& [factor, shown] : std::vector<std::pair<double, double>>{{0.5, 5.3}, {2.5, 26.6}, {2.0038, 21.3}}) {
        game::settings::set_camera_distance(factor);
        // A new slider is built after each change of the setting, since the stored factor is read
        // when a slider enters the scene.
        auto* fresh = hud_root()->add_child(std::make_unique<CameraDistanceSlider>());
        ASSERT_NE(fresh, nullptr);
        EXPECT_NEAR(fresh->slider()->get_value(), shown, 1e-9) << factor;
        fresh->queue_free();
        step();
    }
}

TEST_F(HudWidgetsTest, TheCloseButtonAndTheActionButtonLook) {
    std::unique_ptr<eng::ui::Button> close = game::ui_widgets::make_close_button();
    EXPECT_EQ(close->get_text(), "×");
    EXPECT_EQ(close->tooltip_text, "关闭");
    EXPECT_EQ(close->get_custom_minimum_size(), glm::vec2(44, 44));
    // With no focus mode but a mouse filter of Stop, the button takes presses without taking the
    // keyboard from the game.
    EXPECT_EQ(close->focus_mode, eng::ui::FocusMode::None);
    EXPECT_EQ(close->mouse_filter, eng::ui::MouseFilter::Stop);
    EXPECT_EQ(close->get_theme_font_size(), 26);
    auto normal = std::dynamic_pointer_cast<eng::ui::StyleBoxFlat>(close->get_theme_stylebox("normal"));
    auto hover = std::dynamic_pointer_cast<eng::ui::StyleBoxFlat>(close->get_theme_stylebox("hover"));
    ASSERT_TRUE(normal && hover);
    EXPECT_EQ(normal->bg_color, eng::ui::Color(0.2f, 0.2f, 0.25f, 0.85f));
    EXPECT_EQ(hover->bg_color, eng::ui::Color(0.95f, 0.95f, 0.95f, 0.22f));
    EXPECT_EQ(close->get_theme_color("font_pressed_color"), eng::ui::Color(1.0f, 0.85f, 0.4f, 1.0f));
    // Pressing it closes nothing by itself: the screen connects it.
    int closed = 0;
    // Ownership passes to the HUD root and the unique_ptr is empty from here on; the button is
    // reached through the returned pointer.
    auto* placed = hud_root()->add_child(std::move(close));
    placed->set_position({600, 300});
    placed->pressed.connect([&] { ++closed; });
    ASSERT_TRUE(ui->click(placed));
    EXPECT_EQ(closed, 1);

    // This button never enters a tree: the style is read straight from what was applied to it.
    eng::ui::Button styled("Styled", "自动战斗设置");
    game::ui_widgets::apply_action_button_style(styled);
    auto disabled = std::dynamic_pointer_cast<eng::ui::StyleBoxFlat>(styled.get_theme_stylebox("disabled"));
    auto pressed = std::dynamic_pointer_cast<eng::ui::StyleBoxFlat>(styled.get_theme_stylebox("pressed"));
    ASSERT_TRUE(disabled && pressed);
    EXPECT_EQ(disabled->border_width[0], 1.0f);
    EXPECT_EQ(pressed->border_width[0], 2.0f);
    EXPECT_EQ(pressed->content_margin[eng::ui::SIDE_LEFT], 12.0f);
    EXPECT_EQ(pressed->content_margin[eng::ui::SIDE_TOP], 5.0f);
    EXPECT_EQ(styled.get_theme_color("font_shadow_color").a, 0.5f);
}

// A text field with its long-press companion. The companion is the field's child, so freeing the
// field frees both, and place() has to run again before either pointer is used.
class LongPressTest : public testing_support::HudTest {
protected:
    eng::ui::LineEdit* field = nullptr;
    game::LineEditLongpress* companion = nullptr;
    // Builds the field on the HUD. The companion is attached either before the field is in the
    // tree or after it, since both orders have to work.
    void place(glm::vec2 at, bool attach_first = true) {
        auto edit = std::make_unique<eng::ui::LineEdit>("Field");
        edit->set_position(at);
        edit->set_size({200, 36});
        auto lp = std::make_unique<game::LineEditLongpress>();
        // The raw pointer stays good after the moves below: they hand over ownership, while the
        // field itself stays where it is in memory.
        if (attach_first) lp->attach(edit.get());
        companion = edit->add_child(std::move(lp));
        field = hud_root()->add_child(std::move(edit));
        if (!attach_first) companion->attach(field);
        step();
    }
    /// A mouse press held on the field, moved `drift` px on the way, for `seconds`.
    void hold(double seconds, float drift = 0) {
        const glm::vec2 c = ui->centre_of(field);
        ui->mouse_move(c);
        ui->mouse_button(c, 1, true);
        // The drift comes straight after the press, before any time is run, so the whole hold is
        // spent at the moved point.
        if (drift > 0) ui->mouse_move(c + glm::vec2(drift, 0), 1);
        ui->step_seconds(seconds);
        // The button is released only after the time has run, so a menu that opened during the
        // hold must also outlast the release.
        ui->mouse_button(c + glm::vec2(drift, 0), 1, false);
    }
    // The menu pointer is tested first, so this can be asked before a menu exists.
    bool menu_open() const { return companion->menu() && companion->menu()->is_open(); }
};

TEST_F(LongPressTest, AHeldPressOnAFocusedFieldOpensTheMenuWithItsItemsEnabledByTheText) {
    for (bool attach_first : {true, false}) {
        SCOPED_TRACE(attach_first);
        place({300, 300}, attach_first);
        field->set_text("礼包码");
        hold(0.5);
        ASSERT_TRUE(menu_open());
        eng::ui::PopupMenu* m = companion->menu();
        EXPECT_EQ(m->get_item_text(0), "粘贴");
        EXPECT_EQ(m->get_item_text(1), "全选");
        EXPECT_EQ(m->get_item_text(2), "清空");
        // Select all (1) and clear (2) need text in the field; paste (0) does not, as the second
        // hold on the emptied field shows.
        EXPECT_FALSE(m->is_item_disabled(1));
        // Under the field, its left edge at the field's.
        EXPECT_FLOAT_EQ(m->get_global_position().x, field->get_global_position().x);
        EXPECT_FLOAT_EQ(m->get_global_position().y, field->get_global_rect().end().y + 4);
        // "清空" empties the field and gives it the focus back.
        m->activate_item(2);
        EXPECT_EQ(field->get_text(), "");
        EXPECT_TRUE(field->has_focus());
        hold(0.5);
        ASSERT_TRUE(menu_open());
        EXPECT_TRUE(companion->menu()->is_item_disabled(1));
        EXPECT_TRUE(companion->menu()->is_item_disabled(2));
        EXPECT_FALSE(companion->menu()->is_item_disabled(0));
        companion->menu()->close();
        // The companion goes with the field, and the next round's place() sets both pointers anew.
        field->queue_free();
        step();
    }
}

TEST_F(LongPressTest, ShortMovedOrUnfocusedPressesOpenNoMenu) {
    place({300, 300});
    field->set_text("abc");
    // 0.3 s is too short and 0.5 s is long enough, so the hold time lies between them.
    hold(0.3);
    EXPECT_FALSE(menu_open());
    // The limit on movement lies between 14 and 15 px: at 15 the press counts as a drag, at 14 it
    // still opens the menu.
    hold(0.5, 15);
    EXPECT_FALSE(menu_open());
    hold(0.5, 14);
    EXPECT_TRUE(menu_open());
    // Closed here so that the last check cannot be answered by this menu.
    companion->menu()->close();
    step();
    // Focus gone by the time the hold ends.
    field->release_focus();
    // Calls the end of the hold directly, since a real press on the field would give it the focus
    // back.
    companion->_on_hold();
    EXPECT_FALSE(menu_open());
}

TEST_F(LongPressTest, NearTheBottomTheMenuGoesAboveAndNearTheRightItIsPulledIn) {
    // The field spans 1250 to 1450 across and 690 to 726 down, so it runs over both edges of the
    // 1280 × 720 screen. Its centre at x 1350 is off the screen, which is why the hold is ended by
    // a direct call and not by a mouse press.
    place({1250, 690});
    field->set_text("abc");
    // Without the focus the end of a hold opens nothing.
    field->grab_focus();
    companion->_on_hold();
    ASSERT_TRUE(menu_open());
    const eng::ui::Rect2 m = companion->menu()->get_global_rect();
    // The menu's bottom is 4 above the field's top, at 686, and its right edge 4 inside the
    // screen, at 1276.
    EXPECT_FLOAT_EQ(m.end().y, field->get_global_position().y - 4);
    EXPECT_FLOAT_EQ(m.end().x, 1280.0f - 4);
}

}  // namespace
