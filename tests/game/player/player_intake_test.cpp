// The player's side of a hit: what a hit costs through shields and defence, stealth,
// thorns onto the attacker, the knock-back, the passive revive, drains, stuns, death and
// the two restores.

#include <gtest/gtest.h>

#include "engine/render/label3d.h"
#include "engine/ui/control.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/element_system.h"
#include "game/combat/poison.h"
#include "game/combat/skill_effects.h"
#include "support/player_fixture.h"

namespace {

using game::Player;
using testing_support::TestUnit;
using testing_support::UnitKind;

// The base SetUp runs first because spawn() needs the world it builds. The hero then gets round
// pools of 1000 hit points and 200 mana, which the expected numbers in the tests are worked out
// from. Both the maximum and the current value are set, since raising one does not fill the other.
class PlayerIntake : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    void SetUp() override {
        PlayerTest::SetUp();
        p = spawn();
        p->max_hp = 1000.0;
        p->_hp = 1000.0;
        p->max_mana = 200.0;
        p->_mana = 200.0;
    }
    std::string toast() const { return p->_toast_label->get_text(); }
    // Adding the name to the learned list is not enough; the skill repository has to be refreshed
    // afterwards before the hero can use the skill.
    void learn(const char* skill) {
        p->_learned_skills.push_back(skill);
        p->_refresh_skill_repo();
    }
};

TEST_F(PlayerIntake, AHitCostsWhatGetsPastDefenceAndBothShields) {
    // lost is what the call returns and hp_after what remains in the pool. The skill flag picks
    // the call: take_skill_damage receives both parts, take_damage just the physical one.
    struct Row {
        const char* what;
        double shield, defense, magic_resist, hp, phys, magic;
        bool skill;
        double lost, hp_after;
    };
    const std::vector<Row> rows = {
        {"shield 50 takes a hit of 30", 50, 0, 0, 1000, 30, 0, false, 0, 1000},
        {"shield 20 lets 50 of 70 through", 20, 0, 0, 1000, 70, 0, false, 50, 950},
        {"overkill costs what was left", 0, 0, 0, 10, 100, 0, false, 10, 0},
        {"defence 20", 0, 20, 0, 1000, 100, 0, false, 100 * 500.0 / 520.0, 1000 - 100 * 500.0 / 520.0},
        {"defence 60", 0, 60, 0, 1000, 100, 0, false, 100 * 500.0 / 560.0, 1000 - 100 * 500.0 / 560.0},
        {"a skill hit against defence 20 and resist 5", 0, 20, 5, 1000, 100, 100, true,
         100 * 500.0 / 520.0 + 100 * 500.0 / 505.0, 1000 - 100 * 500.0 / 520.0 - 100 * 500.0 / 505.0},
        {"a hit of 0 costs nothing", 0, 0, 0, 1000, 0, 0, false, 0, 1000},
        {"a skill hit of 0 and 0 costs 1", 0, 0, 0, 1000, 0, 0, true, 1, 999},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The first row leaves 20 of its 50 shield points. Clearing them keeps that rest away from
        // the second row, whose own shield of 20 must let 50 of 70 through.
        p->_clear_shield();
        p->_apply_shield(r.shield);
        p->_base_stats.set("defense", r.defense);
        p->_base_stats.set("magic_resist", r.magic_resist);
        p->_hp = r.hp;
        const double lost = r.skill ? p->take_skill_damage(r.phys, r.magic) : p->take_damage(r.phys);
        // The return value is capped by the hit points that were there: a hit of 100 on 10 returns
        // 10, and the pool stops at 0 instead of going to -90.
        EXPECT_NEAR(lost, r.lost, 1e-9);
        EXPECT_NEAR(p->_hp, r.hp_after, 1e-9);
        if (p->_dead) break;  // the overkill row ends the table's hero
    }
    EXPECT_TRUE(p->_dead);
    EXPECT_NEAR(100 * 500.0 / 520.0, 96.15, 0.005);
    EXPECT_NEAR(100 * 500.0 / 560.0, 89.29, 0.005);
}

