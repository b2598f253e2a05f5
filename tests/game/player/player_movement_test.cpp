// The two loops of the body: walking relative to the camera by stick or keys, turning in
// both camera modes, the modes that stop the walk and freeze the timers, one attack per
// press, and the timers of the frame step.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "game/combat/control_effects.h"
#include "game/combat/poison.h"
#include "game/combat/skill_effects.h"
#include "game/player/player_hud.h"
#include "game/settings/settings.h"
#include "support/player_fixture.h"
#include "support/typing_field.h"

namespace {

using game::Player;
constexpr double PI = 3.14159265358979323846;

// Brings an angle into [-PI, PI), so two headings that differ by whole turns compare equal. fmod
// keeps the sign of its input, hence the added turn for negatives: -3*PI/2 becomes -PI/2 after the
// shift, then 3*PI/2, and returns PI/2. Half a turn comes out as -PI or just under PI, so checks
// near it take the absolute value.
double wrap(double a) {
    a = std::fmod(a + PI, 2.0 * PI);
    if (a < 0.0) a += 2.0 * PI;
    return a - PI;
}

using testing_support::ScriptedController;

class PlayerMovement : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    void SetUp() override {
        PlayerTest::SetUp();
        p = spawn("male_a");
        step();
    }
    /// Where one physics step with this input takes the body, from the origin.
    glm::vec3 one_step_from_origin() {
        // Starting from zero makes the returned position equal to the displacement of that single
        // step.
        p->set_global_position(glm::vec3(0.0f));
        step();
        return p->global_position();
    }
    // Both the controller and the flag are needed: with the flag off, an attached controller is
    // not asked for its moves.
    ScriptedController* use_controller() {
        auto* c = p->make_child<ScriptedController>();
        p->_auto_controller = c;
        p->auto_combat_enabled = true;
        return c;
    }
    std::string toast() const { return p->_toast_label->get_text(); }
};

// One input and the walk expected from it. On the stick, y = -1 is up, which at camera yaw 0 means
// toward -z.
struct WalkCase {
    const char* what;
    double camera_yaw;
    glm::vec2 touch;
    std::vector<const char*> keys;
    glm::vec3 direction;  ///< where a full-speed step goes
};

