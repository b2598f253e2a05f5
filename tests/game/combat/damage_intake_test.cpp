// The one damage intake of the player, characters and pets, and the short forms of
// buildings and the practice target: what a hit costs, what is refused, who gets the
// threat, what thorns send back, and what poison and burn take past every shield.
#include <gtest/gtest.h>

#include "game/combat/damage_intake.h"
#include "game/combat/skill_effects.h"
#include "support/unit_fixture.h"

namespace {

using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Adds one helper to the combat fixture, so that a test names only the stats its numbers depend
// on.
class DamageIntakeTest : public CombatTest {
protected:
    // Writes max_hp and hp_now straight into the unit, so nothing is hit or healed on the way. The
    // default of 1000 hit points is far above most hits here, so a loss is not cut short by
    // running out of them; tests about dying pass a small hp instead.
    TestUnit* defender(UnitKind kind, double defense = 20, double magic_resist = 5, double hp = 1000) {
        TestUnit* u = spawn(kind, 0, 0, "Defender");
        u->stats.set("defense", defense);
        u->stats.set("magic_resist", magic_resist);
        u->max_hp = hp;
        u->hp_now = hp;
        return u;
    }
};

// The kinds that share the full intake. Buildings and the practice target are left out because
// they follow shorter rules, tested on their own below.
constexpr UnitKind BODIES[] = {UnitKind::Player, UnitKind::Character, UnitKind::Pet};

// The expected losses fit amount * 500 / (500 + stat), with defence used for the physical part and
// magic resistance for the magic part.
TEST_F(DamageIntakeTest, EveryBodyLosesWhatDefenceAndMagicResistanceLeave) {
    struct Case {
        const char* what;
        double phys, magic;
        bool skill;
        double loss;
    };
    // Worked through: 100 * 500 / 520 = 96.1538 and 100 * 500 / 505 = 99.0099, and a skill hit
    // adds both parts to 195.1637. The floor of 1 belongs to skill hits alone; a plain hit of 0 or
    // less costs nothing.
    const Case cases[] = {
        {"a hit of 100 against defence 20", 100, 0, false, 96.1538},
        {"a skill hit of 100 + 100 against 20 and 5", 100, 100, true, 195.1637},
        {"100 magic alone against magic resistance 5", 0, 100, true, 99.0099},
        {"a skill hit of nothing still costs 1", 0, 0, true, 1.0},
        {"a hit of 0 costs nothing", 0, 0, false, 0.0},
        {"a negative hit costs nothing", -50, 0, false, 0.0},
        {"a negative skill hit still costs 1", -50, -50, true, 1.0},
    };
    for (UnitKind kind : BODIES) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // A fresh unit for each case, because the hit points are compared with 1000 minus this
            // one loss.
            TestUnit* u = defender(kind);
            const double lost = c.skill ? u->take_skill_damage(c.phys, c.magic) : u->take_damage(c.phys);
            // The trace names only the case, so the kind is printed here to tell the three bodies
            // apart.
            EXPECT_NEAR(lost, c.loss, 1e-3) << int(kind);
            EXPECT_NEAR(u->hp(), 1000 - c.loss, 1e-3);
            // queue_free only marks the unit; end_frame lets the removal happen, so defenders do
            // not pile up on the same spot from case to case.
            u->queue_free();
            end_frame();
        }
    }
}

