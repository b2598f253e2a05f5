// The skill dispatcher: which entries it carries out itself and which it hands back to the
// caster's effect object, the kinds it writes directly (berserk, invincible, stances,
// refresh), the element factor on scaled durations only, and entries with bad values.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/format.h"
#include "engine/render/mesh_instance.h"
#include "game/combat/buff_skills.h"
#include "game/combat/control_effects.h"
#include "game/combat/drain_channel.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/slows.h"
#include "game/combat/spreading_discs.h"
#include "support/unit_fixture.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Casts skills by id through se::apply on a small scene of test units and reads back what each
// cast left: timers, stats, mana, threat and scene nodes. The table holds plain entries, entries
// at the edge of the dispatcher's job, entries with the light element and entries with bad values;
// the fixture loads it before each test. State on a unit is moved on with se::tick, while nodes
// such as drain channels, pulses and shells run with tree.step, so a test that checks both has to
// advance both. The result of se::apply tells whether the dispatcher carried the skill out itself.
constexpr const char* SKILLS = R"({
    "k_berserk": {"buff": "berserk", "berserk_duration": 10, "crit_bonus": 0.2, "crit_damage_bonus": 0.5},
    "k_short_berserk": {"buff": "berserk", "berserk_duration": 3},
    "k_invincible": {"buff": "invincible", "invincible_duration": 4},
    "k_blink": {"buff": "blink", "blink_distance": 5},
    "k_taunt": {"buff": "taunt"},
    "k_weaken": {"buff": "weaken"},
    "k_ally_shield": {"buff": "ally_shield", "shield_magic_percent": 1.0, "shield_duration": 8},
    "k_mana_shield": {"buff": "mana_shield"},
    "k_stat_mod": {"buff": "stat_mod", "self_mod": {"attack": 1.5, "defense": 2.0}, "self_add": {"lifesteal": 0.1}, "mod_duration": 6},
    "k_unload": {"buff": "unload", "unload_phys_reduce": 0.5},
    "k_forbid_heal": {"buff": "forbid_heal"},
    "k_forbid_heal_area": {"buff": "forbid_heal_area", "target_mode": "self_enemies"},
    "k_cleanse": {"buff": "cleanse", "target_mode": "self_ally_lowest"},
    "k_mana_gift": {"buff": "mana_gift", "target_mode": "self_ally_lowest"},
    "k_transfusion": {"buff": "transfusion", "target_mode": "self_ally_lowest"},
    "k_self_destruct": {"buff": "self_destruct", "target_mode": "self_units"},
    "k_mana_burn": {"buff": "mana_burn"},
    "k_execute": {"buff": "execute"},
    "k_silence": {"buff": "silence", "target_mode": "cone_enemies"},
    "k_life_drain": {"buff": "life_drain", "drain_hp_percent": 0.01},
    "k_mana_drain": {"buff": "mana_drain", "drain_mana_percent": 0.01},
    "k_lost": {"buff": "lost", "target_mode": "cone_enemies"},
    "k_slow": {"buff": "slow", "target_mode": "cone_enemies"},
    "k_refresh": {"buff": "refresh"},

    "bare_stance": {"buff": "stat_mod", "mod_duration": 6},
    "shield_skill": {"buff": "shield", "shield_percent": 1.0},
    "healing_shield": {"buff": "shield", "heal_percent": 0.5},
    "odd_kind": {"buff": "teleport_home"},
    "odd_healing_kind": {"buff": "teleport_home", "heal_max_percent": 0.5},
    "ice_cone": {"magic_percent": 1.2},

    "light_berserk": {"buff": "berserk", "elements": ["light"], "berserk_duration": 10},
    "light_shield": {"buff": "ally_shield", "elements": ["light"], "shield_magic_percent": 0.5, "shield_duration": 8},
    "light_drain": {"buff": "life_drain", "elements": ["light"], "drain_duration": 3},
    "light_silence": {"buff": "silence", "element": "light", "target_mode": "cone_enemies"},

    "bad_berserk": {"buff": "berserk", "berserk_duration": -5, "crit_bonus": "lots"},
    "bad_weaken": {"buff": "weaken", "weaken_duration": -1, "weaken_mult": -3, "cast_range": "far"},
    "bad_slow": {"buff": "slow", "target_mode": "cone_enemies", "slow_move_percent": 7, "slow_attack_percent": -2, "slow_duration": "long"},
    "flat_cone": {"buff": "silence", "target_mode": "cone_enemies", "cone_angle": 0},
    "wide_cone": {"buff": "lost", "target_mode": "cone_enemies", "cone_angle": 720},
    "greedy_gift": {"buff": "mana_gift", "mana_cost_percent": 3, "mana_gift_percent": 40},
    "endless_drain": {"buff": "mana_drain", "drain_tick": 0, "drain_mana_percent": 9, "drain_duration": 0.5},
    "odd_types": {"buff": "taunt", "taunt_radius": [1, 2], "taunt_max_hp_percent": {"a": 1}}
})";