TEST_F(PlayerMovement, InputWalksRelativeToTheCameraAtFullSpeed) {
    // Full speed is 4 units a second and a step lasts 1/60 s, so one step covers about 0.0667. The
    // stick at 0.3 must cover the same length as a full push.
    const float step_len = 4.0f / 60.0f;
    const float d = 1.0f / std::sqrt(2.0f);
    const std::vector<WalkCase> cases = {
        {"stick up, camera yaw 0", 0.0, {0, -1}, {}, {0, 0, -1}},
        {"stick up, camera yaw pi/2", PI / 2, {0, -1}, {}, {-1, 0, 0}},
        {"stick right, camera yaw pi/2", PI / 2, {1, 0}, {}, {0, 0, -1}},
        {"a small deflection walks at full speed", 0.0, {0.3f, 0}, {}, {1, 0, 0}},
        {"the up key", 0.0, {0, 0}, {"move_up"}, {0, 0, -1}},
        {"up and right keys, diagonal at the same speed", 0.0, {0, 0}, {"move_up", "move_right"}, {d, 0, -d}},
        {"opposite keys cancel", 0.0, {0, 0}, {"move_left", "move_right"}, {0, 0, 0}},
        {"a 0.0005 deflection counts as none: the keys are read", 0.0, {0.0005f, 0}, {"move_down"}, {0, 0, 1}},
        {"the stick wins over the keys", 0.0, {-1, 0}, {"move_up"}, {-1, 0, 0}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        p->camera_yaw = c.camera_yaw;
        // Assigned in every case, zero included, because the same body runs them all and would
        // otherwise keep the stick of the case before.
        p->touch_move = c.touch;
        for (const char* k : c.keys) press(k);
        const glm::vec3 moved = one_step_from_origin();
        EXPECT_NEAR(moved.x, c.direction.x * step_len, 1e-4f);
        EXPECT_NEAR(moved.z, c.direction.z * step_len, 1e-4f);
        EXPECT_NEAR(moved.y, 0.0f, 1e-3f);
        // The keys must come up before the next case, or they would add to its input.
        for (const char* k : c.keys) press(k, false);
    }
}

TEST_F(PlayerMovement, ConfusionReversesTheWalkAndAnAutomaticMoveButNotItsFacing) {
    game::skill_effects::apply_timer(p, game::skill_effects::LOST_KEY, 10.0);
    press("move_up");
    EXPECT_GT(one_step_from_origin().z, 0.0f);  // toward the camera
    press("move_up", false);

    ScriptedController* c = use_controller();
    // The controller gives its walk and its facing separately, so the test can tell which of the
    // two the confusion turns round.
    c->move = {1, 0, 0};
    c->face = {0, 0, 1};
    for (int i = 0; i < 120; ++i) step();
    EXPECT_LT(p->global_position().x, -1.0f);          // the move is reversed
    // Yaw 0 faces -z, so +z is yaw PI. Wrapping the difference keeps the check valid on either
    // side of the PI seam.
    EXPECT_NEAR(wrap(p->facing_yaw() - PI), 0.0, 0.05);  // the facing (+z) is kept
}

TEST_F(PlayerMovement, TheModelTurnsTowardTheWalkByTheRuleOfTheCameraMode) {
    // Fixed camera: 20 % of the remaining angle per step at 60 steps a second.
    press("move_right");
    step();
    // Walking toward +x wants yaw -PI/2, and the first step covers a fifth of it, about -0.314.
    // Each step leaves 0.8 of the angle, so after the 120 steps below nothing measurable remains.
    EXPECT_NEAR(wrap(p->facing_yaw()), 0.2 * (-PI / 2), 1e-4);
    for (int i = 0; i < 120; ++i) step();
    EXPECT_NEAR(wrap(p->facing_yaw() + PI / 2), 0.0, 1e-4);  // toward +x: -pi/2
    press("move_right", false);
    press("move_up");
    for (int i = 0; i < 120; ++i) step();
    EXPECT_NEAR(wrap(p->facing_yaw()), 0.0, 1e-4);  // toward -z: 0
    press("move_up", false);

    // Follow camera: a reversal turns at 1.5 rad/s while the body already walks the new way.
    game::settings::set_camera_mode(game::settings::CAMERA_FOLLOW);
    press("move_down");
    const float z0 = p->global_position().z;
    for (int i = 0; i < 60; ++i) step();
    // 60 steps are one second, hence 1.5 rad. The sign is dropped because half a turn may go
    // either way round.
    EXPECT_NEAR(std::abs(wrap(p->facing_yaw())), 1.5, 1e-3);
    // One second at 4 units a second, less a small margin: the walk does not wait for the turn.
    EXPECT_GT(p->global_position().z, z0 + 3.9f);
    // 126 steps in all would turn 126 * 1.5 / 60 = 3.15 rad, just past PI, where 125 would reach
    // only 3.125. The turn has to stop at the target instead of overshooting.
    for (int i = 0; i < 66; ++i) step();
    EXPECT_NEAR(std::abs(wrap(p->facing_yaw())), PI, 1e-3);  // just over 2 s for half a turn
}

TEST_F(PlayerMovement, AnOpenScreenOrTextFieldStopsTheBodyAndFreezesItsTimersAndPoison) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "inventory open" : "text input");
        eng::ui::LineEdit* field = which == 0 ? nullptr : testing_support::focus_a_text_field(tree);
        if (which == 0) p->_inv_open = true;
        p->set_global_position({0.0f, 0.3f, 0.0f});  // it still settles onto the ground
        p->_stun_timer = 1.0;
        p->_hit_timer = 0.1;
        p->_cooldown = 0.4;
        game::poison::apply(p);
        // Taken after the poison is applied, so any later difference comes from the poison
        // running.
        const double hp = p->_hp;
        press("move_up");
        press("shoot");
        for (int i = 0; i < 30; ++i) step();
        EXPECT_DOUBLE_EQ(p->_hp, hp);  // the poison waits too
        EXPECT_NEAR(game::poison::time_left(p), game::poison::DURATION, 1e-9);
        EXPECT_NEAR(p->global_position().x, 0.0f, 1e-4f);
        EXPECT_NEAR(p->global_position().z, 0.0f, 1e-4f);
        EXPECT_NEAR(p->global_position().y, 0.0f, 1e-3f);
        EXPECT_DOUBLE_EQ(p->_stun_timer, 1.0);
        EXPECT_DOUBLE_EQ(p->_hit_timer, 0.1);
        EXPECT_DOUBLE_EQ(p->_cooldown, 0.4);
        press("move_up", false);
        press("shoot", false);
        if (which == 0) p->_inv_open = false;
        else field->release_focus(), field->parent()->queue_free();
        // A single step after unlocking is enough to show the stun and the poison moving again.
        step();
        EXPECT_LT(p->_stun_timer, 1.0);  // the stun runs on once the screen closes
        EXPECT_LT(p->_hp, hp);
        // Poison and timers are cleared so the second pass starts from the same state as the
        // first.
        game::poison::clear(p);
        p->_stun_timer = p->_hit_timer = p->_cooldown = 0.0;
    }
    p->_world_map_open = true;  // the world map stops nothing
    // The inventory alone locks the body in the loop above; with the world map open as well, the
    // lock is off.
    p->_inv_open = true;
    EXPECT_FALSE(p->gameplay_locked());
}

