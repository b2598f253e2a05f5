// Whom a character fights: the threat table, the rules of valid targets and engagement,
// the choice of target, investigation of distant hits and the reaction delay.

#include <cmath>
#include <functional>

#include "npc_fixture.h"

namespace {

using game::Npc;
using testing_support::NpcTest;
using testing_support::TestPlayer;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Most tests call the character's own methods directly and read the result at once, so the
// distances and scores chosen here decide each outcome. Frames are stepped on purpose where a
// delay or a removal has to pass.
class NpcThreat : public NpcTest {
protected:
    /// A character with no birth roll, of race "orc".
    Npc* orc(float x = 0.0f, float z = 0.0f, bool aggressive = true) {
        // The body is built by hand instead of through apply_type_config, so its fields keep their
        // defaults. They are set before add_child so that whatever runs on entering the scene
        // already sees them.
        auto npc = std::make_unique<Npc>();
        npc->is_aggressive = aggressive;
        npc->patrol_enabled = false;
        npc->bubble_idle = eng::Array();
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position({x, 0, z});
        return placed;
    }
    /// Another character, human unless told otherwise.
    TestUnit* unit(float x, float z, std::string race = "human") {
        TestUnit* u = spawn(UnitKind::Character, x, z, "Unit");
        // Race decides who is foreign to an orc: "human" is fair game, "orc" is kin.
        u->unit_race = std::move(race);
        return u;
    }
    // Keeps the order of get_threat_list, so a test can check the sorting together with the
    // values.
    std::vector<double> scores(const Npc& npc) {
        std::vector<double> out;
        for (const eng::Var& row : npc.get_threat_list()) out.push_back(eng::num(row.as_dict(), "score"));
        return out;
    }
};

TEST_F(NpcThreat, HitsAddUpAndTheStrongestNearUnitIsChosen) {
    Npc* npc = orc();
    TestUnit* a = unit(5, 0);
    TestUnit* b = unit(0, 3);
    unit(2, 0);  // near, but it never hurt the orc
    // Three hits by one unit share a row: 10 + 10 + 10 = 30, and the table still holds one entry.
    for (int i = 0; i < 3; ++i) npc->add_threat(b, 10);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(b), 30);
    EXPECT_EQ(npc->_threat.size(), 1u);
    // This unit is farther away, 5 against 3, but has 50 against 30. Score beats distance as long
    // as both are inside the radius of 8.
    npc->add_threat(a, 50);
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), a);
    EXPECT_EQ(scores(*npc), (std::vector<double>{50, 30}));
    const eng::Dict first = npc->get_threat_list()[0].as_dict();
    // A row names its unit by id, not by pointer, and carries the distance from the character,
    // here 5 from the origin.
    EXPECT_EQ(eng::whole(first, "node"), int64_t(a->id()));
    EXPECT_NEAR(eng::num(first, "dist"), 5.0, 1e-6);
}

TEST_F(NpcThreat, AFullTableTakesOnlyANewcomerStrongerThanItsWeakest) {
    Npc* npc = orc();
    std::vector<TestUnit*> five;
    // The scores become 5, 6, 7, 8 and 9, which fills the table and leaves five[0] as the weakest.
    for (int i = 0; i < 5; ++i) {
        five.push_back(unit(float(i), 1));
        npc->add_threat(five.back(), 5.0 + i);
    }
    TestUnit* weak = unit(0, 2);
    // 3 is below the weakest score of 5, so the newcomer is turned away. A unit without a row
    // reads as 0.
    npc->add_threat(weak, 3);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(weak), 0.0);
    TestUnit* strong = unit(1, 2);
    // 12 beats 5, so the newcomer takes the place of five[0] and the size stays at five.
    npc->add_threat(strong, 12);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(strong), 12.0);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(five[0]), 0.0) << "the weakest gave way";
    EXPECT_EQ(npc->_threat.size(), 5u);
    // The minimum holds for a unit already in the table too: the score stays 12 and does not
    // become 12.5.
    npc->add_threat(strong, 0.5);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(strong), 12.0) << "a hit below the minimum never counts";
}