TEST_F(DamageIntakeTest, DeadAndInvincibleUnitsTakeNothing) {
    for (UnitKind kind : BODIES) {
        TestUnit* dead = defender(kind);
        // The flag is set while the unit still has its 1000 hit points, which shows that the
        // refusal depends on the flag and not on the hit points.
        dead->dead = true;
        EXPECT_EQ(dead->take_damage(80), 0.0);
        EXPECT_EQ(dead->take_skill_damage(50, 50), 0.0);
        EXPECT_EQ(dead->hp(), 1000.0);

        TestUnit* shielded = defender(kind);
        TestUnit* attacker = spawn(UnitKind::Character, 1, 0, "Attacker");
        game::skill_effects::apply_timer(shielded, game::skill_effects::INVINCIBLE_KEY, 3.0);
        for (double amount : {80.0, 99.0}) EXPECT_EQ(shielded->take_damage(amount, attacker), 0.0);
        EXPECT_EQ(shielded->take_skill_damage(50, 50, attacker), 0.0);
        EXPECT_EQ(shielded->hp(), 1000.0);
        // A refused hit leaves no entry in the hit record either, so no damage number comes from
        // it.
        EXPECT_TRUE(shielded->hits.empty());
        if (shielded->is_npc_kind()) {
            EXPECT_EQ(shielded->last_attacker.get(), attacker) << "the attacker is remembered before invincibility";
            EXPECT_EQ(shielded->get_threat_score(attacker), 0.0);
        }
        // 3.5 seconds is more than the 3.0 of the timer, so this one tick ends the invincibility.
        game::skill_effects::tick(shielded, 3.5);
        EXPECT_GT(shielded->take_damage(80), 0.0) << "once it runs out, hits land again";
    }
}

// With defence and magic resistance at 0, the hit reaches the shield at full size and all numbers
// below can be followed by plain subtraction.
TEST_F(DamageIntakeTest, AHitTheShieldSwallowsCostsNothingYetCountsForThreatAndPets) {
    TestUnit* monster = defender(UnitKind::Character, 0, 0);
    TestUnit* player = spawn(UnitKind::Player, 2, 0, "Player");
    monster->shield = 500;
    EXPECT_EQ(monster->take_damage(100, player), 0.0);
    EXPECT_DOUBLE_EQ(monster->hp(), 1000.0);
    EXPECT_DOUBLE_EQ(monster->shield, 400.0);
    // Threat counts the 100 that reached the shield, not the 0 that came off the hit points.
    EXPECT_DOUBLE_EQ(monster->get_threat_score(player), 100.0);
    EXPECT_EQ(monster->shield_texts, (std::vector<double>{100.0}));
    EXPECT_TRUE(monster->hits.empty());

    // The shield runs out part way: the rest comes off the hit points, the timer goes with it.
    monster->shield_timer = 8;
    // The shield holds 400, so 450 empties it and leaves 50 for the hit points. Threat grows by
    // the whole 450, from 100 to 550.
    EXPECT_DOUBLE_EQ(monster->take_damage(450, player), 50.0);
    EXPECT_DOUBLE_EQ(monster->shield, 0.0);
    EXPECT_DOUBLE_EQ(monster->shield_timer, 0.0);
    EXPECT_DOUBLE_EQ(monster->get_threat_score(player), 550.0);

    // The player tells its pets of every hit, the swallowed ones too.
    TestUnit* hero = defender(UnitKind::Player, 0, 0);
    TestUnit* pet = spawn_pet(hero, 0, 1, 0);
    TestUnit* wolf = spawn(UnitKind::Character, 3, 0, "Wolf");
    hero->shield = 1000;
    EXPECT_EQ(hero->take_damage(40, wolf), 0.0);
    // The hero lost nothing, yet the pet gets 2 * 40 = 80 threat against the wolf, so the pet is
    // told before the shield's result can end the hit.
    EXPECT_DOUBLE_EQ(pet->get_threat_score(wolf), 80.0) << "a pet answers its owner's attacker at twice the amount";

    // A pet reports a loss to its owner, but not a hit its shield took whole.
    pet->stats.set("defense", 0);
    pet->shield = 30;
    // 20 of the 30 shield points go here. The next hit of 50 finds 10 left, so 40 comes off the
    // pet and 40 is what the owner hears of.
    pet->take_damage(20, wolf);
    EXPECT_TRUE(hero->pack_reports.empty());
    pet->take_damage(50, wolf);
    EXPECT_EQ(hero->pack_reports, (std::vector<double>{40.0}));
}

