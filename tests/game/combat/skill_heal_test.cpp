// Heal skills: who a lowest-only and a group heal reach, how much each gets, what forbid
// heal refuses and shows, the light bonus, and the holy-light visuals.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/label3d.h"
#include "game/combat/control_effects.h"
#include "game/combat/healing.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "support/unit_fixture.h"
#include "game/base/floating_text_pool.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Every unit made by unit() has 100 magic attack, so a heal_percent of 1.0 is worth 100 points.
// The heal_max_percent entries scale with the healed unit's own maximum instead. The last entry
// holds the text "yes" where the others hold true.
constexpr const char* SKILLS = R"({
    "mend": {"heal_percent": 1.0, "heal_lowest": true},
    "mend_by_max": {"heal_max_percent": 0.5, "heal_lowest": true},
    "group_by_max": {"heal_max_percent": 0.1, "heal_radius": 4},
    "group_by_magic": {"heal_percent": 1.0, "heal_area_radius": 5},
    "holy_mend": {"heal_percent": 1.0, "heal_lowest": true, "elements": ["light"]},
    "lowest_by_text": {"heal_percent": 1.0, "heal_lowest": "yes"}
})";

class SkillHealTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(SKILLS);
    }
    // Sets the hit points directly after the spawn, so a test can start from any value, a corpse's
    // 0 included. All units stand on the x axis, so the difference in x is the whole distance
    // between two of them.
    TestUnit* unit(UnitKind kind, float x, double hp, double max_hp = 1000, const char* name = "Unit") {
        TestUnit* u = spawn(kind, x, 0, name);
        u->max_hp = max_hp;
        u->hp_now = hp;
        u->stats.set("magic_attack", 100);
        return u;
    }
    // Counts labels still on show whose text matches exactly, so an older text that has not yet
    // gone is counted along with a new one.
    int texts(std::string_view text) const {
        int n = 0;
        for (eng::Label3D* label : game::floating_text_pool::showing(scene))
            if (label->text == text) ++n;
        return n;
    }
    int in_group(std::string_view group) const { return int(tree.get_nodes_in_group(std::string(group)).size()); }
};

// The skill picks between a caster and its pet standing 1 apart, and each row gives the hit points
// both must end with.
TEST_F(SkillHealTest, ALowestOnlyHealPicksTheWeakestLivingAllyAndNeverACorpse) {
    struct Case {
        const char* what;
        double caster_hp, ally_hp;
        const char* skill;
        double caster_after, ally_after;
    };
    // In the third row the heal is worth 100 but the ally misses only 50, so it ends at 1000. In
    // the fourth, half of the ally's 1000 gives 500, hence 600. In the last row the text is not
    // taken for true, so the skill heals as a group heal and both units gain 100.
    const Case cases[] = {
        {"the caster at 10 % heals itself by its magic attack", 100, 1000, "mend", 200, 1000},
        {"a full caster heals the ally at 20 %", 1000, 200, "mend", 1000, 300},
        {"capped at what the weakest misses", 1000, 950, "mend", 1000, 1000},
        {"by the target's own maximum", 1000, 100, "mend_by_max", 1000, 600},
        {"only the value true makes it lowest-only", 900, 500, "lowest_by_text", 1000, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestUnit* caster = unit(UnitKind::Player, 0, c.caster_hp, 1000, "Player");
        TestUnit* ally = unit(UnitKind::Pet, 1, c.ally_hp);
        ally->owner = caster;
        caster->pets[0] = ally;
        // With 0 hit points the corpse is the lowest in every row, so a pick by hit points alone
        // would choose it.
        TestUnit* corpse = unit(UnitKind::Character, 1.5, 0);
        corpse->dead = true;
        EXPECT_TRUE(se::apply(caster, c.skill));
        EXPECT_DOUBLE_EQ(caster->hp(), c.caster_after);
        EXPECT_DOUBLE_EQ(ally->hp(), c.ally_after);
        EXPECT_EQ(corpse->hp(), 0.0);
        EXPECT_EQ(se::heal_unit(corpse, 100), 0.0);
        // queue_free() only marks the units, and end_frame() lets them go. Units left over from
        // one row would stand within reach of the next row's caster and could be picked in its
        // place.
        for (TestUnit* u : {caster, ally, corpse}) u->queue_free();
        end_frame();
    }
}

// With a share of 0.1, a gains 200 of its 2000 and b gains 50 of its 500. The unit at distance 6
// lies outside the radius of 4 and keeps its 100.
TEST_F(SkillHealTest, AGroupHealGivesEachAllyItsOwnShareAndMarksEveryone) {
    TestUnit* caster = unit(UnitKind::Player, 0, 1000, 1000, "Player");
    TestUnit* a = unit(UnitKind::Character, 2, 900, 2000);
    TestUnit* b = unit(UnitKind::Character, -2, 100, 500);
    TestUnit* out_of_reach = unit(UnitKind::Character, 6, 100, 500);
    EXPECT_TRUE(se::apply(caster, "group_by_max"));
    EXPECT_DOUBLE_EQ(caster->hp(), 1000.0);
    EXPECT_DOUBLE_EQ(a->hp(), 1100.0);
    EXPECT_DOUBLE_EQ(b->hp(), 150.0);
    EXPECT_DOUBLE_EQ(out_of_reach->hp(), 100.0);
    EXPECT_EQ(in_group(se::HOLY_FX_GROUP), 4) << "one pulse and a column on each of the three, the full caster too";

    // A character the player has hit is no longer healed by it.
    b->add_threat(caster, 10);
    EXPECT_TRUE(se::apply(caster, "group_by_max"));
    EXPECT_DOUBLE_EQ(b->hp(), 150.0);
    EXPECT_DOUBLE_EQ(a->hp(), 1300.0);

    // 150 frames are 2.5 simulated seconds, by which time the pulses and columns of both casts
    // must have left the group by themselves.
    for (int i = 0; i < 150; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(in_group(se::HOLY_FX_GROUP), 0);
}

// The ally misses exactly the 100 points the heal is worth, so it lands on its maximum with
// nothing cut off. The group then holds one pulse and two columns, the full healer having one as
// well.
TEST_F(SkillHealTest, ACharacterHealsItsAllyToExactlyItsMaximumWithItsOwnVisuals) {
    TestUnit* healer = unit(UnitKind::Character, 0, 500, 500);
    TestUnit* ally = unit(UnitKind::Character, 2, 900, 1000);
    EXPECT_TRUE(se::apply(healer, "group_by_magic"));
    EXPECT_DOUBLE_EQ(ally->hp(), 1000.0);
    EXPECT_EQ(in_group(se::HOLY_FX_GROUP), 3);
}

TEST_F(SkillHealTest, ForbidHealRefusesEveryHealAndSaysSoOnceASecond) {
    TestUnit* u = unit(UnitKind::Character, 0, 100);
    u->hp_regen_field = 5;
    se::apply_timer(u, se::FORBID_HEAL_KEY, 10);
    for (double amount : {50.0, 9999.0}) EXPECT_EQ(se::heal_unit(u, amount), 0.0);
    // Regeneration has to pass the same refusal as direct heals. It is the third refusal in the
    // same moment, and the text still shows once.
    se::tick_hp_regen(u, 1.0);
    EXPECT_DOUBLE_EQ(u->hp(), 100.0);
    EXPECT_EQ(texts("禁疗"), 1) << "three refusals within a second say it once";
    // Moves past the one-second limit on the text, so the next refusal shows a second label while
    // the first is still up.
    advance(1.1);
    se::heal_unit(u, 50);
    EXPECT_EQ(texts("禁疗"), 2);

    // 11 is more than the whole timer of 10, so the ban has run out whatever was left of it.
    se::tick(u, 11);
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 50), 50.0);
    EXPECT_DOUBLE_EQ(u->hp(), 150.0);
}

