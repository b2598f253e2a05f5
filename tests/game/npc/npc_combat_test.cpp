// A character in a fight: what a hit costs it, its shield, thorns and stagger, its basic
// attack, stat totals, critical rolls, stuns, drains and stealth, and what its labels show.

#include <cmath>
#include <functional>

#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "game/combat/skill_effects.h"
#include "game/combat/stealth_util.h"
#include "npc_fixture.h"
#include "game/base/floating_text_pool.h"

namespace {

using game::Npc;
using testing_support::NpcTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Characters made here are driven mostly by direct calls, without frames being stepped, so a test
// sees the effect of one call alone. Tests that do step time lay the ground first and turn patrol
// off.
class NpcCombat : public NpcTest {
protected:
    /// A character with no birth roll: a clean 1,000 hit points and the stats given.
    Npc* dummy(float x = 0.0f, float z = 0.0f, eng::Dict base = {}) {
        // The scene takes over ownership at add_child, so the returned pointer is only borrowed
        // and lasts as long as the scene keeps the character. Hit points are set last, after entry
        // into the scene, so whatever entry leaves there is overwritten with the full 1,000.
        auto npc = std::make_unique<Npc>();
        npc->max_hp = 1000.0;
        npc->_base_stats = base;
        npc->bubble_hit = eng::Array();
        npc->random_items = eng::Array();
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position({x, 0, z});
        placed->set_hp(1000.0);
        return placed;
    }
    /// The floating labels now in the scene, oldest first.
    std::vector<eng::Label3D*> floating() {
        // A label counts only while it is still showing, so the list shrinks as numbers fade out.
        return game::floating_text_pool::showing(scene);
    }
};

// The expected losses fit amount x 500 / (500 + defence), worked out for each kind of damage on
// its own. Defence 20 gives 100 x 500 / 520 = 96.15 and defence 60 gives 100 x 500 / 560 = 89.29.
// The skill adds a magic part of 100 x 500 / 505 = 99.01 to its 96.15, which makes 195.16.
TEST_F(NpcCombat, AHitCostsWhatDefenceAndMagicResistanceLeave) {
    struct Case {
        const char* what;
        double defense, magic_resist, phys, magic;
        bool skill;
        double lost;
    } cases[] = {
        {"defence 20", 20, 0, 100, 0, false, 96.15},
        {"defence 60", 60, 0, 100, 0, false, 89.29},
        {"a skill, defence 20 and resistance 5", 20, 5, 100, 100, true, 195.16},
        {"a skill hit of nothing still costs 1", 0, 0, 0, 0, true, 1.0},
        {"a basic hit of nothing costs nothing", 0, 0, 0, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The child count grows with each character added, so every case gets a place of its own,
        // at least 3 apart from the one before.
        Npc* npc = dummy(float(scene->child_count()) * 3.0f, 0, {{"defense", c.defense}, {"magic_resist", c.magic_resist}});
        const double lost = c.skill ? npc->take_skill_damage(c.phys, c.magic) : npc->take_damage(c.phys);
        // The table holds two decimals, hence the tolerance of half a hundredth. The returned loss
        // and the drop in hit points are checked apart, because callers such as lifesteal rely on
        // the returned figure.
        EXPECT_NEAR(lost, c.lost, 0.005);
        EXPECT_NEAR(npc->hp(), 1000.0 - c.lost, 0.005);
    }
}

TEST_F(NpcCombat, ShieldsNeverStackAndTakeHitsBeforeTheHitPoints) {
    Npc* npc = dummy();
    npc->_apply_shield(50);
    EXPECT_DOUBLE_EQ(npc->_shield, 50);
    EXPECT_DOUBLE_EQ(npc->_shield_max, 50);
    ASSERT_TRUE(npc->_shield_visual.get());
    EXPECT_TRUE(npc->_shield_label->is_visible());
    EXPECT_EQ(npc->_shield_label->text, "(50)");
    npc->_apply_shield(30);
    EXPECT_DOUBLE_EQ(npc->_shield, 50) << "the larger shield stays";
    npc->_apply_shield(80);
    EXPECT_DOUBLE_EQ(npc->_shield, 80);
    EXPECT_EQ(npc->_shield_label->text, "(80)");

    // Swallowed whole: hit points and stagger untouched.
    npc->_clear_shield();
    // The shield of 80 has to be cleared first: the larger one stays, so applying 60 on top of it
    // would change nothing and the 30 expected below would come out as 50.
    npc->_apply_shield(60);
    EXPECT_DOUBLE_EQ(npc->take_damage(30), 0.0);
    EXPECT_DOUBLE_EQ(npc->hp(), 1000.0);
    EXPECT_DOUBLE_EQ(npc->_shield, 30);
    EXPECT_DOUBLE_EQ(npc->_hit_timer, 0.0);
    EXPECT_EQ(npc->_knockback_vel, glm::vec3(0.0f));

    // The hit that empties the shield takes the sphere and the label with it.
    npc->_clear_shield();
    // Cleared again for the same reason, as the 30 left over would win against 20. The hit of 60
    // then loses 20 to the shield, and the remaining 40 is both taken and returned.
    npc->_apply_shield(20);
    EXPECT_DOUBLE_EQ(npc->take_damage(60), 40.0);
    EXPECT_DOUBLE_EQ(npc->_shield, 0.0);
    EXPECT_FALSE(npc->_shield_visual.get());
    EXPECT_FALSE(npc->_shield_label->is_visible());
}

TEST_F(NpcCombat, ATimedShieldEndsWithItsTimer) {
    add_ground();
    Npc* npc = dummy();
    npc->patrol_enabled = false;
    npc->_apply_shield(60);
    // The shield and its timer are set separately. The two waits come to 30 and 36 frames, so the
    // first check falls at 0.5 s and the second at 1.1 s, just past the end.
    npc->set_shield_timer(1.0);
    seconds(0.5);
    EXPECT_DOUBLE_EQ(npc->_shield, 60);
    seconds(0.6);
    EXPECT_DOUBLE_EQ(npc->_shield, 0);
    EXPECT_DOUBLE_EQ(npc->_shield_timer, 0);
    EXPECT_FALSE(npc->_shield_visual.get());
}

TEST_F(NpcCombat, AHitCountsForThreatBeforeTheShieldTakesIt) {
    Npc* npc = dummy();
    TestUnit* foe = spawn(UnitKind::Character, 3, 0, "Foe");
    npc->_apply_shield(50);
    // The first hit uses 30 of the 50 shield points. The second finds 20 left and costs only 20
    // hit points, yet threat grows by the full 40, to 70.
    npc->take_damage(30, foe);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(foe), 30) << "a hit the shield swallows whole still counts";
    npc->take_damage(40, foe);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(foe), 70) << "a partly absorbed hit counts whole";
    EXPECT_EQ(npc->_last_attacker.get(), foe);
}

