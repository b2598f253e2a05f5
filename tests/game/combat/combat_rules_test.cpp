// Damage arithmetic: defence and magic resistance, critical rolls against resistance and
// reduction, and the reflection of thorns.
#include <gtest/gtest.h>

#include <cmath>

#include "game/combat/combat_rules.h"
#include "support/unit_fixture.h"

namespace {

namespace rules = game::combat_rules;
using testing_support::CombatTest;
using testing_support::UnitKind;

// What is left is attack x 500 / (500 + defense): 100 against 20 gives 100 x 500 / 520 = 96.15,
// and against -100 it gives 100 x 500 / 400 = 125. A positive hit is raised to at least 1, so 2
// against 1000 costs 1 and not 0.67, while an attack of 0 or less costs nothing.
TEST(CombatRules, DefenceMitigatesByItsShareOfFiveHundredAndAnyHitCostsAtLeastOne) {
    struct Case {
        double attack, defense, left;
    };
    const Case cases[] = {
        {100, 20, 96.15}, {100, 60, 89.29}, {100, 5, 99.01}, {100, 50, 90.91}, {100, 0, 100},
        {10, 500, 5},     {2, 1000, 1},     {0.5, 0, 1},     {0, 20, 0},      {-5, 0, 0},
        {100, -100, 125},  // a negative defence raises the hit
    };
    // The table is rounded to two decimals, hence the tolerance of half a hundredth.
    for (const Case& c : cases)
        EXPECT_NEAR(rules::mitigate_damage(c.attack, c.defense), c.left, 0.005) << c.attack << " vs " << c.defense;
}

TEST(CombatRules, AFallenDefenceRaisesAHitAtMostTenfoldAndNeverBreaksTheArithmetic) {
    // The values surround the points where the plain formula fails: at -500 it would divide by
    // zero and below that turn negative. The divisor therefore stops at 50, reached at -450, which
    // caps the factor at 500 / 50 = 10.
    for (double defense : {-449.0, -450.0, -499.0, -500.0, -501.0, -1000.0, -1e12, -double(INFINITY)}) {
        const double left = rules::mitigate_damage(100, defense);
        EXPECT_TRUE(std::isfinite(left)) << defense;
        EXPECT_GT(left, 0.0) << defense;
        EXPECT_LE(left, 1000.0 + 1e-9) << defense;
    }
    EXPECT_NEAR(rules::mitigate_damage(100, -499), 1000.0, 1e-9);
    // One point above the floor the divisor is 500 - 449 = 51. The factor 1 + 449 / 51 equals 500
    // / 51, about 9.8.
    EXPECT_NEAR(rules::mitigate_damage(100, -449), 100.0 * (1 + 449.0 / 51.0), 1e-9) << "above the floor the rule stands";
    EXPECT_EQ(rules::mitigate_damage(100, INFINITY), 1.0) << "an endless defence still lets a hit cost 1";
    // A defence that is not a number counts as none, and an attack that is not a number counts as
    // no hit, so neither spreads into health.
    EXPECT_EQ(rules::mitigate_damage(100, NAN), 100.0);
    EXPECT_EQ(rules::mitigate_damage(NAN, 20), 0.0);
}

class CritTest : public CombatTest {};

// Resistance is subtracted from the chance and reduction from the bonus, each stopping at 0. In
// the first row 0.5 - 0.3 gives a chance of 0.2, and 1 + (0.5 - 0.2) a multiplier of 1.3. In the
// second both differences are negative, which leaves chance 0 and multiplier 1.
TEST_F(CritTest, ResistanceCutsTheChanceAndReductionTheBonusNeverBelowAPlainHit) {
    // Without a target there is nothing to subtract, so chance and bonus pass through.
    EXPECT_DOUBLE_EQ(rules::effective_crit_chance(0.5), 0.5);
    EXPECT_DOUBLE_EQ(rules::effective_crit_multiplier(0.5), 1.5);

    auto* target = spawn(UnitKind::Character);
    struct Case {
        double resist, reduce, chance, bonus, eff_chance, eff_mult;
    };
    const Case cases[] = {
        {0.3, 0.2, 0.5, 0.5, 0.2, 1.3},
        {0.3, 0.2, 0.2, 0.1, 0.0, 1.0},
        {2.0, 0.0, 0.9, 0.5, 0.0, 1.5},
        {-1.0, -1.0, 0.5, 0.5, 0.5, 1.5},  // a negative resistance counts as none
    };
    for (const Case& c : cases) {
        target->stats.set("crit_resist", c.resist);
        target->stats.set("crit_reduce", c.reduce);
        EXPECT_NEAR(rules::effective_crit_chance(c.chance, target), c.eff_chance, 1e-12) << c.resist;
        EXPECT_NEAR(rules::effective_crit_multiplier(c.bonus, target), c.eff_mult, 1e-12) << c.reduce;
    }
}

TEST_F(CritTest, EachRollDrawsOnceAChanceOfZeroNeverCritsAndOneAlwaysDoes) {
    int crits = 0;
    for (int i = 0; i < 2000; ++i) crits += rules::resolve_crit(10, 0.0, 0.5).crit;
    EXPECT_EQ(crits, 0);
    for (int i = 0; i < 200; ++i) {
        const game::CritRoll r = rules::resolve_crit(10, 1.0, 0.5);
        ASSERT_TRUE(r.crit);
        ASSERT_DOUBLE_EQ(r.dmg, 15.0);
    }

    // One draw per roll, also at chance 0: the sequence after 5 rolls is the same.
    eng::random::seed(7);
    for (int i = 0; i < 5; ++i) rules::resolve_crit(1, 0.0, 0.5);
    const double after_rolls = eng::random::randf();
    eng::random::seed(7);
    for (int i = 0; i < 5; ++i) eng::random::randf();
    EXPECT_EQ(after_rolls, eng::random::randf());

    // The fixed seed makes the count repeatable. For 4000 fair rolls the standard deviation of the
    // share is about 0.008, so 0.05 leaves wide room.
    eng::random::seed(99);
    int half = 0;
    for (int i = 0; i < 4000; ++i) half += rules::resolve_crit(1, 0.5, 0.5).crit;
    EXPECT_NEAR(half / 4000.0, 0.5, 0.05);
}

TEST_F(CritTest, ExternalThreatReachesATargetThatKeepsThreatOnlyFromAnotherUnit) {
    auto* source = spawn(UnitKind::Player);
    auto* monster = spawn(UnitKind::Character);
    rules::register_external_threat(source, monster, 12.5);
    EXPECT_DOUBLE_EQ(monster->get_threat_score(source), 12.5);
    // A unit's own hits, amounts of 0 or less, and a missing source or target must all leave the
    // table as it was: one entry, still 12.5.
    rules::register_external_threat(monster, monster, 10);
    rules::register_external_threat(source, monster, 0);
    rules::register_external_threat(source, monster, -3);
    rules::register_external_threat(nullptr, monster, 5);
    rules::register_external_threat(source, nullptr, 5);
    EXPECT_DOUBLE_EQ(monster->get_threat_score(source), 12.5);
    EXPECT_DOUBLE_EQ(monster->get_threat_score(monster), 0.0);
    EXPECT_EQ(monster->threat.size(), 1u);

    // The reflection is share x damage, 0.5 x 100 = 50. A negative share or negative damage gives
    // 0, so thorns cannot heal the attacker.
    EXPECT_DOUBLE_EQ(rules::calc_thorns_reflect(0.5, 100), 50);
    EXPECT_DOUBLE_EQ(rules::calc_thorns_reflect(-0.5, 100), 0);
    EXPECT_DOUBLE_EQ(rules::calc_thorns_reflect(0.5, -100), 0);
}

}  // namespace