TEST_F(PlayerIntake, TheDamageNumberShowsWhatPassedTheShieldsInTheElementsColour) {
    auto* attacker = spawn_unit(UnitKind::Character, {0.0f, 0.0f, 3.0f});
    // The amplification is read from the attacker's stats for the element named in the hit: 40 *
    // 1.5 = 60.
    attacker->stats.set("elem_amp_fire", 0.5);
    p->_hp = 20.0;
    p->_apply_shield(10.0);
    p->take_damage(40.0, attacker, true, "fireball");
    // The shield's number is created before the damage number. The critical flag changes the label
    // but adds no damage, since the 60 comes from the fire amplification alone.
    EXPECT_EQ(floating_texts(), (std::vector<std::string>{"护盾 -10", "暴击 50"}))
        << "60 after the fire amplification, 10 to the shield; the number is larger than the 20 that were left";
    // The last number is the damage one, and the cast to vec3 leaves its alpha out of the
    // comparison.
    EXPECT_EQ(glm::vec3(floating_numbers().back()->modulate), game::element_system::text_color("fire"));
    EXPECT_TRUE(p->_dead);
}

TEST_F(PlayerIntake, StealthEndsWithEveryHitThatGetsPastInvincibility) {
    p->_apply_stealth(30.0);
    // Invincibility is tested before anything else in a hit: both calls return 0, make no floating
    // number and leave stealth running.
    game::skill_effects::apply_timer(p, game::skill_effects::INVINCIBLE_KEY, 5.0);
    EXPECT_EQ(p->take_damage(100.0), 0.0);
    EXPECT_EQ(p->take_skill_damage(100.0, 100.0), 0.0);
    EXPECT_TRUE(p->is_stealthed()) << "invincible: nothing happens, stealth stays";
    EXPECT_TRUE(floating_numbers().empty());
    game::skill_effects::clear_timer(p, game::skill_effects::INVINCIBLE_KEY);

    // 500 points swallow the hit of 30 whole, so the return value is 0 just as under
    // invincibility; the end of stealth is what tells the two apart.
    p->_apply_shield(500.0);
    EXPECT_EQ(p->take_damage(30.0), 0.0);
    EXPECT_FALSE(p->is_stealthed()) << "a hit the shield swallows still ends stealth";
    EXPECT_EQ(toast(), "受到攻击，潜行解除");

    p->_apply_stealth(30.0);
    p->take_damage(0.0);
    EXPECT_FALSE(p->is_stealthed()) << "so does a hit of nothing";

    // Drains and stuns leave it alone.
    p->_apply_stealth(30.0);
    // Poison and burn take hit points without going through the path of a hit, so they must not
    // reveal the hero.
    p->_poison_drain(5.0);
    p->_burn_drain(5.0);
    p->apply_stun(1.0);
    EXPECT_TRUE(p->is_stealthed());
}