// The reflection is the damage taken x thorns x (1 - the attacker's thorns resistance). A hit of
// 100 against thorns 0.5 sends back 50, and a demon lord's resistance of 0.95 leaves 50 x 0.05 =
// 2.5 of it.
TEST_F(NpcCombat, ThornsStrikeBackAtTheAttackerWithItsResistance) {
    struct Case {
        const char* what;
        bool demon_lord;
        double reflected;
    } cases[] = {{"an attacker without thorns resistance", false, 50.0}, {"a demon lord", true, 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* defender = dummy(float(scene->child_count()) * 4.0f, 0, {{"thorns", 0.5}});
        defender->_race = "human";
        Npc* attacker = dummy(float(scene->child_count()) * 4.0f, 2);
        // The type id alone makes the attacker a demon lord here; its base stats hold no thorns
        // resistance.
        if (c.demon_lord) attacker->_self_type_id = "dragon_demonlord";
        attacker->_race = "monster";
        EXPECT_DOUBLE_EQ(defender->take_damage(100, attacker), 100.0);
        EXPECT_NEAR(1000.0 - attacker->hp(), c.reflected, 1e-9);
        EXPECT_NEAR(attacker->get_threat_score(defender), c.reflected, 1e-9) << "the reflection is threat on the attacker";
    }

    // A killing hit reflects nothing.
    Npc* frail = dummy(40, 0, {{"thorns", 0.5}});
    // With 10 hit points the defender cannot survive the 100, and the attacker must keep its full
    // 1,000 even though the thorns stat is the same as above.
    frail->set_hp(10);
    Npc* killer = dummy(40, 2);
    frail->take_damage(100, killer);
    EXPECT_TRUE(frail->is_dead());
    EXPECT_DOUBLE_EQ(killer->hp(), 1000.0);
}

TEST_F(NpcCombat, AHitStaggersASurvivorWithoutStoppingItsAttack) {
    Npc* npc = dummy();
    TestUnit* foe = spawn(UnitKind::Character, 0, -2, "Foe");
    // The swing is set up by hand, as if the hit arrived in the middle of an attack. Both the flag
    // and the clip must come through the stagger unchanged.
    npc->_attacking = true;
    npc->_current_anim = "attack-melee-right";
    npc->take_damage(10, foe);
    EXPECT_TRUE(npc->_attacking);
    EXPECT_EQ(npc->_current_anim, "attack-melee-right");
    EXPECT_DOUBLE_EQ(npc->_hit_timer, Npc::HIT_RECOVER_TIME);
    // The foe stands at z = -2, so away from it is +z and the whole knockback speed shows up as a
    // positive z component.
    EXPECT_NEAR(npc->_knockback_vel.z, Npc::KNOCKBACK_SPEED, 1e-5) << "pushed away from the attacker";

    Npc* doomed = dummy(5, 0);
    doomed->set_hp(5);
    doomed->take_damage(50, foe);
    EXPECT_TRUE(doomed->is_dead());
    EXPECT_DOUBLE_EQ(doomed->_hit_timer, 0.0) << "a killing hit staggers nothing";
}

// Lifesteal works on what the victim really lost, not on the attack value: 0.2 x 50 = 10. The
// attacker starts at 500 of 1,000 so that healing has room to show.
TEST_F(NpcCombat, ABasicAttackLandsWithinReachAndLifestealHealsWhatItTook) {
    Npc* attacker = dummy(0, 0, {{"lifesteal", 0.2}});
    attacker->attack_damage = 50;
    attacker->set_hp(500);
    Npc* victim = dummy(0, 2.0f);
    attacker->_target = victim;
    attacker->_do_attack();
    EXPECT_DOUBLE_EQ(victim->hp(), 950.0);
    EXPECT_DOUBLE_EQ(attacker->hp(), 510.0) << "a fifth of the 50 taken";
    EXPECT_TRUE(attacker->_attacking);
    EXPECT_DOUBLE_EQ(attacker->_cooldown, attacker->attack_cooldown);

    // A hit that takes nothing heals nothing; a target out of reach is missed.
    victim->_apply_shield(500);
    // The shield of 500 absorbs the whole blow, so the amount taken is 0 and the attacker stays at
    // 510.
    attacker->_do_attack();
    EXPECT_DOUBLE_EQ(attacker->hp(), 510.0);
    victim->_clear_shield();
    // Reach is measured between the bodies, not their centres. The distance is 3.5; less 0.7 for
    // each body, the gap is 2.1, which is 0.1 more than the 2.0 allowed.
    victim->set_global_position({0, 0, 1.5f + 0.7f * 2 + 0.5f + 0.1f});
    attacker->_do_attack();
    EXPECT_DOUBLE_EQ(victim->hp(), 950.0) << "beyond the reach gap of 1.5 + 0.5";
}

TEST_F(NpcCombat, ARangedWeaponStrikesAtMeleeReachWithItsShootingClip) {
    Npc* archer = dummy();
    archer->_equip_right_stats = eng::Dict{{"type", "bow"}};
    archer->attack_damage = 20;
    Npc* victim = dummy(0, 2.5f);
    archer->_target = victim;
    archer->_do_attack();
    EXPECT_DOUBLE_EQ(victim->hp(), 980.0);
    EXPECT_EQ(archer->_current_anim, "holding-right-shoot");
    // Damage numbers are children of the scene too, so they are subtracted first. What remains
    // must be the archer and the victim; a projectile would make it three.
    EXPECT_EQ(scene->child_count() - int(floating().size()), 2) << "no projectile, only the damage number";
}

TEST_F(NpcCombat, AHitFromThePlayerStartsTheReactionOnce) {
    TestUnit* player = spawn(UnitKind::Player, 0, 3, "Player");
    Npc* npc = dummy();
    // The character has to know who the player is before the hit, since the reaction belongs to
    // hits from that unit.
    npc->set_player(player);
    npc->take_damage(10, player);
    EXPECT_TRUE(npc->_reacting);
    EXPECT_DOUBLE_EQ(npc->_reaction_timer, npc->reaction_time);
    // The timer is wound down by hand to a value other than reaction_time, so a restart by the
    // second hit would be visible.
    npc->_reaction_timer = 0.2;
    npc->take_damage(10, player);
    EXPECT_DOUBLE_EQ(npc->_reaction_timer, 0.2) << "further hits do not restart it";
}

// Set percentages and passive multipliers add up rather than multiply: the 10% set bonus is taken
// once on the base 20, giving 20 x (2 + 0.1) = 42 and not 20 x 2 x 1.1 = 44.
TEST_F(NpcCombat, StatTotalsSumTheSourcesAndTheSetPercentagesJoinThePassiveFactor) {
    use_skills(R"({"stone_skin": {"passive": true, "passive_mult": {"defense": 2.0}}})");
    Npc* npc = dummy(0, 0, {{"defense", 20}, {"thorns", 0.5}});
    EXPECT_DOUBLE_EQ(npc->_total_defense(), 20.0);
    npc->_set_bonus_stats_cache = eng::Dict{{"defense_pct", 0.1}};
    EXPECT_NEAR(npc->_total_defense(), 22.0, 1e-9);
    npc->_skill_repo.push_back("stone_skin");
    // A total was already computed before the skill was added, so the passive caches are emptied
    // to have the next one worked out with it.
    game::passive_skills::clear_caches();
    EXPECT_NEAR(npc->_total_defense(), 42.0, 1e-9) << "20 x 2 x (1 + 0.1 / 2)";
    EXPECT_DOUBLE_EQ(npc->_total_stat("thorns"), 0.5);

    npc->max_hp = 80;
    npc->_set_bonus_stats_cache = eng::Dict();
    EXPECT_DOUBLE_EQ(npc->_total_max_hp(), 80.0);
    // Here max_hp and the hp stat are summed before the percentage applies: (80 + 20) x 1.1 = 110.
    npc->_base_stats.set("hp", 20.0);
    npc->_set_bonus_stats_cache = eng::Dict{{"hp_pct", 0.1}};
    EXPECT_NEAR(npc->_total_max_hp(), 110.0, 1e-9);

    // A demon lord shrugs off thorns; a clone answers from its copied stats alone.
    npc->_self_type_id = "orc_demonlord";
    EXPECT_DOUBLE_EQ(npc->_total_stat("thorns_resist"), 0.95);
    Npc* clone = dummy(3, 0);
    clone->_is_clone = true;
    clone->_clone_stat = eng::Dict{{"crit", 0.3}, {"attack", 12}};
    // The modifier would change the crit of an ordinary character. A clone reads its copied table
    // only, so crit stays 0.3, a stat not in the table is 0, and its maximum is 1 in spite of the
    // max_hp of 1,000 that dummy() gave it.
    game::skill_effects::apply_stat_mod(clone, eng::Dict{{"crit", 2.0}}, eng::Dict{}, 10.0);
    EXPECT_DOUBLE_EQ(clone->_total_stat("crit"), 0.3) << "no buff reaches a clone's stats";
    EXPECT_DOUBLE_EQ(clone->_total_stat("defense"), 0.0);
    EXPECT_DOUBLE_EQ(clone->_total_max_hp(), 1.0) << "a clone without max_hp";
    EXPECT_DOUBLE_EQ(clone->_final_attack(), 12.0);
}

// Three worn pieces reach both tiers, and the tiers add up: hp_regen is 4.0 + 1.0 = 5.0, while
// speed comes from the two-piece tier alone and must appear as 0.7, not twice that.
TEST_F(NpcCombat, ASetsBonusesUpToItsActiveTierCountOnce) {
    use_own_data_root();
    write_data("data/equipment.json", R"({"s_hat": {"slot": "hat", "set": "trio"}, "s_boots": {"slot": "boots", "set": "trio"},
                                          "s_armor": {"slot": "armor", "set": "trio"}})");
    write_data("data/equipment_sets.json", R"({"trio": {"pieces": ["s_hat", "s_boots", "s_armor"],
        "bonus_2": {"base": {"hp_regen": 4.0, "speed": 0.7}}, "bonus_3": {"base": {"hp_regen": 1.0}}}})");
    // The loader's copies and both tables built from them are dropped before anything is looked
    // up, so the files just written are the ones read.
    game::DataLoader::clear_cache_for_tests();
    game::item_db::reset();
    game::set_db::reset();
    Npc* npc = dummy();
    npc->_equip_hat_stats = eng::Dict{{"type", "s_hat"}};
    npc->_equip_boots_stats = eng::Dict{{"type", "s_boots"}};
    npc->_equip_armor_stats = eng::Dict{{"type", "s_armor"}};
    // Speed is compared as a difference, so any other source that feeds the total does not matter.
    // The baseline must be read before the refresh fills the set cache.
    const double without = npc->_total_stat("speed");
    npc->_refresh_set_bonus();
    EXPECT_DOUBLE_EQ(eng::num(npc->_set_bonus_stats_cache, "hp_regen"), 5.0);
    EXPECT_DOUBLE_EQ(npc->_total_stat("speed") - without, 0.7);
}