TEST_F(PlayerMovement, AKnockBackTakenWhileStunnedMovesTheBodyOnlyAfterTheStun) {
    p->_stun_timer = 0.5;
    p->_hit_timer = Player::HIT_RECOVER_TIME;
    p->_knockback_vel = {float(Player::KNOCKBACK_SPEED), 0.0f, 0.0f};
    press("move_up");
    // 30 steps use up exactly the 0.5 s of stun. The hit timer must still be full afterwards, so
    // the knock-back has its whole time left.
    for (int i = 0; i < 30; ++i) step();
    EXPECT_NEAR(p->global_position().x, 0.0f, 1e-4f);
    EXPECT_EQ(p->_current_anim, "idle");
    EXPECT_DOUBLE_EQ(p->_hit_timer, Player::HIT_RECOVER_TIME);
    // These 12 steps (0.2 s) outlast the hit timer. The held key must not move the body along z in
    // any of them, not even in the one that ends the timer.
    for (int i = 0; i < 12; ++i) step();
    // Moved by the decaying knock-back only, with the walk playing as the stick is held.
    EXPECT_GT(p->global_position().x, 0.25f);
    EXPECT_LT(p->global_position().x, 0.45f);
    EXPECT_NEAR(p->global_position().z, 0.0f, 1e-4f);
    EXPECT_EQ(p->_current_anim, "walk");
    EXPECT_DOUBLE_EQ(p->_hit_timer, 0.0);
    step();
    EXPECT_LT(p->global_position().z, 0.0f);  // then the walk itself
}

TEST_F(PlayerMovement, SpaceAttacksOncePerPressAndAPressDuringTheCooldownIsLost) {
    press("shoot");
    step();
    // The full 0.5 right after the step shows that the step which starts the cooldown takes
    // nothing off it.
    EXPECT_DOUBLE_EQ(p->_cooldown, 0.5);
    EXPECT_TRUE(p->_attacking);
    for (int i = 0; i < 60; ++i) step();  // held: the cooldown runs out, no second swing
    EXPECT_DOUBLE_EQ(p->_cooldown, 0.0);
    press("shoot", false);
    // This step lets the body see the key up; the next press then counts as a new one.
    step();
    press("shoot");
    step();
    EXPECT_DOUBLE_EQ(p->_cooldown, 0.5);
    press("shoot", false);
    step(10);
    press("shoot");  // still cooling down: this press is lost
    // About 0.33 s of cooldown was left at the press. Had it been kept and swung later, after some
    // 20 steps, about 0.17 would remain here instead of 0.
    step(40);
    EXPECT_DOUBLE_EQ(p->_cooldown, 0.0);
    press("shoot", false);
}

