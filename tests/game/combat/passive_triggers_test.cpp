// What passives do at the moments of a fight: heavier blows, basic-hit triggers, cast
// refunds and repeats, damage reductions and immunities, and the god hand.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/random.h"
#include "game/combat/burn.h"
#include "game/combat/passive_triggers.h"
#include "game/combat/skill_effects.h"
#include "support/unit_fixture.h"

namespace {

namespace ps = game::passive_skills;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// "active_heavy" would win every roll if it counted, but it has no "passive" flag. "ignite" and
// "fire_mind" share their burn keys and differ in the chance key, basic_burn_chance against
// burn_chance. Their values differ as well, so a test can tell whose were used.
constexpr const char* SKILLS = R"({
    "heavy": {"passive": true, "proc_chance": 0.2, "proc_multiplier": 2.0, "proc_stun": 1.0},
    "heavier": {"passive": true, "proc_chance": 0.3, "proc_multiplier": 3.0},
    "active_heavy": {"proc_chance": 1.0, "proc_multiplier": 9.0},
    "ignite": {"passive": true, "basic_burn_chance": 0.05, "burn_dps": 20, "burn_duration": 4, "burn_max_stacks": 2},
    "fire_mind": {"passive": true, "burn_chance": 0.3, "burn_dps": 30, "burn_duration": 5, "burn_max_stacks": 3},
    "thunder": {"passive": true, "basic_thunder_chance": 0.05, "thunder_magic_percent": 1.0, "thunder_stun": 0.5},
    "mana_eater": {"passive": true, "basic_mana_destroy_chance": 0.05, "mana_destroy_amount": 3},
    "sunder": {"passive": true, "basic_sunder_chance": 1.0, "sunder_percent": 0.1},
    "feedback": {"passive": true, "cast_mana_refund_chance": 0.1, "cast_mana_refund_percent": 0.05},
    "combo": {"passive": true, "cast_combo_chance": 0.3},
    "combo_too": {"passive": true, "cast_combo_chance": 0.9},
    "rock_skin": {"passive": true, "passive_stats": {"dmg_reduce_phys": 0.6, "dmg_reduce_magic": 0.2}},
    "null_magic": {"passive": true, "magic_immune": true},
    "twins": {"passive": true, "twin_birth": true},
    "antidote": {"passive": true, "poison_immune": true},
    "god_hand": {"passive": true}
})";

// Fixture with the table above and two ready-made units: a holder of chosen passives and a target
// that can take a great many hits.
class PassiveTriggersTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(SKILLS);
    }
    // Passives go into the repository in the order given, and that order matters for procs, where
    // the first one to hit decides. The mana fields are left alone, so a test about mana sets them
    // itself.
    TestUnit* holder(std::initializer_list<const char*> passives, UnitKind kind = UnitKind::Character) {
        TestUnit* u = spawn(kind, 0, 0, "Holder");
        for (const char* p : passives) u->repo.push_back(p);
        u->max_hp = 1000;
        u->hp_now = 1000;
        u->stats.set("magic_attack", 50);
        return u;
    }
    // The huge health pool lets one target stand through thousands of blows. Mana is 0 unless
    // asked for, while its maximum leaves room for any amount the tests use.
    TestUnit* target(double mana = 0) {
        TestUnit* t = spawn(UnitKind::Character, 0, 2, "Target");
        t->faction = "monsters";
        t->max_hp = 1e9;
        t->hp_now = 1e9;
        t->max_mana = 1e6;
        t->mana_now = mana;
        return t;
    }
    /// How many of n tries the test holds for.
    static int count(int n, const std::function<bool()>& test) {
        int hits = 0;
        for (int i = 0; i < n; ++i) hits += test();
        return hits;
    }
};

// The proc passives are rolled one after another in repository order, and the first success ends
// the rolling, so multipliers are not combined.
TEST_F(PassiveTriggersTest, TheFirstProcPassiveToHitDecidesTheBlow) {
    TestUnit* attacker = holder({"heavy", "heavier", "active_heavy"});
    TestUnit* victim = target();
    int procs = 0, doubled = 0, tripled = 0;
    for (int i = 0; i < 10000; ++i) {
        // Cleared before each roll, so a stun seen afterwards was put there by that roll.
        victim->stun = 0;
        const ps::ProcRoll roll = ps::roll_proc(attacker, victim);
        procs += roll.proc;
        doubled += roll.mult == 2.0;
        tripled += roll.mult == 3.0;
        if (roll.mult == 2.0) {
            ASSERT_DOUBLE_EQ(roll.stun, 1.0);
            ASSERT_DOUBLE_EQ(victim->stun, 1.0) << "the stun lands with the roll";
        } else {
            // Reached on a miss and also on a tripled blow, since "heavier" has no proc_stun.
            ASSERT_EQ(victim->stun, 0.0);
        }
    }
    // "heavy" hits in 0.2 of the blows. "heavier" is rolled in the remaining 0.8 and hits in 0.8 x
    // 0.3 = 0.24 of all blows, which makes 0.44 together. Over 10000 rolls the tolerance of 0.02
    // is about four standard deviations.
    EXPECT_NEAR(procs / 10000.0, 0.44, 0.02) << "1 - 0.8 x 0.7; the active skill never counts";
    EXPECT_NEAR(doubled / 10000.0, 0.2, 0.02);
    EXPECT_NEAR(tripled / 10000.0, 0.24, 0.02);
    EXPECT_FALSE(ps::roll_proc(nullptr, victim).proc);
    // Without a proc passive the multiplier is a neutral 1, so it can be applied to any blow.
    EXPECT_DOUBLE_EQ(ps::roll_proc(holder({}), victim).mult, 1.0);
}