// With an amplifier of 0.2, the light heal gives 100 * 1.2 = 120 and takes the caster from 100 to
// 220. The later heals give a plain 100 although the amplifier is still set.
TEST_F(SkillHealTest, LightRaisesOnlyTheHealSkillsOfALightCaster) {
    TestUnit* caster = unit(UnitKind::Player, 0, 100, 1000, "Player");
    caster->stats.set("elem_amp_light", 0.2);
    se::apply(caster, "holy_mend");
    EXPECT_DOUBLE_EQ(caster->hp(), 220.0);
    se::apply(caster, "mend");
    EXPECT_DOUBLE_EQ(caster->hp(), 320.0) << "a heal without light gets nothing more";
    EXPECT_DOUBLE_EQ(se::heal_unit(caster, 100), 100.0) << "a heal without a skill gets nothing more";
}

TEST_F(SkillHealTest, ASkillHealShowsItsNumberAtOnceAndRegenerationOnceASecond) {
    TestUnit* u = unit(UnitKind::Character, 0, 10, 100);
    u->hp_regen_field = 2;
    // At 2 points a second, 31 frames gather about 1.03 points. One whole point is added and the
    // fraction is held back, so the unit stands at exactly 11. The extra frame past 30 keeps
    // rounding from leaving the sum just short of 1.
    for (int i = 0; i < 31; ++i) {
        se::tick_hp_regen(u, 1.0 / 60.0);
        advance(1.0 / 60.0);
    }
    EXPECT_DOUBLE_EQ(u->hp(), 11.0);
    EXPECT_TRUE(u->heal_numbers.empty()) << "regeneration gathers its points";
    se::heal_unit(u, 30);
    ASSERT_EQ(u->heal_numbers.size(), 1u);
    EXPECT_DOUBLE_EQ(u->heal_numbers[0], 30.0);
}

// The first ally value misses 0.005 points and the second 0.1, one on each side of the limit of
// 0.01. The badly hurt unit at distance 8 must not count for a radius of 4.
TEST_F(SkillHealTest, HealIsNeededOnlyWhileAnAllyInRangeMissesMoreThanAHundredth) {
    TestUnit* caster = unit(UnitKind::Character, 0, 1000);
    TestUnit* ally = unit(UnitKind::Character, 3, 999.995);
    unit(UnitKind::Character, 8, 10);  // out of range
    EXPECT_FALSE(se::heal_needed(caster, 4.0));
    ally->hp_now = 999.9;
    EXPECT_TRUE(se::heal_needed(caster, 4.0));
    // heal_radius wins over heal_area_radius when both are given, and without either the radius is
    // 4.
    EXPECT_DOUBLE_EQ(se::heal_radius(eng::Dict{{"heal_radius", 6}, {"heal_area_radius", 9}}), 6.0);
    EXPECT_DOUBLE_EQ(se::heal_radius(eng::Dict{{"heal_area_radius", 9}}), 9.0);
    EXPECT_DOUBLE_EQ(se::heal_radius(eng::Dict()), 4.0);
}

}  // namespace
