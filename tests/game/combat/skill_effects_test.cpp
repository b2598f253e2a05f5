// Timed skill state on units: named timers and their value slots, the one stat modifier,
// the emergency heal with its pause, whole-point regeneration and the heal operation.
#include <gtest/gtest.h>

#include "engine/scene/node3d.h"
#include "game/combat/control_effects.h"
#include "game/combat/healing.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "support/unit_fixture.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Exercises the state that skills leave on a unit: countdowns and the value slots beside them, one
// stat modifier, the emergency heal, regeneration and heal_unit. Most tests set a state, move it
// on with se::tick or se::tick_hp_regen and read it back through the getters, the unit's total
// stats or its list of shown heal numbers. The order inside one tick matters and is pinned here:
// the emergency heal is checked before the countdowns end. Nodes that a tick takes off are gone
// only after the frame has ended. The table supplies the passives and the two healing skills.
constexpr const char* SKILLS = R"({
    "grit": {"passive": true, "emergency_threshold": 0.3, "emergency_heal_percent": 0.25, "emergency_cooldown": 60},
    "later_grit": {"passive": true, "emergency_threshold": 0.9, "emergency_heal_percent": 1.0},
    "active_grit": {"emergency_threshold": 0.9, "emergency_heal_percent": 1.0},
    "nerve": {"passive": true, "emergency_threshold": 0.5, "emergency_heal_percent": 0.1, "emergency_cooldown": 0},
    "might": {"passive": true, "passive_mult": {"attack": 2.0}},
    "holy": {"elements": ["light"], "heal_percent": 1.0},
    "flame": {"elements": ["fire"], "heal_percent": 1.0}
})";

class SkillEffectsTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(SKILLS);
    }
    // Health is written straight into the fields, so neither the forbid-heal check nor a heal
    // number is involved in setting up the wound.
    TestUnit* wounded(double hp, double max_hp = 1000) {
        TestUnit* u = spawn(UnitKind::Character);
        u->max_hp = max_hp;
        u->hp_now = hp;
        return u;
    }
    // A plain node under the right name is enough for these tests, because the tick finds the
    // visual it has to remove by its name.
    static void add_child_named(TestUnit* u, std::string_view name) {
        u->make_child<eng::Node3D>(std::string(name));
    }
};

// The rule is the larger of the time left and the new time: 5 then 3 stays 5, and 8 then replaces
// it. A weaker repeat can therefore never shorten a state.
TEST_F(SkillEffectsTest, ATimerKeepsTheLongerOfWhatIsLeftAndTheNewDurationAndEndsOnTime) {
    TestUnit* u = spawn(UnitKind::Character);
    se::apply_timer(u, se::SILENCE_KEY, 5);
    se::apply_timer(u, se::SILENCE_KEY, 3);
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::SILENCE_KEY), 5.0);
    se::apply_timer(u, se::SILENCE_KEY, 8);
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::SILENCE_KEY), 8.0);
    // Zero and negative durations must not start a state at all, not even one that lasts until the
    // next tick.
    for (double nothing : {0.0, -2.0}) se::apply_timer(u, se::FORBID_HEAL_KEY, nothing);
    EXPECT_FALSE(se::is_forbid_heal(u));

    // 8 - 7.5 leaves 0.5 s, so the state still holds; the 0.6 s that follow pass the end. The
    // timer then reads 0, not -0.1.
    se::tick(u, 7.5);
    EXPECT_TRUE(se::is_silenced(u));
    se::tick(u, 0.6);
    EXPECT_FALSE(se::is_silenced(u));
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::SILENCE_KEY), 0.0);

    se::apply_timer(u, se::FORBID_HEAL_KEY, 10);
    se::tick(u, 11);
    EXPECT_FALSE(se::is_forbid_heal(u));
    // Null is accepted for writing and for reading, and reads as no time left.
    se::apply_timer(nullptr, se::SILENCE_KEY, 5);
    EXPECT_DOUBLE_EQ(se::get_timer(nullptr, se::SILENCE_KEY), 0.0);
}