TEST_F(NpcThreat, ScoresDecayByTheRateAndFallOutOfTheTable) {
    Npc* npc = orc();
    TestUnit* a = unit(1, 0);
    TestUnit* b = unit(2, 0);
    npc->add_threat(a, 50);
    npc->add_threat(b, 30);
    // 600 steps of 1/60 s make ten seconds. Decay compounded frame by frame must equal 0.92 per
    // second, so 50 falls to about 21.7 and 30 to about 13.0.
    for (int i = 0; i < 600; ++i) npc->_decay_threat(1.0 / 60.0);
    EXPECT_NEAR(npc->get_threat_score(a), 50 * std::pow(0.92, 10), 1e-6);
    EXPECT_NEAR(npc->get_threat_score(b), 30 * std::pow(0.92, 10), 1e-6);
    EXPECT_EQ(scores(*npc).size(), 2u);
    EXPECT_GT(scores(*npc)[0], scores(*npc)[1]) << "the order holds";
    // Forty more seconds would leave about 0.77 and 0.46. An empty table therefore shows that rows
    // are dropped at a small score and need not reach zero.
    for (int i = 0; i < 2400; ++i) npc->_decay_threat(1.0 / 60.0);
    EXPECT_TRUE(npc->_threat.empty());
    EXPECT_EQ(npc->get_threat_target(), nullptr);
}

TEST_F(NpcThreat, ATargetBeyondTheRadiusIsGivenUpButKeepsItsScore) {
    // Calm, so that threat and not mere nearness gives it a target.
    Npc* npc = orc(0, 0, false);
    TestUnit* a = unit(3, 0);
    npc->add_threat(a, 20);
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), a);
    // 20 is outside the radius of 8. The target is let go while its score stays, so coming back to
    // 4 makes it the target again without a new hit.
    a->set_global_position({20, 0, 0});
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), nullptr);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(a), 20);
    a->set_global_position({4, 0, 0});
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), a);

    // A hidden character stalks its target however far it goes.
    npc->_apply_stealth(10.0);
    // This is farther than the 20 that lost the target above, so stealth is what holds it now.
    a->set_global_position({30, 0, 0});
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), a);
}

TEST_F(NpcThreat, AnAggressiveCharacterIgnoresItsOwnRaceAndGoesForTheNearestForeignUnit) {
    Npc* npc = orc();
    // Kin stands nearest of all at 1. If race were ignored it would be chosen instead of the human
    // at 3.
    TestUnit* kin = unit(1, 0, "orc");
    TestUnit* near = unit(3, 0);
    unit(5, 0);
    TestPlayer* player = add_player(6, 0);
    npc->set_player(player);
    npc->take_damage(10, kin);
    EXPECT_DOUBLE_EQ(npc->get_threat_score(kin), 0.0) << "a blow from its own race adds no threat";
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), near);

    // With the player nearest it waits out the reaction delay first.
    Npc* other = orc(10, 0);
    // Seen from x = 10 the player at 6 is 4 away, while the humans at 5 and 3 are 5 and 7 away, so
    // the player is nearest.
    other->set_player(player);
    add_ground();
    other->_acquire_target();
    EXPECT_EQ(other->get_target(), nullptr);
    EXPECT_TRUE(other->_reacting);
    EXPECT_EQ(other->_pending_target.get(), player);
    // A delay of 0.6 s is 36 frames. The cast drops any fraction, and two extra frames cover that.
    step(int(other->reaction_time * 60) + 2);
    EXPECT_EQ(other->get_target(), player);
}

TEST_F(NpcThreat, ACalmCharacterFightsOnlyWhoHurtsItMost) {
    Npc* npc = orc(0, 0, false);
    TestUnit* a = unit(2, 0);
    TestUnit* b = unit(3, 0);
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), nullptr);
    // The hit alone sets the target, with no call to _acquire_target. The 20 from b then outweighs
    // the 5 from a and switches it at once.
    npc->take_damage(5, a);
    EXPECT_EQ(npc->get_target(), a);
    npc->take_damage(20, b);
    EXPECT_EQ(npc->get_target(), b);
}

