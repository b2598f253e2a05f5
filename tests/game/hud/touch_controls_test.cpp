// The touch controls: which quarter starts what, one finger per control, two fingers at
// once, the joystick's output and what the screens do to both.

#include <gtest/gtest.h>

#include "hud_fixture.h"

namespace {

class TouchControlsTest : public testing_support::HudTest {};

struct PressCase {
    glm::vec2 at;
    bool joystick, camera;
};

TEST_F(TouchControlsTest, OnlyTheLowerLeftAndUpperRightQuartersStartAControl) {
    const std::vector<PressCase> cases = {
        {{100, 100}, false, false},  // upper left
        {{1000, 650}, false, false},  // lower right (beside the action panel)
        {{1000, 100}, false, true},   {{100, 600}, true, false},
        {{640, 600}, false, false},   // on the vertical half line
        {{100, 360}, false, false},   // on the horizontal half line
        {{1000, 360}, false, false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        ui->touch(c.at, true, 0);
        EXPECT_EQ(touch()->joystick_active(), c.joystick);
        EXPECT_EQ(touch()->camera_finger() == 0, c.camera);
        ui->touch(c.at, false, 0);
        EXPECT_FALSE(touch()->joystick_active());
        EXPECT_EQ(touch()->camera_finger(), -1);
    }
}

TEST_F(TouchControlsTest, OneFingerTurnsTheCameraWhileAnotherSteers) {
    ui->touch({1000, 100}, true, 0);
    ui->touch_drag({1040, 100}, {40, 0}, 0);
    ui->touch_drag({1060, 100}, {20, 0}, 0);
    EXPECT_DOUBLE_EQ(p->camera_drag_dx, 60.0);
    // A second finger at the left edge, lower half: the joystick, while the camera keeps its finger.
    ui->touch({2, 600}, true, 1);
    EXPECT_TRUE(touch()->joystick_active());
    EXPECT_EQ(touch()->joystick_finger(), 1);
    ui->touch_drag({1070, 100}, {10, 0}, 0);
    EXPECT_DOUBLE_EQ(p->camera_drag_dx, 70.0);
    // A third finger in an owned quarter changes nothing.
    ui->touch({1100, 200}, true, 2);
    ui->touch_drag({1150, 200}, {50, 0}, 2);
    EXPECT_DOUBLE_EQ(p->camera_drag_dx, 70.0);
    // The joystick: 200 px to the right is a full deflection; 45 px up is half of one.
    ui->touch_drag({202, 600}, {200, 0}, 1);
    EXPECT_NEAR(p->touch_move.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p->touch_move.y, 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(touch()->joystick_travel()), game::TouchControls::JOY_RADIUS, 1e-4f);
    ui->touch_drag({2, 555}, {-200, -45}, 1);
    EXPECT_NEAR(p->touch_move.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p->touch_move.y, -0.5f, 1e-6f);
    // The origin never moves: a finger far outside its quarter keeps steering.
    ui->touch_drag({1200, 600}, {1198, 45}, 1);
    EXPECT_NEAR(p->touch_move.x, 1.0f, 1e-6f);
    EXPECT_EQ(touch()->joystick_origin(), glm::vec2(2, 600));
    ui->touch({1100, 200}, false, 2);
    ui->touch({1070, 100}, false, 0);
    ui->touch({1200, 600}, false, 1);  // lifted over the action panel
    EXPECT_EQ(touch()->joystick_finger(), -1);
    EXPECT_EQ(touch()->camera_finger(), -1);
    EXPECT_EQ(p->touch_move, glm::vec2(0));
}

TEST_F(TouchControlsTest, TheMouseIsFingerZeroAndItsHeldMotionADrag) {
    ui->mouse_move({200, 500});
    ui->mouse_button({200, 500}, 1, true);
    ui->mouse_move({245, 500}, 1);
    EXPECT_NEAR(p->touch_move.x, 0.5f, 1e-6f);
    ui->mouse_button({245, 500}, 1, false);
    EXPECT_EQ(p->touch_move, glm::vec2(0));
    ui->mouse_move({900, 100});
    ui->mouse_button({900, 100}, 1, true);
    ui->mouse_move({930, 90}, 1);
    EXPECT_DOUBLE_EQ(p->camera_drag_dx, 30.0);
    EXPECT_DOUBLE_EQ(p->camera_drag_dy, -10.0);
    ui->mouse_button({930, 90}, 1, false);
    // A right-button press starts nothing.
    ui->mouse_button({200, 500}, 3, true);
    EXPECT_FALSE(touch()->joystick_active());
    ui->mouse_button({200, 500}, 3, false);
}

TEST_F(TouchControlsTest, TheSkillsScreenStopsTheBodyAndTheBagScreenTakesTheView) {
    eng::ui::Control* skills = stand_in_screen(&game::Player::_skill_ui, "SkillStandIn");
    stand_in_screen(&game::Player::_inv_ui, "InventoryStandIn");
    ui->touch({100, 600}, true, 0);
    ui->touch_drag({190, 600}, {90, 0}, 0);
    ui->touch({1000, 100}, true, 1);
    ASSERT_NEAR(p->touch_move.x, 1.0f, 1e-6f);
    p->set_skill_repo_open(true);
    ASSERT_TRUE(skills->is_visible());
    step();
    EXPECT_FALSE(touch()->joystick_active());
    EXPECT_EQ(touch()->camera_finger(), -1);
    EXPECT_EQ(p->touch_move, glm::vec2(0));
    ui->touch({100, 600}, false, 0);
    ui->touch({1000, 100}, false, 1);
    // While the bag screen is open presses on it start nothing (the screen itself takes them;
    // an unhandled press is ignored too).
    p->set_inventory_open(true);
    touch()->_handle(3, {100, 600}, true, false);
    EXPECT_FALSE(touch()->joystick_active());
    p->set_inventory_open(false);
    touch()->_handle(3, {100, 600}, true, false);
    EXPECT_TRUE(touch()->joystick_active());
}

TEST_F(TouchControlsTest, TheJoystickAndAQuickSlotAndTheAttackDiscAreHeldAtOnce) {
    game::ActionButtons* a = actions();
    ui->touch({100, 600}, true, 0);
    ui->touch(on_panel(a->attack_center()), true, 1);
    ui->touch_drag({190, 600}, {90, 0}, 0);
    EXPECT_TRUE(a->attack_pressed());
    EXPECT_TRUE(touch()->joystick_active());
    EXPECT_NEAR(p->touch_move.x, 1.0f, 1e-6f);
    ui->touch(on_panel(a->attack_center()), false, 1);
    ui->touch({190, 600}, false, 0);
}

}  // namespace