// Slots are read through get_timer like countdowns, but they hold an amount and not a time. A tick
// that counted them down would eat up the bonus during the berserk.
TEST_F(SkillEffectsTest, ValueSlotsStandStillAndGoWithTheLastCountdown) {
    TestUnit* u = spawn(UnitKind::Player);
    // This is the unit's only countdown, and it starts before the slots are written because they
    // last only as long as a countdown runs.
    se::apply_timer(u, se::BERSERK_KEY, 10);
    se::set_value_slot(u, se::BERSERK_CRIT_KEY, 0.25);
    se::set_value_slot(u, se::BERSERK_CRIT_DMG_KEY, 0.5);
    se::set_value_slot(u, "berserk", 99);  // not a slot key: ignored
    se::tick(u, 4);
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::BERSERK_CRIT_KEY), 0.25);
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::BERSERK_CRIT_DMG_KEY), 0.5);
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::BERSERK_KEY), 6.0);
    // 6 s are left and 6.5 pass. The last countdown ends, and both slots must go within the same
    // tick.
    se::tick(u, 6.5);
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::BERSERK_KEY), 0.0);
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::BERSERK_CRIT_KEY), 0.0) << "the bonuses end with the berserk";
    EXPECT_DOUBLE_EQ(se::get_timer(u, se::BERSERK_CRIT_DMG_KEY), 0.0);
}

// The ends are staggered: invincibility at 1 s, lost and unload at 2 s, the modifier at 3 s. The
// ticks reach 1.5, 2.5 and 3.5 s, so each one ends the next group while the later marks have to
// stay.
TEST_F(SkillEffectsTest, EndingStatesTakeTheirMarksAndIconsOff) {
    TestUnit* u = spawn(UnitKind::Character);
    add_child_named(u, se::INV_VISUAL_NAME);
    add_child_named(u, se::LOST_MARK_NAME);
    add_child_named(u, se::WEAKEN_MARK_NAME);
    se::apply_timer(u, se::INVINCIBLE_KEY, 1);
    se::apply_timer(u, se::LOST_KEY, 2);
    se::apply_timer(u, se::UNLOAD_KEY, 2);
    se::apply_stat_mod(u, {}, {}, 3, 0.5);
    // Set by hand, since only the switching off at the end of the unload is under test.
    u->unload_icon = true;

    se::tick(u, 1.5);
    // Removed nodes leave the tree when the frame ends, so looking for a mark right after the tick
    // could still find it.
    end_frame();
    EXPECT_EQ(u->find_child(se::INV_VISUAL_NAME), nullptr);
    EXPECT_NE(u->find_child(se::LOST_MARK_NAME), nullptr);
    EXPECT_TRUE(u->unload_icon);
    se::tick(u, 1.0);
    end_frame();
    EXPECT_EQ(u->find_child(se::LOST_MARK_NAME), nullptr);
    EXPECT_FALSE(u->unload_icon) << "an unload that runs out hides its icon";
    EXPECT_NE(u->find_child(se::WEAKEN_MARK_NAME), nullptr);
    se::tick(u, 1.0);
    end_frame();
    EXPECT_EQ(u->find_child(se::WEAKEN_MARK_NAME), nullptr) << "the weakening mark goes with the modifier";
    se::tick(u, 1.0);  // nothing left to end: no harm
}

TEST_F(SkillEffectsTest, AUnitCarriesOneStatModifierAtATime) {
    TestUnit* u = spawn(UnitKind::Character);
    u->stats = eng::Dict{{"attack", 100}, {"defense", 50}, {"lifesteal", 0.1}};
    // The passive doubles attack throughout the test, so each attack value below carries a factor
    // of 2 beside the modifier's own.
    u->repo = eng::Array{"might"};

    // Attack 100 × 1.5 × 2 = 300, defense 50 × 2.0 = 100, lifesteal 0.1 + 0.2 = 0.3.
    se::apply_stat_mod(u, eng::Dict{{"attack", 1.5}, {"defense", 2.0}}, eng::Dict{{"lifesteal", 0.2}}, 10);
    EXPECT_DOUBLE_EQ(u->_total_stat("attack"), 300.0) << "stance × passive factor";
    EXPECT_DOUBLE_EQ(u->_total_stat("defense"), 100.0);
    EXPECT_NEAR(u->_total_stat("lifesteal"), 0.3, 1e-12);

    // The last argument is a factor on every stat: attack 100 × 0.5 × 2 = 100, defense 25,
    // lifesteal 0.05. With the stance still in force attack would read 150.
    se::apply_stat_mod(u, {}, {}, 8, 0.5);  // a weakening replaces the stance whole
    EXPECT_DOUBLE_EQ(u->_total_stat("attack"), 100.0);
    EXPECT_DOUBLE_EQ(u->_total_stat("defense"), 25.0);
    EXPECT_NEAR(u->_total_stat("lifesteal"), 0.05, 1e-12);
    se::tick(u, 8.5);
    EXPECT_DOUBLE_EQ(u->_total_stat("attack"), 200.0) << "the passive factor stays without a modifier";
    EXPECT_DOUBLE_EQ(se::stat_mod_left(u), 0.0);

    // This differs from apply_timer, which ignores a duration of 0: the modifier is stored, works
    // at once and goes with the first tick.
    se::apply_stat_mod(u, eng::Dict{{"defense", 3.0}}, {}, 0);
    EXPECT_DOUBLE_EQ(u->_total_stat("defense"), 150.0) << "a modifier of no duration counts until the next tick";
    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->_total_stat("defense"), 50.0);

    eng::Dict mul{{"attack", 1.5}};
    se::apply_stat_mod(u, mul, {}, 5);
    // Changing the caller's map afterwards must not reach the unit: 1.5 × 2 gives 3, where a
    // shared map would give 20.
    mul.set("attack", 10.0);
    EXPECT_DOUBLE_EQ(se::stat_mult(u, "attack"), 3.0) << "the modifier keeps its own copy";
    EXPECT_DOUBLE_EQ(se::stat_mult(nullptr, "attack"), 1.0);
}