TEST_F(NpcThreat, DeadAndStealthedUnitsDropOut) {
    Npc* npc = orc();
    TestUnit* a = unit(2, 0);
    npc->add_threat(a, 30);
    a->dead = true;
    // One frame of decay hardly lowers a score of 30, so the row goes because the unit is dead.
    npc->_decay_threat(1.0 / 60.0);
    EXPECT_TRUE(npc->_threat.empty());

    TestUnit* hidden = unit(3, 0);
    hidden->stealthed = true;
    EXPECT_FALSE(npc->_target_valid(hidden));
    EXPECT_FALSE(npc->_can_engage(hidden));
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), nullptr);
    // Nothing but the flag changes between the two searches, so stealth alone kept the unit from
    // being chosen.
    hidden->stealthed = false;
    npc->_acquire_target();
    EXPECT_EQ(npc->get_target(), hidden);
}

TEST_F(NpcThreat, DistantHitsAreInvestigatedAndNearOnesFought) {
    Npc* npc = orc(0, 0, false);
    TestUnit* far = unit(30, 0);
    // 30 lies outside the radius of 8. The point to look at is 8 along the way to the attacker,
    // not the attacker's own position.
    npc->take_damage(5, far);
    EXPECT_EQ(npc->_state, Npc::S::INVESTIGATE);
    EXPECT_NEAR(glm::length(npc->_investigate_target - glm::vec3(8, 0, 0)), 0.0f, 1e-4) << "one radius toward the attacker";
    TestUnit* other = unit(0, -30);
    npc->take_damage(5, other);
    EXPECT_NEAR(glm::length(npc->_investigate_target - glm::vec3(0, 0, -8)), 0.0f, 1e-4) << "a second far hit moves the point";

    Npc* idle = orc(50, 0, false);
    // The attacker is 3 away, since 53 - 50 = 3.
    idle->take_damage(5, unit(53, 0));
    EXPECT_EQ(idle->_state, Npc::S::IDLE) << "a hit from within the radius starts no investigation";
    Npc* chaser = orc(100, 0, false);
    // A chase already under way is not broken off by a hit from 30 away.
    chaser->_state = Npc::S::CHASE;
    chaser->take_damage(5, unit(130, 0));
    EXPECT_EQ(chaser->_state, Npc::S::CHASE);
}

TEST_F(NpcThreat, DrainsAndStatusesRegisterWithoutTheMinimum) {
    Npc* victim = orc(0, 0, false);
    TestUnit* caster = unit(3, 0);
    victim->register_aggro_from_source(caster, 20);
    EXPECT_DOUBLE_EQ(victim->get_threat_score(caster), 20);
    EXPECT_EQ(victim->get_target(), caster);
    // add_threat would drop half a point as too small. This path has no such minimum, so 20 + 0.5
    // = 20.5.
    victim->register_aggro_from_source(caster, 0.5);
    EXPECT_DOUBLE_EQ(victim->get_threat_score(caster), 20.5) << "half a point still registers";
    EXPECT_TRUE(victim->halve_threat(caster));
    EXPECT_DOUBLE_EQ(victim->get_threat_score(caster), 10.25);
    // A unit without a score has nothing to halve, which the return value reports.
    EXPECT_FALSE(victim->halve_threat(unit(1, 1)));
}