// A building adds both parts of a skill hit and reduces the sum by its defence, the practice
// target reduces nothing, and a body reduces each part by its own stat.
TEST_F(DamageIntakeTest, BuildingsMitigateTheWholeHitAndThePracticeTargetTakesItRaw) {
    TestUnit* building = spawn(UnitKind::Building);
    building->stats.set("defense", 500);
    building->hp_now = 1000;
    TestUnit* dummy = spawn(UnitKind::PracticeTarget);
    dummy->hp_now = 1000;
    TestUnit* monster = defender(UnitKind::Character, 500, 500);

    // (100 + 100) * 500 / 1000 = 100. The building's magic resistance is not set, so the result
    // rests on defence covering the magic part too.
    EXPECT_DOUBLE_EQ(building->take_skill_damage(100, 100, nullptr, false, "fireball"), 100.0);
    EXPECT_DOUBLE_EQ(dummy->take_skill_damage(100, 100, nullptr, false, ""), 200.0);
    EXPECT_DOUBLE_EQ(dummy->take_skill_damage(0, 0), 1.0) << "a skill hit on the dummy is at least 1";
    EXPECT_DOUBLE_EQ(dummy->take_damage(0), 0.0);
    // 50 from the physical part and 50 from the magic part. The total equals the building's, but
    // it takes both stats at 500 to get there.
    EXPECT_DOUBLE_EQ(monster->take_skill_damage(100, 100), 100.0) << "a body mitigates each part by its own stat";

    building->hp_now = 30;
    // Even halved, the hit is far more than 30, and the returned loss is capped at the hit points
    // that were left.
    EXPECT_DOUBLE_EQ(building->take_damage(999999.0), 30.0);
    EXPECT_TRUE(building->is_dead());
    EXPECT_EQ(building->take_damage(100), 0.0);

    EXPECT_EQ(building->skill_ids_received.front(), "fireball");

    dummy->hp_now = 10;
    EXPECT_DOUBLE_EQ(dummy->take_damage(25), 10.0);
    // The raw pointers must not be read after end_frame, since a freed unit leaves them dangling.
    // A NodeRef turns false when its node is gone, so it can be asked afterwards.
    eng::NodeRef<TestUnit> dummy_ref(dummy);
    eng::NodeRef<TestUnit> building_ref(building);
    end_frame();
    EXPECT_FALSE(dummy_ref) << "the emptied dummy is freed";
    EXPECT_TRUE(building_ref) << "the destroyed building stays";
}

// The amount sent back is loss * thorns * (1 - resistance), with the resistance held between 0 and
// 0.95.
TEST_F(DamageIntakeTest, ThornsStrikeBackOnceThroughTheAttackersResistance) {
    struct Case {
        double resist;
        bool skill;
        double reflected;
    };
    // For a loss of 100 and thorns of 0.5: resistance 0.5 leaves 25, resistance 2.0 is capped at
    // 0.95 and leaves 2.5, and -1.0 counts as 0, so it cannot raise the reflection above 50.
    const Case cases[] = {{0.5, false, 25}, {0.0, false, 50}, {2.0, false, 2.5}, {0.5, true, 25}, {-1.0, false, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resist);
        TestUnit* thorny = defender(UnitKind::Character, 0, 0);
        thorny->stats.set("thorns", 0.5);
        TestUnit* attacker = defender(UnitKind::Character, 0, 0);
        attacker->stats.set("thorns_resist", c.resist);
        attacker->stats.set("thorns", 0.5);  // its own thorns never answer a reflection
        const double lost = c.skill ? thorny->take_skill_damage(100, 0, attacker) : thorny->take_damage(100, attacker);
        EXPECT_DOUBLE_EQ(lost, 100.0);
        EXPECT_NEAR(attacker->hp(), 1000 - c.reflected, 1e-9);
        EXPECT_NEAR(thorny->hp(), 900.0, 1e-9) << "the reflection is never reflected back";
        EXPECT_NEAR(attacker->get_threat_score(thorny), c.reflected, 1e-9) << "the attacker turns on the thorny unit";
        ASSERT_EQ(attacker->hits.size(), 1u);
        // The reflected hit names no attacker, so there is nobody for the attacker's own thorns to
        // answer. The threat checked above therefore reaches the thorny unit by a separate step,
        // not through this hit.
        EXPECT_EQ(attacker->hits[0].attacker, nullptr);
    }
    TestUnit* player = spawn(UnitKind::Player);
    player->stats.set("thorns_resist", 1.5);
    // The getter applies the cap on reading: the stored stat stays 1.5, and 0.95 comes out.
    EXPECT_DOUBLE_EQ(player->get_thorns_resist(), 0.95);
    player->stats.set("thorns_resist", 0.3);
    EXPECT_DOUBLE_EQ(player->get_thorns_resist(), 0.3);
}