TEST_F(PlayerIntake, ThornsStrikeBackWhatGotPastTheShieldsBeforeTheAttackersOwnDefence) {
    struct Row {
        const char* what;
        double thorns, attacker_resist, shield;
        bool skill;
        double attacker_loses;
    };
    const std::vector<Row> rows = {
        {"ratio 5, no cap", 5.0, 0.0, 0, false, 200.0},
        {"a resist of 1.0 counts as 0.95", 5.0, 1.0, 0, false, 40.0 * 5.0 * 0.05},
        {"half a resist", 0.5, 0.5, 0, false, 10.0},
        {"the shield's part is not reflected", 1.0, 0.0, 30, false, 10.0},
        {"a swallowed hit reflects nothing", 1.0, 0.0, 100, false, 0.0},
        {"a magic hit strikes back as magic", 1.0, 0.0, 0, true, 40.0},
        {"no thorns", 0.0, 0.0, 0, false, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto* attacker = spawn_unit(UnitKind::Character, {0.0f, 0.0f, 3.0f});
        // 5000 hit points leave room for the largest reflection of 200, so the loss is never cut
        // short by the attacker's death. The hero needs no refill either: seven hits of 40 cost it
        // at most 280 of its 1000.
        attacker->hp_now = attacker->max_hp = 5000.0;
        attacker->stats.set("thorns_resist", r.attacker_resist);
        p->_base_stats.set("thorns", r.thorns);
        p->_clear_shield();
        // A shield of 30 lets 10 of the 40 through, and a ratio of 1.0 sends exactly those 10
        // back; a shield of 100 lets nothing through and so returns nothing.
        p->_apply_shield(r.shield);
        if (r.skill) p->take_skill_damage(0.0, 40.0, attacker);
        else p->take_damage(40.0, attacker);
        EXPECT_NEAR(5000.0 - attacker->hp_now, r.attacker_loses, 1e-9);
        EXPECT_NEAR(attacker->get_threat_score(p), r.attacker_loses, 1e-9) << "the reflection is the hero's threat";
        attacker->queue_free();
    }
}

TEST_F(PlayerIntake, ASurvivedHitKnocksBackAwayFromTheAttackerWithoutTouchingTheAttack) {
    // The attacker stands on the negative x side, so the push has to point along positive x.
    // Checking the length as well as x shows that no other axis takes part.
    auto* attacker = spawn_unit(UnitKind::Character, {-2.0f, 0.0f, 0.0f});
    p->_attacking = true;
    // An attack is set running first, so a hit that broke it off or put its own animation in place
    // would be noticed.
    p->_play("attack-melee-right");
    const std::string playing = p->_current_anim;

    p->take_damage(10.0, attacker);
    EXPECT_NEAR(p->_knockback_vel.x, 3.5f, 1e-5f);
    EXPECT_NEAR(glm::length(p->_knockback_vel), 3.5f, 1e-5f);
    EXPECT_DOUBLE_EQ(p->_hit_timer, 0.18);
    EXPECT_TRUE(p->_attacking);
    EXPECT_EQ(p->_current_anim, playing);

    // With 0.05 s left, the next hit sets the full 0.18 s again; the two are not added up to 0.23
    // s.
    p->_hit_timer = 0.05;
    p->take_skill_damage(5.0, 5.0, attacker);
    EXPECT_DOUBLE_EQ(p->_hit_timer, 0.18) << "a new hit restarts the recovery";

    // Without an attacker (or one standing on the hero) the push goes along the model's facing.
    p->set_facing_yaw(0.0);  // facing -z
    p->take_damage(10.0);
    EXPECT_NEAR(p->_knockback_vel.z, -3.5f, 1e-4f);
    // With both at the same point the difference between them has no length and gives no
    // direction, so the hero's facing must be used instead.
    attacker->set_global_position(p->global_position());
    p->take_damage(10.0, attacker);
    EXPECT_NEAR(p->_knockback_vel.z, -3.5f, 1e-4f);

    // The push is spent over the recovery, decaying toward zero.
    p->_attacking = false;
    p->take_damage(10.0, spawn_unit(UnitKind::Character, {0.0f, 0.0f, 2.0f}));
    const glm::vec3 before = p->global_position();
    // Eleven steps are about 0.183 s, just past the 0.18 s recovery, so the timer has reached
    // zero. At an undiminished 3.5 m/s the way would be about 0.63 m; with the decay it is
    // shorter, hence the modest bound of 0.2 m.
    step(11);
    EXPECT_EQ(p->_hit_timer, 0.0);
    EXPECT_LT(p->global_position().z, before.z - 0.2f);
}

TEST_F(PlayerIntake, ALethalHitDiesOrRevivesWithoutAKnockBack) {
    learn("revive");
    auto* attacker = spawn_unit(UnitKind::Character, {-2.0f, 0.0f, 0.0f});
    attacker->hp_now = attacker->max_hp = 5000.0;
    // A ratio of 1.0 makes the reflection equal to what got through, which separates it from the
    // return value: the hit of 80 returns the 50 hit points that were left but reflects all 80.
    p->_base_stats.set("thorns", 1.0);
    int died = 0;
    p->died.connect([&] { ++died; });

    p->_hp = 50.0;
    EXPECT_DOUBLE_EQ(p->take_damage(80.0, attacker), 50.0);
    EXPECT_FALSE(p->_dead) << "the revive passive caught it";
    EXPECT_DOUBLE_EQ(p->_hp, 200.0) << "20 % of 1000";
    // The revive also lowers mana, from 200 to 100, which is the trace another test uses to tell
    // whether it was tried.
    EXPECT_DOUBLE_EQ(p->_mana, 100.0);
    EXPECT_NEAR(5000.0 - attacker->hp_now, 80.0, 1e-9) << "thorns of the 80 that got through";
    // Neither the recovery nor the push starts, because the hit was lethal even though the hero
    // lives on.
    EXPECT_EQ(p->_hit_timer, 0.0);
    EXPECT_EQ(glm::length(p->_knockback_vel), 0.0f);

    // The revive cools down: the next lethal hit kills, reflects nothing and pushes nothing.
    p->take_damage(500.0, attacker);
    EXPECT_TRUE(p->_dead);
    EXPECT_EQ(died, 1);
    EXPECT_NEAR(5000.0 - attacker->hp_now, 80.0, 1e-9);
    EXPECT_EQ(p->_hit_timer, 0.0);
    EXPECT_EQ(p->take_damage(10.0, attacker), 0.0) << "a dead hero takes nothing";
    // A direct call on a dead hero must return early, or whoever listens to the signal would
    // handle the same death twice.
    p->_die();
    EXPECT_EQ(died, 1) << "one death";
}

TEST_F(PlayerIntake, PoisonOrBurnThatEmptiesTheHitPointsKillsPastAReadyRevive) {
    learn("revive");
    for (const bool use_poison : {true, false}) {
        SCOPED_TRACE(use_poison ? "poison" : "burn");
        // The poison pass leaves its body dead, so the burn pass needs a new one, which is then
        // given the same learned skills and a refreshed repository.
        Player* body = use_poison ? p : spawn();
        body->_learned_skills = p->_learned_skills;
        body->_refresh_skill_repo();
        // Mana is set high enough for the revive to be affordable, so the unchanged 200 at the end
        // shows that it was passed over and not that it could not be paid.
        body->_mana = 200.0;
        body->_hp = 5.0;
        // A drain of 10 against 5 hit points stops at exactly 0 and kills by itself; this path
        // never asks the revive.
        if (use_poison) body->_poison_drain(10.0);
        else body->_burn_drain(10.0);
        EXPECT_TRUE(body->_dead);
        EXPECT_EQ(body->_hp, 0.0);
        EXPECT_DOUBLE_EQ(body->_mana, 200.0) << "the revive was not tried";
    }
}

// The longer time wins and times are not added: 1 s against a running 3 s changes nothing, and 4 s
// replaces the 3 s instead of making 7 s.
TEST_F(PlayerIntake, AStunNeverShortensARunningOneAndADeadHeroIsNotStunned) {
    p->apply_stun(3.0);
    p->apply_stun(1.0);
    EXPECT_DOUBLE_EQ(p->_stun_timer, 3.0);
    p->apply_stun(4.0);
    EXPECT_DOUBLE_EQ(p->_stun_timer, 4.0);
    // The timer is emptied by hand because death does not clear it; otherwise the old 4 s would
    // hide whether the new stun was refused.
    p->_stun_timer = 0.0;
    p->_die();
    p->apply_stun(2.0);
    EXPECT_EQ(p->_stun_timer, 0.0);
}

TEST_F(PlayerIntake, HealsStopAtTheMaximumUnderForbidHealAndForTheDead) {
    p->_hp = 500.0;
    // A forbidden heal is lost, not put off: the 80 never arrive, and the hero shows a notice in
    // place of "+80". After 2.1 s the 2 s block is over and 30 go through.
    game::skill_effects::apply_timer(p, game::skill_effects::FORBID_HEAL_KEY, 2.0);
    p->_heal(80.0);
    EXPECT_DOUBLE_EQ(p->_hp, 500.0);
    EXPECT_EQ(floating_texts(), std::vector<std::string>{"禁疗"}) << p->name();
    run_for(2.1);
    p->_heal(30.0);
    EXPECT_DOUBLE_EQ(p->_hp, 530.0);
    EXPECT_EQ(floating_texts().back(), "+30");
    p->_heal(900.0);
    EXPECT_DOUBLE_EQ(p->_hp, 1000.0);
    // A negative heal must not act as damage, so it leaves the pool at its maximum.
    p->_heal(-50.0);
    EXPECT_DOUBLE_EQ(p->_hp, 1000.0);

    // A dead hero stays dead and gains no hit points; its mana still regenerates.
    p->_hp = 0.0;
    p->_mana = 10.0;
    p->_die();
    p->_heal(100.0);
    EXPECT_EQ(p->_hp, 0.0);
    // Unlike the heal above, a mana restore does not ask whether the hero is alive: 10 + 15 = 25.
    p->_restore_mana(15.0);
    EXPECT_DOUBLE_EQ(p->_mana, 25.0);
    p->_restore_mana(-15.0);
    EXPECT_DOUBLE_EQ(p->_mana, 25.0) << "a restore of less than nothing takes nothing";
}

TEST_F(PlayerIntake, DeathStopsTheBodyClosesTheScreensAndEndsTheStatusesButKeepsTheRest) {
    auto* inventory = world->make_child<eng::ui::Control>("InventoryScreen");
    p->_inv_ui = inventory;
    p->_inv_open = true;
    p->_apply_shield(40.0);
    p->_apply_stealth(20.0);
    p->_stun_timer = 2.0;
    p->_skill_cooldowns.set("fireball", 3.0);
    game::poison::apply(p);
    game::burn::apply(p);
    game::skill_effects::apply_timer(p, game::skill_effects::MANA_SHIELD_KEY, 10.0);
    game::skill_effects::apply_lost(p, 10.0);
    // The icon follows the skill state in the physics step, so one step is needed before it can be
    // seen.
    step();
    ASSERT_TRUE(p->_mana_shield_icon->is_visible());
    p->velocity = {1.0f, 0.0f, 0.0f};

    p->_die();
    EXPECT_TRUE(p->_dead);
    // With physics processing off no later step tidies up, so the labels, icons and statuses
    // checked below must be put away inside _die() itself.
    EXPECT_FALSE(p->is_physics_processing());
    EXPECT_EQ(p->velocity, glm::vec3(0.0f));
    EXPECT_FALSE(p->_inv_open);
    EXPECT_FALSE(inventory->is_visible());
    EXPECT_EQ(p->_current_anim, "die");
    EXPECT_FALSE(p->_stun_label->is_visible());
    EXPECT_FALSE(game::poison::is_poisoned(p));
    EXPECT_FALSE(game::burn::is_burning(p));
    EXPECT_FALSE(game::skill_effects::has_mana_shield(p));
    EXPECT_FALSE(game::skill_effects::is_confused(p));
    EXPECT_FALSE(p->_mana_shield_icon->is_visible());

    // These four outlast death. The stun timer keeps its 2 s although its label is hidden, so the
    // label cannot be used to read the timer.
    EXPECT_DOUBLE_EQ(p->_shield, 40.0);
    EXPECT_TRUE(p->is_stealthed());
    EXPECT_DOUBLE_EQ(p->_stun_timer, 2.0);
    EXPECT_TRUE(p->_skill_cooldowns.has("fireball"));
    run_for(1.0);
    // 61 steps have passed, one before the death and 60 after it. The count going on shows that
    // stealth does not depend on the body's own physics step.
    EXPECT_NEAR(p->stealth_time_left(), 20.0 - 61.0 / 60.0, 1e-6) << "stealth keeps counting down on a dead hero";
}

TEST_F(PlayerIntake, PetsHearOfEveryHitThatGetsPastTheManaShield) {
    TestUnit* pet = spawn_unit(UnitKind::Pet, {1.0f, 0.0f, 0.0f}, "Pet");
    // The link is set in both directions: the pet knows its owner, and the hero finds the pet
    // among its active ones when it passes the hit on.
    pet->owner = eng::NodeRef<>(p);
    p->_active_pets[1] = eng::NodeRef<>(pet);
    auto* attacker = spawn_unit(UnitKind::Character, {0.0f, 0.0f, 3.0f});

    p->take_damage(10.0, attacker);
    EXPECT_DOUBLE_EQ(pet->get_threat_score(attacker), 20.0) << "a pet's owner hate is twice the hit";
    p->_apply_shield(100.0);
    p->take_damage(10.0, attacker);
    EXPECT_DOUBLE_EQ(pet->get_threat_score(attacker), 40.0) << "a hit the shield swallows counts too";
    // 4 mana pay for 4 of the 10 points. The other 6 go on to the shield and count double for the
    // pet: 40 + 12 = 52.
    p->_mana = 4.0;
    game::skill_effects::apply_timer(p, game::skill_effects::MANA_SHIELD_KEY, 10.0);
    p->take_damage(10.0, attacker);
    EXPECT_DOUBLE_EQ(pet->get_threat_score(attacker), 52.0) << "what mana paid does not";
    const std::vector<std::string> texts = floating_texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "盾4"), texts.end());
}

// The gameplay lock holds back what the player can do, not what is done to the hero, so opening a
// screen gives no protection.
TEST_F(PlayerIntake, AHitBehindAnOpenScreenIsTakenAsUsual) {
    p->_inv_open = true;
    ASSERT_TRUE(p->gameplay_locked());
    EXPECT_DOUBLE_EQ(p->take_damage(10.0), 10.0);
    EXPECT_DOUBLE_EQ(p->_hp, 990.0);
}

}  // namespace