// A modifier counts as negative when something in it goes down and nothing goes up. One raised
// stat or one positive addition is enough to make it a stance, which has_debuff then does not
// report.
TEST_F(SkillEffectsTest, ANegativeModifierIsADebuffAndAMixedOneIsNot) {
    TestUnit* u = spawn(UnitKind::Character);
    struct Case {
        const char* what;
        eng::Dict mul, add;
        double all;
        bool negative;
    };
    const Case cases[] = {
        {"weakened all over", {}, {}, 0.7, true},
        {"one stat down", eng::Dict{{"attack", 0.8}}, {}, 1.0, true},
        {"an addition down", {}, eng::Dict{{"lifesteal", -0.1}}, 1.0, true},
        {"a stance with a drawback", eng::Dict{{"attack", 0.8}, {"defense", 1.3}}, {}, 1.0, false},
        {"down, with an addition up", eng::Dict{{"attack", 0.8}}, eng::Dict{{"lifesteal", 0.1}}, 1.0, false},
        {"a plain buff", eng::Dict{{"attack", 1.2}}, {}, 1.0, false},
        {"nothing in it", {}, {}, 1.0, false},
    };
    // The rows share one unit without clearing it, since each new modifier replaces the one
    // before.
    for (const Case& c : cases) {
        se::apply_stat_mod(u, c.mul, c.add, 5, c.all);
        EXPECT_EQ(se::_is_negative_mod(u), c.negative) << c.what;
        EXPECT_EQ(se::has_debuff(u), c.negative) << c.what;
    }
    se::clear_stat_mod(u);
    EXPECT_FALSE(se::_is_negative_mod(u));
    // The modifier has been cleared first, so the debuff reported here can come only from the stun
    // field.
    u->stun = 1.0;
    EXPECT_TRUE(se::has_debuff(u)) << "a stun is a debuff";
}

TEST_F(SkillEffectsTest, TheEmergencyHealFiresStrictlyBelowItsShareThenPauses) {
    TestUnit* u = wounded(600);
    // The order matters: active_grit is skipped because it is not passive, grit is taken, and
    // later_grit is never reached. Its threshold of 0.9 would already have fired at 600 of 1000.
    u->repo = eng::Array{"active_grit", "grit", "later_grit"};
    ASSERT_TRUE(se::emergency_config(u).has_value());
    EXPECT_DOUBLE_EQ(se::emergency_config(u)->threshold, 0.3) << "the first passive of the repository decides";
    u->loadout = eng::Array{""};
    EXPECT_TRUE(se::emergency_config(u).has_value()) << "the loadout does not matter";

    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->hp(), 600.0) << "above the threshold nothing happens";
    u->hp_now = 300;
    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->hp(), 300.0) << "exactly at the threshold nothing happens";

    // 150 is below 300, so a quarter of the maximum arrives: 150 + 250 = 400. The heal starts the
    // 60 s pause.
    u->hp_now = 150;
    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->hp(), 400.0);
    EXPECT_DOUBLE_EQ(se::emergency_cooldown_left(u), 60.0);
    EXPECT_EQ(u->heal_numbers, (std::vector<double>{250.0})) << "its number shows at once";

    u->hp_now = 100;
    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->hp(), 100.0) << "the pause holds";
    // One step uses up the whole pause, yet the check waits for the next tick, which then heals
    // 100 + 250 = 350.
    se::tick(u, 61);
    EXPECT_DOUBLE_EQ(u->hp(), 100.0) << "a frame in which the pause ran checks nothing";
    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->hp(), 350.0) << "once the pause is over it fires again";
}