// The two shares arrive as two separate hits, physical first, so each can meet the stat meant for
// it.
TEST_F(DamageIntakeTest, ASkillHitReflectsItsPhysicalAndMagicSharesEachAgainstItsOwnStat) {
    TestUnit* thorny = defender(UnitKind::Character, 0, 0);
    thorny->stats.set("thorns", 1.0);
    TestUnit* attacker = defender(UnitKind::Character, 0, 500);  // magic resistance halves magic
    // Thorns of 1.0 send back all of it: 30 meets defence 0 and stays 30, while 10 meets magic
    // resistance 500 and becomes 5.
    EXPECT_DOUBLE_EQ(thorny->take_skill_damage(30, 10, attacker), 40.0);
    ASSERT_EQ(attacker->hits.size(), 2u);
    EXPECT_DOUBLE_EQ(attacker->hits[0].loss, 30.0) << "the physical share as a plain hit";
    EXPECT_DOUBLE_EQ(attacker->hits[1].loss, 5.0) << "the magic share as magic, through magic resistance";

    // Reflection needs a living defender: a killing blow sends nothing back.
    TestUnit* frail = defender(UnitKind::Character, 0, 0, 50);
    frail->stats.set("thorns", 1.0);
    TestUnit* killer = defender(UnitKind::Player, 0, 0);
    // The blow of 80 takes the last 50 hit points. With thorns of 1.0, any reflection would show
    // on the killer, who keeps all 1000.
    EXPECT_DOUBLE_EQ(frail->take_damage(80, killer), 50.0);
    EXPECT_EQ(frail->deaths, 1);
    EXPECT_DOUBLE_EQ(killer->hp(), 1000.0);
}

TEST_F(DamageIntakeTest, AtZeroHitPointsAUnitDiesOnceUnlessItsTwinStillLives) {
    TestUnit* u = defender(UnitKind::Character, 0, 0, 60);
    TestUnit* attacker = spawn(UnitKind::Player, 1, 0);
    EXPECT_DOUBLE_EQ(u->take_damage(100, attacker), 60.0) << "the loss is what it had";
    EXPECT_EQ(u->deaths, 1);
    ASSERT_EQ(u->hits.size(), 1u);
    // The record keeps both figures: remainder is the hit of 100 before it is cut to the hit
    // points left, loss is the 60 really taken.
    EXPECT_DOUBLE_EQ(u->hits[0].remainder, 100.0);
    EXPECT_DOUBLE_EQ(u->hits[0].loss, 60.0);
    // No frame has ended since the death, so the unit can still be hit. It refuses the second hit
    // as dead, and the death is not counted twice.
    EXPECT_EQ(u->take_damage(100, attacker), 0.0);
    EXPECT_EQ(u->deaths, 1);

    TestUnit* twin = defender(UnitKind::Character, 0, 0, 60);
    // While this flag is set, reaching 0 hit points costs the full 60 but neither counts a death
    // nor marks the unit dead.
    twin->twin_alive = true;
    EXPECT_DOUBLE_EQ(twin->take_damage(100), 60.0);
    EXPECT_EQ(twin->deaths, 0);
    EXPECT_FALSE(twin->is_dead());
}