TEST_F(NpcCombat, RegenerationNeverDrains) {
    add_ground();
    Npc* npc = dummy();
    npc->patrol_enabled = false;
    npc->mana_regen = 4;
    npc->max_mana = 100;
    npc->set_mana(0);
    seconds(1.0);
    EXPECT_NEAR(npc->mana(), 4.0, 0.1);
    // A flat -10 against a regeneration of 4 would give -6 per second. The total is held at 0, so
    // mana stands still instead of falling.
    game::skill_effects::apply_stat_mod(npc, eng::Dict{}, eng::Dict{{"mana_regen", -10.0}}, 10.0);
    EXPECT_DOUBLE_EQ(npc->_total_mana_regen(), 0.0);
    const double held = npc->mana();
    seconds(1.0);
    EXPECT_DOUBLE_EQ(npc->mana(), held);
}

TEST_F(NpcCombat, CriticalRollsFollowTheCritStats) {
    Npc* never = dummy(0, 0, {{"crit", 0.0}});
    Npc* always = dummy(3, 0, {{"crit", 1.0}, {"crit_damage", 0.25}});
    Npc* target = dummy(6, 0);
    // Chances of 0 and 1 leave nothing to luck, so repeating the roll can only expose a wrong
    // comparison at either end. A critical hit multiplies by 1 + 0.5 + the crit_damage stat, here
    // 10 x 1.75 = 17.5.
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(never->roll_crit_damage(10, target).crit);
        const game::CritRoll roll = always->roll_crit_damage(10, target);
        EXPECT_TRUE(roll.crit);
        EXPECT_DOUBLE_EQ(roll.dmg, 10 * (1.0 + 0.5 + 0.25));
    }
    // Thorns resistance is kept between 0 and 0.95: 1.5 is cut to 0.95, 0.3 passes unchanged and
    // -0.2 becomes 0. Some reflection therefore always gets through.
    struct Case {
        double stat, resist;
    } cases[] = {{1.5, 0.95}, {0.3, 0.3}, {-0.2, 0.0}};
    for (const Case& c : cases) {
        target->_base_stats.set("thorns_resist", c.stat);
        EXPECT_DOUBLE_EQ(target->get_thorns_resist(), c.resist) << c.stat;
    }
}

