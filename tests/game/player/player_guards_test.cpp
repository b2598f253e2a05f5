// The session's guards and the aim: a lost log-in sends the player back to the menu once,
// the aim lock is checked four times a second and let go when it should, and automatic
// combat and open screens switch what the body may do.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/control.h"
#include "game/base/game_state.h"
#include "game/hud/auto_combat.h"
#include "game/settings/settings.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "support/player_fixture.h"
#include "support/test_unit.h"

namespace {

using game::Player;
using testing_support::TestUnit;
using testing_support::UnitKind;

// The fixture leaves the platform out by default: sdk stays null until with_platform() runs, so a
// test chooses whether a player is spawned before the log-in, after it, or after it has already
// been lost again.
class PlayerGuards : public testing_support::PlayerTest {
protected:
    game::TapTapSDK* sdk = nullptr;
    // The store plugin enters the tree before the SDK, and the log-in gets one step before its
    // state is read. A failed ASSERT here returns from this helper alone, not from the test that
    // called it.
    void with_platform() {
        tree.add_shared_node(std::make_unique<game::FakeStorePlugin>());
        sdk = tree.add_shared_node(std::make_unique<game::TapTapSDK>());
        sdk->login();
        step();
        ASSERT_TRUE(sdk->is_logged_in());
    }
};

TEST_F(PlayerGuards, ALogOutSendsThePlayerBackOnceWithoutASave) {
    with_platform();
    game::game_state::set_character("male_a");
    Player* p = spawn("male_a");
    // The capture starts after the spawn and before the log-out, so it holds the guard's line and
    // none of the spawn's.
    eng::log::Capture log;
    sdk->logout();
    EXPECT_TRUE(p->_login_kicked);
    EXPECT_TRUE(log.contains("[Player] 收到登出广播 → 退回主菜单"));
    EXPECT_FALSE(game::game_state::has_character());  // the run starts over
    // _login_kicked is already set, so a second call has to return before it logs its reason; the
    // word "again" must therefore be missing from the capture.
    p->_kick_to_main_menu("again");
    EXPECT_FALSE(log.contains("again"));
    // The way back to the menu must not write a save, even though the character was just cleared.
    EXPECT_EQ(game::save_system::save_write_count(), 0);
}

TEST_F(PlayerGuards, ALogInLostBeforeTheBodyCameIsFoundByTheTwoSecondPoll) {
    with_platform();
    // The log-out happens before the body exists, so no broadcast can reach it and the poll is the
    // one way left to notice the loss.
    sdk->logout();
    // A NodeRef is held instead of a raw pointer because the scene change frees the body; the
    // reference then tests false, where a raw pointer would dangle.
    const eng::NodeRef<Player> p = spawn("male_a");
    eng::log::Capture log;
    // 1.9 s ends just short of the two-second poll, and the 0.2 s further down carries the clock
    // to 2.1 s, just past it.
    run_for(1.9);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->_login_kicked);
    run_for(0.2);
    EXPECT_TRUE(log.contains("[Player] 轮询发现登录态丢失 → 退回主菜单"));
    EXPECT_EQ(tree.current_scene_path(), Player::MAIN_MENU_SCENE);
    EXPECT_FALSE(p);  // the body went with its scene
}

TEST_F(PlayerGuards, WithoutThePlatformOrWhileLoggedInTheGuardNeverFires) {
    Player* desktop = spawn("male_a");
    // Three seconds take in one full two-second poll, so the guard has had its chance to fire. The
    // first player is checked before the platform nodes are added, the second with a live log-in.
    run_for(3.0);
    EXPECT_FALSE(desktop->_login_kicked);
    with_platform();
    Player* logged_in = spawn("male_b");
    run_for(3.0);
    EXPECT_FALSE(logged_in->_login_kicked);
}