TEST_F(PassiveTriggersTest, BasicHitTriggersFireAtTheirRatesAndOnlyOnBasicHits) {
    // One passive and the range of hits, out of 400, in which it may fire. At a chance of 0.05
    // about 20 are expected, with a standard deviation near 4.4, so 6 to 40 leaves room for luck.
    struct Case {
        const char* passive;
        double target_mana;
        std::function<bool(TestUnit*)> fired;  ///< looks at the target after one hit
        int at_least, at_most;
    };
    // "fire_mind" must not fire at all: it can burn too, but its burn_chance is not a basic-hit
    // trigger.
    const Case cases[] = {
        {"ignite", 0, [](TestUnit* t) { return game::burn::is_burning(t); }, 6, 40},
        {"fire_mind", 0, [](TestUnit* t) { return game::burn::is_burning(t); }, 0, 0},
        {"thunder", 0, [](TestUnit* t) { return t->stun > 0.0; }, 6, 40},
        {"mana_eater", 1e6, [](TestUnit* t) { return t->mana() < 1e6; }, 6, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passive);
        TestUnit* attacker = holder({c.passive});
        TestUnit* victim = target(c.target_mana);
        const int fired = count(400, [&] {
            // Each hit starts from a clean target. Without this a single burn, stun or mana loss
            // would still be visible after later hits and be counted again and again.
            victim->stun = 0;
            victim->mana_now = c.target_mana;
            game::burn::clear(victim);
            ps::on_basic_hit(attacker, victim);
            return c.fired(victim);
        });
        EXPECT_GE(fired, c.at_least);
        EXPECT_LE(fired, c.at_most);
        attacker->queue_free();
        victim->queue_free();
        // The two units are only queued for removal. Stepping the tree for a second lets them go
        // before the next case spawns its pair in the same places.
        for (int i = 0; i < 60; ++i) tree.step(1.0 / 60.0);
    }
}

TEST_F(PassiveTriggersTest, BasicHitTriggersCarryTheirPassivesValues) {
    TestUnit* attacker = holder({"ignite", "sunder"});
    TestUnit* victim = target();
    victim->hp_now = 500;
    victim->max_hp = 1000;
    // With a chance of 0.05 over 400 hits, about 20 burns are expected, far more than the cap of 2
    // stacks. No time passes in the loop, so the last burn still has its full 4 seconds.
    for (int i = 0; i < 400; ++i) ps::on_basic_hit(attacker, victim);
    EXPECT_LE(game::burn::stacks_of(victim), 2) << "never beyond its stack cap";
    EXPECT_DOUBLE_EQ(game::burn::dps_of(victim), 20.0);
    EXPECT_EQ(game::burn::time_left(victim), 4.0);

    // A second target, hit once, since the first has lost health 400 times over. The cut is taken
    // from current health: 500 x 0.1 = 50 leaves 450, while a tenth of the maximum would leave
    // 400.
    TestUnit* fresh = target();
    fresh->hp_now = 500;
    fresh->max_hp = 1000;
    ps::on_basic_hit(attacker, fresh);
    EXPECT_DOUBLE_EQ(fresh->hp(), 450.0) << "a sunder takes a tenth of what is left, with no number";
    EXPECT_TRUE(fresh->hits.empty());

    const ps::ManaDestroy md = ps::basic_mana_destroy(holder({"mana_eater"}));
    EXPECT_DOUBLE_EQ(md.chance, 0.05);
    EXPECT_DOUBLE_EQ(md.amount, 3.0);
    // The whole configuration comes from "fire_mind", with 30, 5 and 3 where "ignite" has 20, 4
    // and 2. Held alone, "ignite" gives a chance of 0.
    const ps::BurnConfig fire = ps::burn_config(holder({"fire_mind", "ignite"}));
    EXPECT_DOUBLE_EQ(fire.chance, 0.3) << "only the fire-skill gate counts";
    EXPECT_DOUBLE_EQ(fire.dps, 30.0);
    EXPECT_DOUBLE_EQ(fire.duration, 5.0);
    EXPECT_EQ(fire.max_stacks, 3);
    EXPECT_EQ(ps::burn_config(holder({"ignite"})).chance, 0.0);
    EXPECT_EQ(ps::on_basic_hit(nullptr, fresh), 0.0);
}