class SkillDispatcherTest : public CombatTest {
protected:
    // The base fixture comes first and the table second, so the ids used below resolve in every
    // test of this class.
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(SKILLS);
    }
    // Stands at the origin with round pools, so expected values can be worked out by hand: 200
    // mana to give away, 1000 health to lose. Its reach of 2.0 covers the monsters that later
    // tests place 1.5 away.
    TestUnit* player() {
        TestUnit* p = spawn(UnitKind::Player, 0, 0, "Player");
        p->max_hp = 1000;
        p->hp_now = 1000;
        p->max_mana = 200;
        p->mana_now = 200;
        p->stats.set("magic_attack", 100);
        p->reach = 2.0;
        return p;
    }
    // Positive z lies ahead of a freshly spawned player and negative z behind it, which is what
    // the cone tests rely on. The 100 mana gives a mana drain something to take.
    TestUnit* monster(float x, float z) {
        TestUnit* m = spawn(UnitKind::Character, x, z, "Monster");
        m->max_hp = 1000;
        m->hp_now = 1000;
        m->max_mana = 100;
        m->mana_now = 100;
        m->faction = "monsters";
        return m;
    }
};

// A cast that finds no target is still a cast: the result must be true, and it must not be
// confused with having hit someone. Each id gets its own pair of units, so no timer or threat is
// carried over from the kind before.
TEST_F(SkillDispatcherTest, EveryKindCountsAsCastWhenNobodyIsInReach) {
    const char* kinds[] = {"k_berserk",     "k_invincible",  "k_blink",    "k_taunt",       "k_weaken",
                           "k_ally_shield", "k_mana_shield", "k_stat_mod", "k_unload",      "k_forbid_heal",
                           "k_forbid_heal_area", "k_cleanse", "k_mana_gift", "k_transfusion", "k_self_destruct",
                           "k_mana_burn",   "k_execute",     "k_silence",  "k_life_drain",  "k_mana_drain",
                           "k_lost",        "k_slow",        "k_refresh"};
    for (const char* id : kinds) {
        SCOPED_TRACE(id);
        TestUnit* caster = player();
        // It stands straight ahead, so only the distance of 40 can keep it out of the cones and
        // the aimed kinds.
        TestUnit* far_away = monster(0, 40);
        EXPECT_TRUE(se::apply(caster, id));
        EXPECT_EQ(far_away->hp(), 1000.0) << "nobody out of reach is touched";
        EXPECT_FALSE(se::has_debuff(far_away));
        EXPECT_EQ(far_away->get_threat_score(caster), 0.0);
        caster->queue_free();
        far_away->queue_free();
        // 70 steps are about 1.17 s. They let the two units leave the tree and give nodes started
        // by the cast time to run before the next id is tried in the same scene.
        for (int i = 0; i < 70; ++i) tree.step(1.0 / 60.0);
    }
}