TEST_F(PlayerMovement, TheFrameStepRegeneratesManaInWholePointsAndEndsShieldAndStealth) {
    p->_base_stats.set("mana_regen", 0.5);
    p->_mana = p->_total_max_mana() - 5.0;
    const double start = p->_mana;
    // 1.9 s at 0.5 a second gathers 0.95, short of a whole point. The 0.2 s that follow bring it
    // to 1.05, which pays out one point.
    run_for(1.9);
    EXPECT_DOUBLE_EQ(p->_mana, start);
    run_for(0.2);
    EXPECT_DOUBLE_EQ(p->_mana, start + 1.0);
    p->_mana = p->_total_max_mana();
    const double gathered = p->_mana_regen_acc;
    run_for(3.0);
    EXPECT_DOUBLE_EQ(p->_mana_regen_acc, gathered);  // nothing gathers at full mana

    p->_shield = 60.0;
    p->_shield_max = 60.0;
    p->_shield_timer = 5.0;
    run_for(2.0);
    EXPECT_EQ(p->_shield_label->text, "(60) 3s");
    run_for(3.1);
    EXPECT_EQ(p->_shield, 0.0);
    EXPECT_FALSE(p->_shield_label->is_visible());
    EXPECT_EQ(toast(), "护盾消散");

    p->_stealth_timer = 0.5;
    run_for(0.6);
    EXPECT_EQ(toast(), "潜行结束");

    p->_skill_cooldowns = eng::Dict{{"slash", 0.5}, {"nova", 2.0}};
    p->_item_cooldowns = eng::Dict{{"potion", 1.0}};
    run_for(1.0);
    // The expected value borrows the remaining time of nova itself, so this line checks only which
    // keys are left: a finished cooldown is removed, not kept at 0.
    EXPECT_EQ(p->_skill_cooldowns, (eng::Dict{{"nova", p->_skill_cooldowns.get("nova")}}));
    EXPECT_NEAR(eng::num(p->_skill_cooldowns, "nova"), 1.0, 0.02);
    EXPECT_TRUE(p->_item_cooldowns.empty());
}

TEST_F(PlayerMovement, AutomaticCombatMovesTheBodyUntilTheStickTakesOver) {
    ScriptedController* c = use_controller();
    c->move = {1, 0, 0};
    step(30);
    EXPECT_GT(p->global_position().x, 1.5f);
    // The controller is asked about consumables as often as about actions.
    EXPECT_EQ(c->consumable_steps, c->action_steps);
    EXPECT_EQ(c->overrides, 0);
    const float x = p->global_position().x;
    p->touch_move = {0, -1};
    step(30);
    EXPECT_NEAR(p->global_position().x, x, 1e-4f);
    // The controller is told of the override on each of the 30 steps, not just when the stick is
    // first pushed.
    EXPECT_EQ(c->overrides, 30);
    p->touch_move = {0, 0};
    // The controller takes the body back on the very first step after the stick is let go.
    step(1);
    EXPECT_GT(p->global_position().x, x);

    // Off, the controller is not asked at all.
    p->auto_combat_enabled = false;
    const int asked = c->action_steps;
    step(10);
    EXPECT_EQ(c->action_steps, asked);
}

TEST_F(PlayerMovement, TheBuildLockHidesTheMessageLogYetTheKeysStillWalk) {
    auto* log = dynamic_cast<eng::ui::Control*>(p->_msg_log.get());
    ASSERT_NE(log, nullptr);
    p->set_build_input_locked(true);
    EXPECT_FALSE(log->is_visible());
    press("move_left");
    EXPECT_LT(one_step_from_origin().x, 0.0f);
    press("move_left", false);
    p->set_build_input_locked(false);
    EXPECT_TRUE(log->is_visible());
}

TEST_F(PlayerMovement, ADeadBodyStandsStillWhileItsFrameTimersRunOn) {
    p->_skill_cooldowns = eng::Dict{{"slash", 0.5}};
    p->_die();
    EXPECT_TRUE(p->_dead);
    press("move_up");
    // One second, longer than the 0.5 s cooldown, with the walk key held throughout.
    step(60);
    EXPECT_NEAR(p->global_position().z, 0.0f, 1e-4f);
    EXPECT_TRUE(p->_skill_cooldowns.empty());
}

}  // namespace