// A refused heal must not cost the unit its pause, or a short ban would block the rescue for the
// full cooldown. This passive heals 10 % of the maximum and has a pause of 0, so each successful
// check adds 100.
TEST_F(SkillEffectsTest, AnEmergencyHealRefusedByForbidHealStartsNoPause) {
    TestUnit* u = wounded(100);
    u->repo = eng::Array{"nerve"};
    se::apply_timer(u, se::FORBID_HEAL_KEY, 0.5);
    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->hp(), 100.0);
    EXPECT_DOUBLE_EQ(se::emergency_cooldown_left(u), 0.0);
    se::tick(u, 0.6);  // the heal is checked before the ban's countdown ends in this tick
    EXPECT_DOUBLE_EQ(u->hp(), 100.0);
    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->hp(), 200.0) << "the check repeats; with no pause it heals in every frame below";
    se::tick(u, 0.016);
    EXPECT_DOUBLE_EQ(u->hp(), 300.0);

    // Its health is below the threshold too, so only the dead flag keeps the heal from reaching
    // it.
    TestUnit* dead = wounded(100);
    dead->repo = eng::Array{"nerve"};
    dead->dead = true;
    se::tick(dead, 0.016);
    EXPECT_DOUBLE_EQ(dead->hp(), 100.0);
}

// The fraction is carried between calls. At 1.2 a second, 1.0 s gathers 1.2 and heals 1; 0.4 s
// brings the rest to 0.68 and heals nothing; 0.6 s brings it to 1.4 and heals 1, with 0.4 left
// over.
TEST_F(SkillEffectsTest, RegenerationHealsWholePointsAndKeepsNoFractionAtFullHealth) {
    TestUnit* u = wounded(950);
    u->stats.set("hp_regen", 1.2);
    se::tick_hp_regen(u, 1.0);
    EXPECT_DOUBLE_EQ(u->hp(), 951.0);
    se::tick_hp_regen(u, 0.4);
    EXPECT_DOUBLE_EQ(u->hp(), 951.0);
    se::tick_hp_regen(u, 0.6);
    EXPECT_DOUBLE_EQ(u->hp(), 952.0);
    EXPECT_TRUE(u->heal_numbers.empty()) << "regeneration shows no number at once";

    u->hp_now = 1000;           // 0.4 gathered
    se::tick_hp_regen(u, 0.1);  // full: the fraction is dropped
    u->hp_now = 990;
    se::tick_hp_regen(u, 0.5);
    EXPECT_DOUBLE_EQ(u->hp(), 990.0) << "0.6 gathered afresh, not 0.4 + 0.6";

    se::apply_timer(u, se::FORBID_HEAL_KEY, 5);
    // 0.6 is already gathered and 1.2 more would make a whole point due, so unchanged health shows
    // that the ban works.
    se::tick_hp_regen(u, 1.0);
    EXPECT_DOUBLE_EQ(u->hp(), 990.0) << "forbid heal stops regeneration";

    TestUnit* character = wounded(950);
    character->hp_regen_field = 3;
    // 30 steps of 0.1 s at 3 a second make 9 points. The sum of the fractions may end just short
    // of a whole point, hence the tolerance of 1.
    for (int i = 0; i < 30; ++i) se::tick_hp_regen(character, 0.1);
    EXPECT_NEAR(character->hp(), 959.0, 1.0) << "a character's own regeneration counts";
}