// A false result hands the skill on, so these rows mark the border of the dispatcher's job. Each
// row expects a heal exactly when it expects true.
TEST_F(SkillDispatcherTest, OnlyKindsOfItsTableAndHealsAreCarriedOutHere) {
    struct Case {
        const char* id;
        bool carried_out;
        const char* why;
    };
    // The two shield rows share their kind and differ in one key: shield_percent leaves the entry
    // to the caster, heal_percent gets it carried out here. The two teleport_home rows show the
    // same for a kind nobody knows.
    const Case cases[] = {
        {"ice_cone", false, "an attack skill is the effect object's"},
        {"bare_stance", false, "a stance with neither map goes on to the effect object"},
        {"shield_skill", false, "the caster carries out its own shield"},
        {"healing_shield", true, "an entry the dispatcher does not know still heals"},
        {"odd_kind", false, "an unknown kind behaves as an attack"},
        {"odd_healing_kind", true, "an unknown kind that heals heals"},
        {"no_such_skill", false, "an id without entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TestUnit* caster = player();
        // A heal is capped at the missing health, so the caster has to be wounded for one to show.
        // 500 of 1000 also gives the comparison below its starting point.
        caster->hp_now = 500;
        EXPECT_EQ(se::apply(caster, c.id), c.carried_out);
        EXPECT_EQ(caster->hp() > 500.0, c.carried_out) << "only a carried-out heal heals";
        // The row that matters here is bare_stance: it has a mod_duration of 6 but no map, and
        // must not leave an empty modifier running for those 6 seconds.
        EXPECT_EQ(se::stat_mod_left(caster), 0.0);
        caster->queue_free();
        end_frame();
    }
    EXPECT_FALSE(se::apply(nullptr, "k_berserk")) << "no caster";
}

// Contrasts two ways of writing a timer: a cast sets its own duration outright, while
// grant_invincible keeps whichever is longer.
TEST_F(SkillDispatcherTest, BerserkAndInvincibleReplaceWhatWasLeftAndEndOnTime) {
    TestUnit* caster = player();
    EXPECT_TRUE(se::apply(caster, "k_berserk"));
    EXPECT_DOUBLE_EQ(se::crit_chance_bonus(caster), 0.2);
    EXPECT_DOUBLE_EQ(se::crit_damage_bonus(caster), 0.5);
    // 10 s less 2 leave 8 s. Keeping the longer time would leave those 8 in place, so the 3 s read
    // after the short cast can only come from overwriting.
    se::tick(caster, 2);
    se::apply(caster, "k_short_berserk");
    EXPECT_DOUBLE_EQ(se::get_timer(caster, se::BERSERK_KEY), 3.0) << "a shorter berserk still replaces the longer rest";
    se::apply(caster, "k_berserk");
    EXPECT_DOUBLE_EQ(se::get_timer(caster, se::BERSERK_KEY), 10.0);
    // 10.5 s pass the end of the 10 s timer. Both bonuses must go with it, or the caster would
    // keep its critical bonus for good.
    se::tick(caster, 10.5);
    EXPECT_EQ(se::crit_chance_bonus(caster), 0.0);
    EXPECT_EQ(se::crit_damage_bonus(caster), 0.0);

    EXPECT_TRUE(se::apply(caster, "k_invincible"));
    EXPECT_NE(caster->find_child(se::INV_VISUAL_NAME), nullptr);
    EXPECT_EQ(caster->take_damage(80), 0.0);
    // 1 s against the 4 s still running changes nothing, so a short grant cannot cut a longer
    // invincibility.
    se::grant_invincible(caster, 1.0);
    EXPECT_DOUBLE_EQ(se::get_timer(caster, se::INVINCIBLE_KEY), 4.0) << "a grant keeps the longer";
    // Leaves 1 s of the 4, so the second cast meets a state that is still running and a shell that
    // still stands. The count below needs both.
    se::tick(caster, 3.0);
    se::apply(caster, "k_invincible");
    EXPECT_DOUBLE_EQ(se::get_timer(caster, se::INVINCIBLE_KEY), 4.0) << "a cast writes its own duration";
    int shells = 0;
    // Each comparison adds 0 or 1, so the sum is the number of direct children that carry the
    // shell's name.
    for (eng::Node* c : caster->children()) shells += c->name() == se::INV_VISUAL_NAME;
    EXPECT_EQ(shells, 1) << "a running shell is not built twice";
    // 4.5 s end the 4 s timer, and the half second of frames after it gives the shell's node time
    // to leave the tree. Only then is damage expected to land again.
    se::tick(caster, 4.5);
    for (int i = 0; i < 30; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(caster->find_child(se::INV_VISUAL_NAME), nullptr);
    EXPECT_GT(caster->take_damage(80), 0.0);
}

// Worked through: attack 40 × 1.5 = 60, defense 30 × 2.0 = 60, lifesteal 0 + 0.1. Had the
// weakening of 0.5 stayed beside the stance, attack and defense would both read 30.
TEST_F(SkillDispatcherTest, AStanceReplacesTheModifierAndGoesAfterItsTime) {
    TestUnit* caster = player();
    caster->stats.set("attack", 40);
    caster->stats.set("defense", 30);
    // Its 20 s outlast the 6 s of the stance, so the stance wins by replacing and not by lasting
    // longer.
    se::apply_stat_mod(caster, {}, {}, 20, 0.5);  // a weakening the stance ends
    EXPECT_TRUE(se::apply(caster, "k_stat_mod"));
    EXPECT_DOUBLE_EQ(caster->_total_stat("attack"), 60.0);
    EXPECT_DOUBLE_EQ(caster->_total_stat("defense"), 60.0);
    EXPECT_DOUBLE_EQ(caster->_total_stat("lifesteal"), 0.1);
    // After 6.5 s attack is back at 40 and not at 20: the replaced weakening does not return,
    // although its own 20 s would still be running.
    se::tick(caster, 6.5);
    EXPECT_DOUBLE_EQ(caster->_total_stat("attack"), 40.0);
    EXPECT_DOUBLE_EQ(caster->_total_stat("lifesteal"), 0.0);
}

// The skill's own cooldown has to survive the clearing. Otherwise a refresh would also free itself
// and could be cast again at once.
TEST_F(SkillDispatcherTest, RefreshClearsEveryOtherCooldownAndKeepsItsOwn) {
    TestUnit* caster = player();
    caster->cooldowns = {{"fireball", 5.0}, {"blink", 3.0}, {"k_refresh", 60.0}};
    EXPECT_TRUE(se::apply(caster, "k_refresh"));
    ASSERT_EQ(caster->cooldowns.size(), 1u);
    EXPECT_DOUBLE_EQ(caster->cooldowns["k_refresh"], 60.0);

    // The cast yields null when the child is missing or is no 3D node, so the assertion has to
    // stand before the first read of its scale.
    eng::Node3D* pulse = dynamic_cast<eng::Node3D*>(scene->find_child("Pulse", false));
    ASSERT_NE(pulse, nullptr);
    for (int i = 0; i < 34; ++i) tree.step(1.0 / 60.0);  // 0.566 s: the spread is over
    EXPECT_NEAR(pulse->scale().x, 3.5, 1e-4) << "a refresh pulse of radius 3.0 ends at 3.5";
    EXPECT_NEAR(pulse->scale().y, 1.0, 1e-6) << "a pulse spreads sideways only";
    // 38 steps in all, about 0.63 s. The pulse is then hidden and parked, not freed, which is why
    // its pointer may still be read here.
    for (int i = 0; i < 4; ++i) tree.step(1.0 / 60.0);
    EXPECT_FALSE(pulse->is_visible()) << "its fade is over too";
    EXPECT_TRUE(game::spreading_discs::parked(tree, pulse));
}

// An amplification of 0.5 makes a factor of 1.5. It applies to a duration only if the entry has no
// damage, heal, shield or drain output that the element would raise.
TEST_F(SkillDispatcherTest, LightAmplificationLengthensOnlyScaledDurationsOfSkillsWithoutOutput) {
    TestUnit* caster = player();
    caster->stats.set("elem_amp_light", 0.5);
    // Straight ahead and 1.5 away, where the silence cone catches it and the drain finds a target.
    TestUnit* front = monster(0, 1.5);

    se::apply(caster, "light_berserk");
    EXPECT_DOUBLE_EQ(se::get_timer(caster, se::BERSERK_KEY), 15.0);
    // This entry names its element with the single key "element", the others here with the list
    // "elements"; both forms must lead to the factor.
    se::apply(caster, "light_silence");
    EXPECT_DOUBLE_EQ(se::get_timer(front, se::SILENCE_KEY), 7.5) << "the default silence of 5 s, lengthened";

    se::apply(caster, "light_shield");
    EXPECT_DOUBLE_EQ(caster->shield_timer, 8.0) << "a shield with magic output keeps its duration";
    // The entry names no drain share, so by its keys it has no output and would qualify for the
    // factor. Its 3 s must still not become 4.5.
    se::apply(caster, "light_drain");
    auto* channel = scene->find_child_of<se::DrainChannel>(false);
    ASSERT_NE(channel, nullptr);
    EXPECT_DOUBLE_EQ(channel->duration, 3.0) << "a drain's duration is never scaled";
}

// One scene runs through all the entries, so later steps build on earlier ones. The casts checked
// for it return true: a bad value weakens the effect, it does not turn the cast down.
TEST_F(SkillDispatcherTest, EntriesWithBadValuesTakeTheClampsAndNothingRunsAway) {
    TestUnit* caster = player();
    TestUnit* front = monster(0, 1.5);
    front->stats.set("attack", 80);

    EXPECT_TRUE(se::apply(caster, "bad_berserk"));
    EXPECT_EQ(se::get_timer(caster, se::BERSERK_KEY), 0.0) << "a negative duration reads as none";
    EXPECT_EQ(se::crit_chance_bonus(caster), 0.0);

    // Without a lower bound the factor of -3 would turn the 80 attack into -240.
    EXPECT_TRUE(se::apply(caster, "bad_weaken"));
    EXPECT_GE(front->_total_stat("attack"), 0.0) << "a negative factor never turns stats over";

    // Three values, three rules: a move share of 7 is cut to 0.95 and leaves 0.05 of the speed, an
    // attack share of -2 counts as 0, and a text in place of a number gives way to the default of
    // 10 s.
    EXPECT_TRUE(se::apply(caster, "bad_slow"));
    EXPECT_NEAR(se::move_speed_mult(front), 0.05, 1e-12) << "a share above 0.95 takes at most 95 %";
    EXPECT_DOUBLE_EQ(se::attack_speed_mult(front), 1.0) << "a negative share takes nothing";
    EXPECT_DOUBLE_EQ(se::slow_left(front), 10.0) << "a duration of the wrong type takes the default";

    se::apply(caster, "flat_cone");
    EXPECT_TRUE(se::is_silenced(front)) << "a cone of 0 degrees still covers the line ahead";
    // Directly behind the caster is the last direction a widening cone reaches, so a hit here
    // means the whole circle is covered.
    TestUnit* behind = monster(0, -1.5);
    se::apply(caster, "wide_cone");
    EXPECT_TRUE(se::is_confused(behind)) << "a cone of 720 degrees is a full circle";

    TestUnit* ally = spawn(UnitKind::Pet, 1, 0, "Ally");
    ally->max_mana = 1000;
    ally->mana_now = 0;
    // The link is set in both directions, pet slot and owner, so the ally counts as the caster's
    // own.
    caster->pets[0] = ally;
    ally->owner = caster;
    // A cost share of 3 would ask for 600 of the 200 mana; cut to 1 it takes all 200 and never
    // goes below zero. Five times 200 is 1000, which is also just what the empty ally lacks.
    EXPECT_TRUE(se::apply(caster, "greedy_gift"));
    EXPECT_EQ(caster->mana(), 0.0) << "at most all of the caster's mana";
    EXPECT_DOUBLE_EQ(ally->mana(), 1000.0) << "five times the gift arrives, capped at the missing mana";

    front->mana_now = 100;
    // A tick of 0 must neither stall the channel nor repeat without end. The 40 steps below are
    // about 0.67 s and outlast its duration of 0.5 s.
    EXPECT_TRUE(se::apply(caster, "endless_drain"));
    for (int i = 0; i < 40; ++i) tree.step(1.0 / 60.0);
    EXPECT_EQ(scene->find_child_of<se::DrainChannel>(false), nullptr) << "a tick of 0 still ends";
    EXPECT_EQ(front->mana(), 0.0) << "a share above 1 takes everything, once";
    EXPECT_TRUE(std::isfinite(front->hp()));

    // Earlier casts may already have put threat on the monster, so only the growth from this taunt
    // is compared.
    const double threat_before = front->get_threat_score(caster);
    EXPECT_TRUE(se::apply(caster, "odd_types"));
    EXPECT_DOUBLE_EQ(front->get_threat_score(caster) - threat_before, 1000.0) << "wrong types take the defaults";
}

}  // namespace