// The four hits on the target add up to 100 + 150 + 150 + 100 = 500, so none of them is cut short
// by its 1000 hit points.
TEST_F(DamageIntakeTest, AnElementalSkillIsScaledBeforeDefenceAndColoursItsNumber) {
    use_skills(R"({"flame": {"elements": ["fire"]}, "dull": {}})");
    TestUnit* mage = spawn(UnitKind::Player);
    mage->stats.set("elem_amp_fire", 0.5);
    TestUnit* target = defender(UnitKind::Character, 0, 0);

    EXPECT_DOUBLE_EQ(target->take_skill_damage(0, 100, mage, false, "dull"), 100.0);
    EXPECT_DOUBLE_EQ(target->take_skill_damage(0, 100, mage, false, "flame"), 150.0);
    // Read before the next hit is made, since back() is the latest entry. The first entry came
    // from the skill without elements and has an empty element.
    EXPECT_EQ(target->hits.back().element, "fire");
    EXPECT_EQ(target->hits.front().element, "");
    EXPECT_DOUBLE_EQ(target->take_damage(100, mage, false, "flame"), 150.0) << "a plain hit with a skill id scales too";

    target->stats.set("elem_res_fire", 0.5);
    // Amplification and resistance offset each other: 1 + 0.5 - 0.5 = 1, so the 100 passes
    // unchanged.
    const double resisted = target->take_skill_damage(0, 100, mage, false, "flame");
    EXPECT_LT(resisted, 0.85 * 150.0);
    EXPECT_DOUBLE_EQ(resisted, 100.0);
}

TEST_F(DamageIntakeTest, AHitEndsStealthAndTheAttackerIsRememberedByCharactersOnly) {
    TestUnit* sneaky = defender(UnitKind::Character);
    TestUnit* hero = defender(UnitKind::Player);
    TestUnit* foe = spawn(UnitKind::Character, 5, 0);
    sneaky->stealthed = hero->stealthed = true;
    sneaky->take_damage(10, foe);
    hero->take_damage(10, foe);
    EXPECT_FALSE(sneaky->stealthed);
    EXPECT_FALSE(hero->stealthed);
    EXPECT_EQ(sneaky->last_attacker.get(), foe);
    // The player also lost its stealth to the hit, so the missing memory is a difference between
    // the kinds and not a sign that the hit was refused.
    EXPECT_EQ(hero->last_attacker.get(), nullptr);
}

// The unit has high defence, high magic resistance, a shield and invincibility at once, so a drain
// that went through the normal intake would be reduced or refused.
TEST_F(DamageIntakeTest, PoisonAndBurnTakeHitPointsPastEveryShieldAndMayKill) {
    for (UnitKind kind : BODIES) {
        TestUnit* u = defender(kind, 900, 900, 100);
        u->shield = 500;
        game::skill_effects::apply_timer(u, game::skill_effects::INVINCIBLE_KEY, 10);
        // 100 - 30 - 20 = 50, with nothing taken off either amount. Each drain must also refresh
        // the display itself, since it leaves no entry in the hit record.
        u->_poison_drain(30);
        u->_burn_drain(20);
        EXPECT_DOUBLE_EQ(u->hp(), 50.0);
        EXPECT_DOUBLE_EQ(u->shield, 500.0);
        EXPECT_TRUE(u->hits.empty()) << "no damage number";
        EXPECT_GE(u->display_refreshes, 2);

        u->_poison_drain(-40);
        u->_poison_drain(0);
        EXPECT_DOUBLE_EQ(u->hp(), 50.0) << "a drain never heals";

        // 80 is more than the 50 left. The hit points stop at 0 instead of going negative, and the
        // drain itself brings the death about.
        u->_burn_drain(80);
        EXPECT_DOUBLE_EQ(u->hp(), 0.0);
        EXPECT_EQ(u->deaths, 1);
        u->_burn_drain(10);
        EXPECT_EQ(u->deaths, 1) << "a dead unit loses nothing more";
    }
}

// Death comes from damage and drains. Writing 0 hit points does not start it, and the next effects
// tick does not make up for it either.
TEST_F(DamageIntakeTest, AHitPointWriteOfZeroDoesNotKill) {
    TestUnit* u = defender(UnitKind::Character);
    u->set_hp(0);
    game::skill_effects::tick(u, 0.1);
    EXPECT_FALSE(u->is_dead());
    EXPECT_EQ(u->deaths, 0);
}

}  // namespace