TEST_F(NpcThreat, ThePlayersSideIsSafeFromCompanionsCitizensAndTheKnight) {
    TestPlayer* player = add_player(2, 0);
    TestUnit* pet = spawn(UnitKind::Pet, 0, 2, "Pet");
    pet->owner = player;
    TestUnit* monster = unit(-2, 0, "monster");
    struct Case {
        const char* what;
        std::function<void(Npc&)> make;
    } cases[] = {
        {"the apprentice knight", [](Npc& n) { n._self_type_id = "apprentice_knight"; }},
        {"a citizen", [](Npc& n) { n._is_citizen = true; }},
        {"a companion", [](Npc& n) { n.follow_enabled = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Npc* npc = orc();
        npc->_race = "human";
        c.make(*npc);
        EXPECT_FALSE(npc->_target_valid(player));
        EXPECT_FALSE(npc->_target_valid(pet));
        // A foreign monster must stay a valid opponent, or a character that refuses everybody
        // would pass the two checks above.
        EXPECT_TRUE(npc->_can_engage(monster));
        // The step after queue_free lets the old body go before the next case places its own at
        // the same spot.
        npc->queue_free();
        step();
    }
}

TEST_F(NpcThreat, AClonesSideDecidesWhomItFights) {
    TestPlayer* player = add_player(2, 0);
    TestUnit* pet = spawn(UnitKind::Pet, 0, 2, "Pet");
    pet->owner = player;
    TestUnit* monster = spawn(UnitKind::Character, -2, 0, "Monster");
    monster->unit_race = "monster";

    Npc* monster_clone = orc();
    monster_clone->_is_clone = true;
    monster_clone->_owner = monster;
    // The clone's body is an orc, but its owner is a monster, so it may fight the player.
    EXPECT_TRUE(monster_clone->_can_engage(player));

    Npc* player_clone = orc(0, 4);
    player_clone->_is_clone = true;
    player_clone->_owner = player;
    // The player's clone shares the player's group, and so both the player and the player's pet
    // are refused.
    player_clone->_faction_group = "player";
    EXPECT_TRUE(player_clone->_can_engage(monster));
    EXPECT_FALSE(player_clone->_can_engage(player));
    EXPECT_FALSE(player_clone->_can_engage(pet));
}

TEST_F(NpcThreat, InTheFirstPhaseOfASiegeMonstersLeavePlainCitizensAlone) {
    TestUnit* citizen = unit(2, 0);
    citizen->citizen = true;
    // Guard and citizen at once, to show that being a guard outweighs the protection of citizens.
    struct GuardUnit : TestUnit {
        GuardUnit() : TestUnit(UnitKind::Character, "Guard") {}
        bool is_guard() const override { return true; }
        bool is_citizen() const override { return true; }
    };
    auto* guard = scene->make_child<GuardUnit>();
    // make_child bypasses the spawn helper, so the group is added by hand.
    guard->add_to_group("npc");
    guard->set_global_position({0, 0, 2});
    Npc* wave = orc();
    wave->set_meta("siege_wave", true);
    wave->set_meta("siege_phase", 1);
    EXPECT_FALSE(wave->_can_engage(citizen));
    EXPECT_TRUE(wave->_can_engage(guard));
    // The rule reaches the threat table as well: even 50 points leave no score in the first phase.
    wave->add_threat(citizen, 50);
    EXPECT_DOUBLE_EQ(wave->get_threat_score(citizen), 0.0);
    wave->set_meta("siege_phase", 2);
    EXPECT_TRUE(wave->_can_engage(citizen));
}

TEST_F(NpcThreat, UnitsFarApartInHeightDoNotFightUnlessOneFlies) {
    Npc* npc = orc();
    TestUnit* above = unit(1, 0);
    // Only 1 away on the ground but 2.5 higher, so height alone forbids the fight. The flyer below
    // has the same gap and overrides the rule.
    above->set_global_position({1, 2.5f, 0});
    EXPECT_FALSE(npc->_can_engage(above));
    struct Flyer : TestUnit {
        Flyer() : TestUnit(UnitKind::Character, "Flyer") {}
        bool _ignores_floor_gap() const override { return true; }
    };
    auto* flyer = scene->make_child<Flyer>();
    flyer->add_to_group("npc");
    flyer->set_global_position({1, 2.5f, 1});
    EXPECT_TRUE(npc->_can_engage(flyer));
}

}  // namespace