TEST_F(NpcCombat, StunsKeepTheLongerTimeAndTheDeadTakeNone) {
    Npc* npc = dummy();
    npc->apply_stun(3.0);
    npc->apply_stun(1.0);
    EXPECT_DOUBLE_EQ(npc->stun_timer(), 3.0);
    // Unlike apply_stun, the setter writes the value as given, so it can shorten the stun from 3.0
    // to 1.5. The label is then refreshed by hand because no frame runs.
    npc->set_stun_timer(1.5);
    npc->_update_stun_label();
    EXPECT_TRUE(npc->_stun_label->is_visible());
    EXPECT_EQ(npc->_stun_label->text, "眩晕 1.5s");
    npc->_die();
    EXPECT_FALSE(npc->_stun_label->is_visible()) << "gone at death";
    // Death has already cleared the old stun, so a timer of 0 shows that the new one was refused.
    npc->apply_stun(2.0);
    EXPECT_DOUBLE_EQ(npc->stun_timer(), 0.0);
}

TEST_F(NpcCombat, DrainsIgnoreShieldsAndKillAtZero) {
    Npc* npc = dummy();
    npc->_apply_shield(500);
    npc->set_hp(30);
    npc->_poison_drain(10);
    EXPECT_DOUBLE_EQ(npc->hp(), 20);
    // The label was not refreshed by the test, so the drain itself must update it.
    EXPECT_EQ(npc->_hp_label->text, "20");
    EXPECT_DOUBLE_EQ(npc->_shield, 500) << "a drain goes past the shield";
    // The drain of 25 is more than the 20 left. Hit points stop at 0 and do not go negative.
    npc->_burn_drain(25);
    EXPECT_TRUE(npc->is_dead());
    npc->_poison_drain(5);
    EXPECT_DOUBLE_EQ(npc->hp(), 0) << "a corpse drains no further";
}