// One way of changing the player, the target or the settings after the lock is set, and whether
// the lock must outlast the next check. The unchanged "in range" row shows that the check does not
// simply drop each lock.
struct LockCase {
    const char* what;
    std::function<void(Player&, TestUnit&)> change;
    bool kept;
};

TEST_F(PlayerGuards, TheAimLockIsLetGoWhenTheTargetOrTheAimIsGone) {
    const std::vector<LockCase> cases = {
        {"in range", [](Player&, TestUnit&) {}, true},
        {"target dead", [](Player&, TestUnit& t) { t.dead = true; }, false},
        {"target stealthed", [](Player&, TestUnit& t) { t.stealthed = true; }, false},
        {"automatic combat on", [](Player& p, TestUnit&) { p.auto_combat_enabled = true; }, false},
        {"aim lock switched off", [](Player&, TestUnit&) { game::settings::set_lock_aim(false); }, false},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting belongs to no player and would carry over from row to row, so it is switched
        // on again before the next body is spawned.
        game::settings::set_lock_aim(true);
        Player* p = spawn("male_a");
        auto* target = world->make_child<TestUnit>(UnitKind::Character);
        // 4 m is well inside the smallest reach of 12 m, so distance cannot be what ends a lock in
        // this table.
        target->set_global_position({4.0f, 0.0f, 0.0f});
        p->_lock_target = target;
        c.change(*p, *target);
        step(15);  // one check: 0.25 s
        EXPECT_EQ(bool(p->_lock_target), c.kept);
        // The getter must agree with the stored reference: a lock that was let go reads as null
        // from outside too.
        EXPECT_EQ(p->get_lock_target_node() != nullptr, c.kept);
        p->queue_free();
        target->queue_free();
        // The step lets the queued deletions happen, so the next row does not share the world with
        // this row's player and target.
        step();
    }

    // Death stops the physics step; the check itself lets a dead player's lock go.
    Player* p = spawn("male_a");
    auto* target = world->make_child<TestUnit>(UnitKind::Character);
    p->_lock_target = target;
    p->_dead = true;
    // The check is called by hand with a full interval of 0.25 s, since no physics step would
    // reach it for a dead player.
    p->_update_lock_target(0.25);
    EXPECT_FALSE(p->_lock_target);
}

TEST_F(PlayerGuards, ATargetOutOfReachForThreeSecondsIsLetGoAndComingBackResetsTheCount) {
    Player* p = spawn("male_a");
    auto* target = world->make_child<TestUnit>(UnitKind::Character);
    target->set_global_position({20.0f, 0.0f, 0.0f});  // beyond max(12, 10 + range)
    p->_lock_target = target;
    // Eight checks of 0.25 s use up 2 s of the 3 s allowed, which leaves the 1.0 s read below.
    step(15 * 8);  // 2 s out of reach
    EXPECT_TRUE(p->_lock_target);
    EXPECT_NEAR(p->get_lock_out_remaining(), 1.0, 1e-6);
    target->set_global_position({5.0f, 0.0f, 0.0f});
    // A single check within reach drops the whole count. The remaining time then reads 0.0, which
    // here means that no countdown is running, not that it has run out.
    step(15);
    EXPECT_EQ(p->get_lock_out_remaining(), 0.0);
    target->set_global_position({20.0f, 3.0f, 0.0f});  // height does not count, distance does
    // Eleven checks make 2.75 s and the lock still holds; the twelfth reaches 3.0 s and ends it.
    // Had the earlier 2 s been kept, the lock would have gone after four checks.
    step(15 * 11);
    EXPECT_TRUE(p->_lock_target);
    step(15);
    EXPECT_FALSE(p->_lock_target);

    // The reach grows with the range stat: 10 + 15 covers 20 m.
    p->_base_stats.set("range", 15.0);
    p->_lock_target = target;
    // Sixteen checks are 4 s, longer than the 3 s limit, so the lock can survive only if 20 m
    // counts as within max(12, 10 + 15) = 25 m.
    step(15 * 16);
    EXPECT_TRUE(p->_lock_target);
}