TEST_F(PassiveTriggersTest, CastRollsRefundManaAndRepeatAtTheirRates) {
    TestUnit* caster = holder({"feedback"});
    caster->max_mana = 200;
    const int refunds = count(500, [&] {
        // Emptied before each cast so that the whole refund fits: 0.05 x 200 = 10 mana.
        caster->mana_now = 0;
        const double gained = ps::on_skill_cast(caster);
        if (gained > 0.0) { EXPECT_DOUBLE_EQ(gained, 10.0); }
        return gained > 0.0;
    });
    // 500 casts at a chance of 0.1 give about 50 refunds, and 25 either way is more than three
    // standard deviations.
    EXPECT_GE(refunds, 25);
    EXPECT_LE(refunds, 75);
    // The return value is the mana really gained and not the refund that was rolled, so it stays 0
    // when there is no room.
    caster->mana_now = 200;
    EXPECT_EQ(count(200, [&] { return ps::on_skill_cast(caster) > 0.0; }), 0) << "a full caster gains nothing";
    EXPECT_EQ(count(200, [&] { return ps::on_skill_cast(holder({})) > 0.0; }), 0);

    TestUnit* repeater = holder({"combo"});
    const int repeats = count(2000, [&] { return ps::roll_combo(repeater); });
    EXPECT_NEAR(repeats / 2000.0, 0.3, 0.04);
    // Chances of several passives add up and are then capped: 0.3 + 0.9 = 1.2 becomes 1.
    EXPECT_DOUBLE_EQ(ps::cast_combo(holder({"combo", "combo_too"})), 1.0) << "held to 1";
    EXPECT_EQ(count(200, [&] { return ps::roll_combo(holder({})); }), 0);
}

TEST_F(PassiveTriggersTest, ReductionsAndImmunitiesShapeTheIntake) {
    // The same passive twice, to push the physical sum over its cap. The magic sum, 0.2 + 0.2 =
    // 0.4, stays below it.
    TestUnit* rock = holder({"rock_skin", "rock_skin"});
    EXPECT_DOUBLE_EQ(ps::passive_dmg_reduce_phys(rock), 0.95) << "0.6 + 0.6 stops at 0.95";
    EXPECT_DOUBLE_EQ(ps::passive_dmg_reduce_magic(rock), 0.4);
    // Physical: 100 x (1 - 0.95) = 5. The skill hit below adds its magic part, 100 x (1 - 0.4) =
    // 60, for 65 in all.
    EXPECT_NEAR(rock->take_damage(100), 5.0, 1e-9);
    EXPECT_NEAR(rock->take_skill_damage(100, 100), 65.0, 1e-9);

    TestUnit* immune = holder({"null_magic", "twins", "antidote"});
    EXPECT_TRUE(ps::is_magic_immune(immune));
    EXPECT_TRUE(ps::has_twin_birth(immune));
    EXPECT_TRUE(ps::is_poison_immune(immune));
    EXPECT_FALSE(ps::is_magic_immune(nullptr));
    EXPECT_EQ(immune->take_skill_damage(0, 500), 0.0) << "a character drops all magic";
    EXPECT_DOUBLE_EQ(immune->take_skill_damage(40, 500), 40.0) << "and keeps the physical part";
    // Same passive on a player: the full 500 gets through, because the immunity is applied in the
    // character's intake and not in the player's.
    TestUnit* player = holder({"null_magic"}, UnitKind::Player);
    EXPECT_DOUBLE_EQ(player->take_skill_damage(0, 500), 500.0) << "the player's intake never asks";
}

// The beneficiary depends on who made the kill: a player holding the passive gets the loot itself,
// a pet passes it to its owner, and a unit without the passive gives null.
TEST_F(PassiveTriggersTest, TheGodHandSendsLootToThePetsOwnerOrTheKillerItself) {
    TestUnit* player = holder({"god_hand"}, UnitKind::Player);
    TestUnit* pet = spawn_pet(player, 0);
    pet->repo = eng::Array{"god_hand"};
    TestUnit* plain = holder({});
    EXPECT_EQ(ps::god_hand_beneficiary(player), player);
    EXPECT_EQ(ps::god_hand_beneficiary(pet), player);
    EXPECT_EQ(ps::god_hand_beneficiary(plain), nullptr);
    EXPECT_TRUE(ps::has_god_hand(pet));
    // The repository still lists "god_hand", but once a loadout exists it alone counts, and this
    // one holds just "antidote".
    player->loadout = eng::Array{"", "antidote"};
    EXPECT_FALSE(ps::has_god_hand(player)) << "the player's loadout decides";
}

}  // namespace