TEST_F(SkillEffectsTest, RegenerationShowsOneMergedWholeNumberASecond) {
    TestUnit* u = wounded(10, 100);
    u->stats.set("hp_regen", 2.0);
    std::vector<double> shown_at;
    size_t shown = 0;
    for (int frame = 0; frame < 192; ++frame) {  // 3.2 s at 60 frames a second
        // The clock and the regeneration move by the same step, since the merged number is due by
        // elapsed time and not by points gathered.
        advance(1.0 / 60.0);
        se::tick_hp_regen(u, 1.0 / 60.0);
        if (u->heal_numbers.size() > shown) {
            shown = u->heal_numbers.size();
            shown_at.push_back(frame / 60.0);
        }
    }
    // Stops the test before front() is called on an empty list, and ensures that there is at least
    // one gap to measure.
    ASSERT_GE(u->heal_numbers.size(), 2u);
    for (double n : u->heal_numbers) EXPECT_DOUBLE_EQ(n, 2.0);
    for (size_t i = 1; i < shown_at.size(); ++i) EXPECT_GE(shown_at[i] - shown_at[i - 1], 0.99);
    EXPECT_GE(shown_at.front(), 1.0) << "the first merged number waits a second";
    // 3.2 s at 2 a second give 6.4 points, of which 6 are whole: 10 + 6 = 16. The tolerance allows
    // for a point still in the making.
    EXPECT_NEAR(u->hp(), 16.0, 1.0);

    EXPECT_DOUBLE_EQ(se::heal_unit(u, 30), 30.0);
    EXPECT_DOUBLE_EQ(u->heal_numbers.back(), 30.0) << "an instant heal shows its own number at once";
}

TEST_F(SkillEffectsTest, HealsAreCappedRefusedUnderForbidHealAndRaisedByLightOnly) {
    TestUnit* caster = spawn(UnitKind::Player);
    caster->stats.set("elem_amp_light", 0.2);
    TestUnit* u = wounded(100);

    // Health climbs step by step: 100 + 120 = 220, then 320, then 420. That leaves 580 missing for
    // the oversized heal, after which nothing more fits.
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 100, false, caster, "holy"), 120.0);
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 100, false, caster, "flame"), 100.0);
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 100, false, caster), 100.0) << "no skill, no light";
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 5000), 580.0) << "capped at what it misses";
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 10), 0.0);
    const size_t numbers = u->heal_numbers.size();
    EXPECT_EQ(numbers, 4u) << "a heal of nothing shows nothing";

    u->hp_now = 100;
    se::apply_timer(u, se::FORBID_HEAL_KEY, 10);
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 50), 0.0);
    // An amount above the maximum must not slip past the ban either.
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 9999), 0.0);
    EXPECT_DOUBLE_EQ(u->hp(), 100.0);
    se::tick(u, 10.5);
    EXPECT_DOUBLE_EQ(se::heal_unit(u, 50), 50.0);
    EXPECT_DOUBLE_EQ(u->hp(), 150.0);

    // All of its health is missing, so the cap would allow the heal; the dead flag is what refuses
    // it.
    TestUnit* corpse = wounded(0);
    corpse->dead = true;
    EXPECT_DOUBLE_EQ(se::heal_unit(corpse, 100), 0.0);
    EXPECT_DOUBLE_EQ(corpse->hp(), 0.0);
    for (double nothing : {0.0, -5.0}) EXPECT_DOUBLE_EQ(se::heal_unit(u, nothing), 0.0);
    EXPECT_DOUBLE_EQ(se::heal_unit(nullptr, 10), 0.0);
}

// Works on bare dictionaries without a scene, hence no fixture. A share counts as output only
// above zero, so a key with -1 is as good as absent. Critical bonuses are no output, which leaves
// a berserk's duration open to the element factor.
TEST(SkillEffectRules, OutputAndScaledDurationsOfEntries) {
    EXPECT_FALSE(se::_skill_has_output(eng::Dict{{"buff", "berserk"}, {"berserk_duration", 10}, {"crit_bonus", 0.25}}));
    EXPECT_TRUE(se::_skill_has_output(eng::Dict{{"buff", "ally_shield"}, {"shield_magic_percent", 1.0}}));
    for (const char* key : {"phys_percent", "magic_percent", "heal_percent", "heal_max_percent", "shield_percent",
                            "shield_magic_percent", "drain_hp_percent", "drain_mana_percent"}) {
        EXPECT_TRUE(se::_skill_has_output(eng::Dict{{key, 0.01}})) << key;
        EXPECT_FALSE(se::_skill_has_output(eng::Dict{{key, -1}})) << key;
    }
    // The factor applies to the default as well: 4 × 1.5 = 6 for a given duration, 10 × 1.5 = 15
    // for a missing one.
    EXPECT_DOUBLE_EQ(se::_eff_dur(eng::Dict{{"slow_duration", 4}}, "slow_duration", 10, 1.5), 6.0);
    EXPECT_DOUBLE_EQ(se::_eff_dur(eng::Dict(), "slow_duration", 10, 1.5), 15.0);
}

}  // namespace