TEST_F(PlayerGuards, AutomaticCombatSwitchesWithAToastAndNeverOnForTheDead) {
    Player* p = spawn("male_a");
    // The player holds its controller through a more general type; the cast gives access to
    // is_enabled() and step_action(), and the assertion stops the test before a null pointer is
    // used.
    auto* controller = dynamic_cast<game::AutoCombat*>(p->_auto_controller.get());
    ASSERT_NE(controller, nullptr);
    auto* target = world->make_child<TestUnit>(UnitKind::Character);
    p->_lock_target = target;
    p->toggle_auto_combat();
    EXPECT_TRUE(p->auto_combat_enabled);
    EXPECT_TRUE(controller->is_enabled());
    EXPECT_FALSE(p->_lock_target);  // switching on lets the aim lock go at once
    EXPECT_EQ(p->_toast_label->get_text(), "自动功能已开启");
    // Off the controller is asked for nothing, and the body stops.
    p->velocity = {3.0f, 0.0f, 0.0f};
    p->toggle_auto_combat();
    EXPECT_FALSE(controller->is_enabled());
    EXPECT_EQ(p->velocity, glm::vec3(0.0f));
    EXPECT_EQ(p->_toast_label->get_text(), "自动功能已关闭");
    // A disabled controller still answers with an intent, but an empty one: no movement and no
    // target.
    const game::AutoCombatIntent idle = controller->step_action(1.0 / 60.0).value();
    EXPECT_EQ(idle.move, glm::vec3(0.0f));
    EXPECT_EQ(idle.target, nullptr);

    // Automatic combat is off at this point, so the flag staying false after the call shows that a
    // dead player's request to switch on is refused.
    p->_die();
    p->set_auto_combat_enabled(true);
    EXPECT_FALSE(p->auto_combat_enabled);

    // The K key goes through the same switch.
    Player* q = spawn("male_b");
    press("auto_toggle");
    step();
    EXPECT_TRUE(q->auto_combat_enabled);
}

TEST_F(PlayerGuards, OpenScreensLockPlayAndHideTheLogUnlessTheWorldMapIsOpen) {
    Player* p = spawn("male_a");
    auto* log = dynamic_cast<eng::ui::Control*>(p->_msg_log.get());
    // Pointers to members let one loop run through the screen flags; a new screen that should lock
    // play needs its flag added here to be covered.
    const std::vector<std::pair<const char*, bool Player::*>> screens = {
        {"inventory", &Player::_inv_open},       {"skills", &Player::_skill_open},   {"shop", &Player::_shop_open},
        {"forge", &Player::_forge_open},         {"codex", &Player::_codex_open},    {"pet detail", &Player::_pet_detail_open},
        {"siege report", &Player::_siege_report_open}, {"time capsule", &Player::_capsule_open},
    };
    for (const auto& [name, flag] : screens) {
        SCOPED_TRACE(name);
        p->*flag = true;
        // Setting a flag does not move the log by itself; the visibility is worked out again when
        // this method is called, so it follows each change.
        p->_update_msg_log_visibility();
        EXPECT_TRUE(p->gameplay_locked());
        EXPECT_FALSE(log->is_visible());
        // The world map outranks the screen that is still open: play is unlocked and the log comes
        // back although the screen's own flag has not changed.
        p->_world_map_open = true;
        p->_update_msg_log_visibility();
        EXPECT_FALSE(p->gameplay_locked());
        EXPECT_TRUE(log->is_visible());
        // Both flags are put back, so the next row tests its own screen and not one left open by
        // the row before.
        p->_world_map_open = false;
        p->*flag = false;
    }
    p->_update_msg_log_visibility();
    EXPECT_TRUE(log->is_visible());
    EXPECT_FALSE(p->gameplay_locked());
}

}  // namespace