TEST_F(NpcCombat, StealthHidesTheWholeBodyUntilItRunsOutOrIsBroken) {
    Npc* npc = dummy();
    npc->_apply_stealth(5);
    EXPECT_FALSE(npc->is_visible_in_tree());
    // The label is hidden through its parent, which is why visibility is asked of the whole tree
    // and not of the label's own flag.
    EXPECT_FALSE(npc->_hp_label->is_visible_in_tree());
    EXPECT_TRUE(game::stealth_util::is_stealthed(npc));
    npc->_tick_stealth(2);
    EXPECT_DOUBLE_EQ(npc->_stealth_timer, 3);
    // A new stealth replaces the time left only when it is longer: 1 against 3 changes nothing,
    // while 4 against 3 gives 4.
    npc->_apply_stealth(1);
    EXPECT_DOUBLE_EQ(npc->_stealth_timer, 3) << "a shorter stealth keeps the longer time";
    npc->_apply_stealth(4);
    EXPECT_DOUBLE_EQ(npc->_stealth_timer, 4);
    npc->_tick_stealth(10);
    EXPECT_FALSE(npc->is_stealthed());
    EXPECT_TRUE(npc->is_visible_in_tree());

    // Each of these acts ends stealth at once, even when no damage gets through or no target is
    // there. Death stays last because all cases share one character, and the others need it alive.
    struct Case {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"a basic attack without a target", [&] { npc->_do_attack(); }},
        {"a hit of 10", [&] { npc->take_damage(10); }},
        {"a skill hit of 5 and 5", [&] { npc->take_skill_damage(5, 5); }},
        {"a hit the shield swallows", [&] {
             npc->_apply_shield(100);
             npc->take_damage(10);
         }},
        {"death", [&] { npc->_die(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        npc->_apply_stealth(5);
        c.act();
        EXPECT_FALSE(npc->is_stealthed());
        EXPECT_TRUE(npc->is_visible_in_tree());
    }
}

TEST_F(NpcCombat, LabelsShowWholeHitPointsAndNumbersFloatAwayInTheirColours) {
    Npc* npc = dummy();
    // Shown hit points are rounded to the nearest whole number, but anything above zero shows at
    // least 1. So 0.4 reads 1 rather than 0, and only a true 0 reads as empty.
    struct Case {
        double hp;
        const char* shown;
    } cases[] = {{0.4, "1"}, {0.0, "0"}, {12.5, "13"}, {999.4, "999"}};
    for (const Case& c : cases) {
        npc->set_hp(c.hp);
        npc->_update_hp_label();
        EXPECT_EQ(npc->_hp_label->text, c.shown) << c.hp;
    }
    npc->set_hp(0.0);
    npc->_update_hp_label();
    EXPECT_EQ(npc->_hp_label->modulate, glm::vec4(Npc::HP_COLOR_EMPTY, 1.0f));
    npc->set_hp(npc->_total_max_hp());
    npc->_update_hp_label();
    EXPECT_EQ(npc->_hp_label->modulate, glm::vec4(Npc::HP_COLOR_FULL, 1.0f));

    // Damage, poison, burn and absorbed mana drop their fraction, so 123.9 reads 123, while a heal
    // of 2.5 reads +3. The spawning order fixes the indices used below, as the labels are listed
    // oldest first.
    npc->_spawn_damage_text(123.9, true);
    npc->_spawn_heal_text(2.5);
    npc->_spawn_poison_text(7.8);
    npc->_spawn_burn_text(3.2);
    npc->_spawn_mana_absorb_text(4.9);
    std::vector<eng::Label3D*> shown = floating();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0]->text, "暴击 123");
    EXPECT_EQ(shown[0]->font_size, 100);
    EXPECT_EQ(shown[1]->text, "+3");
    EXPECT_EQ(shown[2]->text, "毒7");
    EXPECT_EQ(shown[3]->text, "灼3");
    EXPECT_EQ(shown[4]->text, "盾4");
    EXPECT_EQ(shown[4]->modulate, glm::vec4(0.35f, 0.6f, 1.0f, 1.0f));
    const float start = shown[0]->global_position().y;
    EXPECT_NEAR(start, 1.5f, 1e-5);
    // The label may start off to one side, so only the limit of 0.3 is checked, not an exact x.
    EXPECT_LE(std::abs(shown[0]->global_position().x), 0.3f);
    // 24 frames are 0.4 s, half of the label's life: it has risen half of 1.2 and its alpha is
    // down to half. The 30 frames after that bring it to 0.9 s, past the end.
    step(24);
    EXPECT_NEAR(shown[0]->global_position().y - start, 0.6f, 0.05f) << "rising 1.2 over 0.8 s";
    EXPECT_NEAR(shown[0]->modulate.a, 0.5f, 0.05f);
    step(30);
    EXPECT_TRUE(floating().empty()) << "gone after 0.8 s";
}

}  // namespace
