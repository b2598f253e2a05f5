// The character's per-frame step at 60 Hz: the state it chooses, the reaction delay,
// chasing and striking, the knock-back, sliding along walls, settling on what it stands
// on, patrol, following, investigation, bubbles and the corpse.

#include <cmath>

#include "engine/render/label3d.h"
#include "game/npc/monster_flying.h"
#include "game/base/ground_snap.h"
#include "npc_fixture.h"

namespace {

using game::Npc;
using testing_support::NpcTest;
using testing_support::TestPlayer;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Drops the height, so lengths taken from it are distances along the ground.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

class NpcStep : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        add_ground();
    }
    /// A character of race "orc" with no birth roll, standing still unless told to patrol.
    Npc* orc(glm::vec3 at, bool aggressive = true, bool patrol = false) {
        // The scene owns the body once it is added; the pointer returned is borrowed and goes
        // stale when the body is freed.
        auto npc = std::make_unique<Npc>();
        npc->is_aggressive = aggressive;
        npc->patrol_enabled = patrol;
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position(at);
        return placed;
    }
};

TEST_F(NpcStep, ItWaitsOutTheReactionDelayThenChasesAndStrikesThePlayer) {
    TestPlayer* player = add_player(0, 6);
    Npc* npc = orc({0, 0, 0});
    npc->set_player(player);
    npc->attack_damage = 10;
    // The first step notices the player but only starts the reaction; no target is set yet and the
    // state stays idle.
    step();
    EXPECT_TRUE(npc->_reacting);
    EXPECT_EQ(npc->get_target(), nullptr);
    EXPECT_EQ(npc->_state, Npc::S::IDLE);
    // Together with the next wait this brackets the delay: no target about 0.57 s after the start,
    // a target by about 0.67 s.
    seconds(0.55);
    EXPECT_EQ(npc->get_target(), nullptr) << "still reacting";
    seconds(0.1);
    EXPECT_EQ(npc->get_target(), player);
    EXPECT_EQ(npc->_state, Npc::S::CHASE);
    EXPECT_EQ(npc->_current_anim, "walk");

    const double before = player->hp();
    // Time enough to walk from 6 m to within 0.7 + 0.35 + 1.5 = 2.55 m, plus 0.05 slack, and to
    // land a blow.
    seconds(4.0);
    EXPECT_EQ(npc->_state, Npc::S::ATTACK);
    EXPECT_LE(glm::length(flat(npc->global_position() - player->global_position())), 0.7 + 0.35 + 1.5 + 0.05);
    EXPECT_LT(player->hp(), before) << "it strikes once in reach";
    EXPECT_NEAR(npc->global_position().y, 0.0f, 0.05f);
}

TEST_F(NpcStep, ATargetWithinMeleeReachIsStruckAndOneBeyondTheRadiusDropped) {
    TestUnit* foe = spawn(UnitKind::Character, 0, 1.2f, "Foe");
    Npc* npc = orc({0, 0, 0});
    // Unlike the player in the test above, this foe is taken as a target in the very first step,
    // with no reaction delay. The attack state is checked one step later.
    step();
    EXPECT_EQ(npc->get_target(), foe);
    step();
    EXPECT_EQ(npc->_state, Npc::S::ATTACK);
    EXPECT_TRUE(npc->_attacking);
    // 20 m is far outside the radius, so the target must be dropped and the state must fall back
    // to idle within two steps.
    foe->set_global_position({0, 0, 20});
    step(2);
    EXPECT_EQ(npc->get_target(), nullptr);
    EXPECT_EQ(npc->_state, Npc::S::IDLE);
}

TEST_F(NpcStep, AKnockBackMovesTheBodyAboutAQuarterMetreAndKeepsItsAnimation) {
    Npc* npc = orc({0, 0, 0}, false);
    // The foe stands at negative z, so the push goes toward positive z and x should hardly change.
    TestUnit* foe = spawn(UnitKind::Character, 0, -2, "Foe");
    step();
    // Written directly, without playing anything, so that a step which picks another animation
    // during the recovery shows up at once.
    npc->_current_anim = "attack-melee-right";
    npc->take_damage(5, foe);
    const glm::vec3 start = npc->global_position();
    // 0.18 s of recovery are 11 frames; only the knock-back runs in them.
    for (int i = 0; i < 11; ++i) {
        step();
        EXPECT_EQ(npc->_current_anim, "attack-melee-right") << "frame " << i;
    }
    // 11 frames are 0.183 s, slightly more than the recovery, and the timer must stop at exactly 0
    // rather than run below it.
    EXPECT_DOUBLE_EQ(npc->_hit_timer, 0.0);
    const glm::vec3 moved = npc->global_position() - start;
    // The speed loses 18 / 60 = 0.3 m/s per frame, so it runs 3.0, 2.7 and so on down to 0.3.
    // These add up to 16.5, and 16.5 / 60 is about 0.275 m.
    EXPECT_NEAR(moved.z, 0.27f, 0.05f) << "3 m/s falling by 18 per second";
    EXPECT_NEAR(moved.x, 0.0f, 0.01f);
    EXPECT_NEAR(npc->global_position().y, 0.0f, 0.05f);
}

TEST_F(NpcStep, AChaseStuckOnAWallSlidesAlongItAndGetsRound) {
    // 10 m wide and centred on x 0, so its ends lie at x -5 and 5, squarely between the body at z
    // -4 and the foe at z 4.
    add_block(0, 0, {10, 3, 0.4f}, 3.0f);
    TestUnit* foe = spawn(UnitKind::Character, 1, 4, "Foe");
    Npc* npc = orc({1, 0, -4});
    npc->detection_radius = 20;
    bool stuck = false;
    float widest = 0.0f;
    // Ends as soon as the body is past the wall, or after 15 s if it does not get there.
    for (int i = 0; i < 60 * 15 && npc->global_position().z < 0.5f; ++i) {
        step();
        // Recorded while running, since the stuck time need not still be high when the loop ends.
        stuck = stuck || npc->_stuck_time > Npc::STUCK_THRESHOLD;
        widest = std::max(widest, std::abs(npc->global_position().x));
    }
    EXPECT_TRUE(stuck);
    EXPECT_GT(widest, 5.0f) << "it slid to the wall's end";
    EXPECT_GT(npc->global_position().z, 0.5f) << "and round it toward its target";
    EXPECT_EQ(npc->get_target(), foe);
}

TEST_F(NpcStep, EveryKindOfBodySettlesOnASlabARampOrTheGround) {
    const float ramp_angle = glm::radians(15.0f);
    auto* slab = add_block(0, 0, {6, 3, 6}, 3.0f);
    // The box is turned about its centre, and half its 0.4 thickness measured straight down is 0.2
    // / cos(15°), about 0.207. Lowering the centre by that much puts the top surface at exactly
    // 1.5 above x 20, z 0.
    auto* ramp = add_static(eng::Shape::box({6, 0.4f, 12}), {20, 1.5f - 0.2f / std::cos(ramp_angle), 0});
    ramp->set_rotation({ramp_angle, 0, 0});
    (void)slab;
    struct Surface {
        const char* what;
        glm::vec3 at;
        float height;
    } surfaces[] = {{"slab", {0, 3.4f, 0}, 3.0f}, {"ramp", {20, 1.9f, 0}, 1.5f}, {"ground", {-20, 0.2f, 0}, 0.0f}};
    int n = 0;
    for (const char* type : {"hunter", "green_blob", "ghost", "orc_boss", "exp_chick"}) {
        for (const Surface& s : surfaces) {
            SCOPED_TRACE(std::string(type) + " on the " + s.what);
            // With three surfaces per type the offset is the same on each round: slab -1, ramp 0,
            // ground 1. The ramp needs its 0, because its height of 1.5 holds only at z 0.
            Npc* npc = spawn_npc(type, s.at + glm::vec3(0, 0, float(n % 3) - 1.0f));
            ++n;
            ASSERT_TRUE(npc);
            npc->patrol_enabled = false;
            // With no speed, patrol or aggression, the body's height changes only by settling.
            npc->_move_speed = 0.0;
            npc->is_aggressive = false;
            for (int i = 0; i < 30; ++i) tree.step_physics_once();
            const float feet = npc->global_position().y;
            EXPECT_NEAR(feet, s.height, 0.5f);
            EXPECT_NEAR(feet, game::ground_snap::ground_y(*npc), 0.5f);
            npc->queue_free();
            // Lets the deferred removal happen, so the next body does not land on this one.
            step();
        }
    }
}

TEST_F(NpcStep, StunnedAndDeadBodiesStillSettleOntoTheGround) {
    Npc* stunned = orc({0, 0.4f, 0});
    // 5 s outlasts the 30 frames stepped below, so the body is still stunned when its height and
    // label are checked.
    stunned->apply_stun(5.0);
    Npc* dead = orc({3, 0.4f, 0});
    dead->_die();
    step(30);
    EXPECT_NEAR(stunned->global_position().y, 0.0f, 0.05f);
    EXPECT_NEAR(dead->global_position().y, 0.0f, 0.05f);
    EXPECT_TRUE(stunned->_stun_label->is_visible());
}

TEST_F(NpcStep, ACorpseIsRemovedTwoSecondsAfterDeath) {
    Npc* npc = orc({0, 0, 0});
    // The reference turns null when the node is freed, while the plain pointer would dangle and
    // must not be used after the last wait.
    eng::NodeRef<Npc> ref(npc);
    npc->take_damage(5000);
    EXPECT_TRUE(npc->is_dead());
    EXPECT_EQ(npc->_current_anim, "die");
    seconds(1.9);
    EXPECT_TRUE(ref.get()) << "the corpse lies a while";
    seconds(0.2);
    EXPECT_FALSE(ref.get());
}

TEST_F(NpcStep, PatrolWalksAboutHomeWithPausesAndNeverStraysFar) {
    Npc* npc = orc({0, 0, 0}, false, true);
    npc->patrol_idle_min = npc->patrol_idle_max = 1.0;
    // Equal bounds make each pause exactly 1 s, but the wait already drawn came from the old
    // bounds, so it has to be drawn again.
    npc->_patrol_reset_wait();
    npc->bubble_idle = eng::Array();
    // 55 frames are 0.92 s, still inside the pause; the 10 after them reach 1.08 s, just past it.
    step(55);
    EXPECT_LT(glm::length(flat(npc->global_position())), 0.01f) << "the first second it waits";
    step(10);
    ASSERT_TRUE(npc->_patrol_walking);
    EXPECT_EQ(npc->_current_anim, "walk");
    const glm::vec3 a = npc->global_position();
    step();
    // The distance of one frame times 60 is the speed in metres per second.
    EXPECT_GT(glm::length(flat(npc->global_position() - a)) * 60.0f, 0.5f);

    float farthest = 0.0f, longest_walk = 0.0f;
    glm::vec3 walk_start = npc->global_position();
    bool walking = true;
    for (int i = 0; i < 60 * 30; ++i) {
        step();
        farthest = std::max(farthest, glm::length(flat(npc->global_position())));
        // A change from pausing to walking marks a new leg, so the longest walk is measured from
        // where each leg began and the farthest point from home at the origin.
        if (npc->_patrol_walking && !walking) walk_start = npc->global_position();
        if (npc->_patrol_walking) longest_walk = std::max(longest_walk, glm::length(flat(npc->global_position() - walk_start)));
        walking = npc->_patrol_walking;
    }
    EXPECT_LE(farthest, 12.2f);
    EXPECT_LE(longest_walk, 12.2f);

    // A target ends the walk; without patrol a body stays put.
    TestUnit* foe = spawn(UnitKind::Character, npc->global_position().x + 3, npc->global_position().z, "Foe");
    // This body is not aggressive, so threat is what gives it a reason to take the foe as its
    // target.
    npc->add_threat(foe, 20);
    // Forced on, with the scan due at once, so that this single step must find the target and end
    // the walk itself.
    npc->_patrol_walking = true;
    npc->_scan_timer = 0;
    step();
    EXPECT_FALSE(npc->_patrol_walking);
    Npc* still = orc({30, 0, 0});
    seconds(10);
    EXPECT_LT(glm::length(flat(still->global_position() - glm::vec3(30, 0, 0))), 0.01f);
}

TEST_F(NpcStep, HomeIsWhereTheFirstLivingFrameFindsItUnlessTheSpawnerSaysOtherwise) {
    Npc* npc = orc({0, 0, 0}, false, true);
    // Moved after it was added but before its first step; home must be this place, not the one
    // where it was added.
    npc->set_global_position({5, 0, 5});
    step();
    EXPECT_EQ(npc->_patrol_home, glm::vec3(5, 0, 5));
    npc->set_patrol_home({-3, 0, 0});
    EXPECT_EQ(npc->_patrol_home, glm::vec3(-3, 0, 0));
}

TEST_F(NpcStep, AFreshIdleCharacterSpeaksAtOnceAndBubblesHideAfterTheirTime) {
    Npc* talker = orc({0, 0, 0}, false);
    // A single line leaves nothing to chance, so the exact text can be compared.
    talker->bubble_idle = eng::Array{"嗨"};
    Npc* mute = orc({5, 0, 0}, false);
    mute->bubble_idle = eng::Array();
    step();
    EXPECT_TRUE(talker->_bubble_label->is_visible());
    EXPECT_EQ(talker->_bubble_label->text, "嗨");
    EXPECT_NEAR(talker->_bubble_label->position().y, talker->_bubble_y(), 1e-5);
    EXPECT_FALSE(mute->_bubble_label->is_visible()) << "an empty list never shows";
    // Visible after 2.45 s and gone 0.1 s later, which places the bubble's time at about 2.5 s.
    seconds(2.45);
    EXPECT_TRUE(talker->_bubble_label->is_visible());
    seconds(0.1);
    EXPECT_FALSE(talker->_bubble_label->is_visible());

    // A hit line at most every 0.8 s; an attack line once per fight.
    mute->bubble_hit = eng::Array{"疼"};
    TestUnit* foe = spawn(UnitKind::Character, 5, 40, "Foe");
    mute->take_damage(1, foe);
    EXPECT_EQ(mute->_bubble_label->text, "疼");
    // Hidden by hand with no time passing, so if the label showed again it could only be the
    // second hit ignoring the 0.8 s limit.
    mute->_hide_bubble();
    mute->take_damage(1, foe);
    EXPECT_FALSE(mute->_bubble_label->is_visible());
}

TEST_F(NpcStep, AFollowerWalksToThePlayerStandsNearAndJumpsWhenLeftFarBehind) {
    TestPlayer* player = add_player(0, 0);
    struct Case {
        float distance;
        bool walks;
    } cases[] = {{10, true}, {2, false}};
    for (const Case& c : cases) {
        Npc* npc = orc({c.distance, 0, 0}, false);
        npc->set_player(player);
        npc->set_follow_enabled(true);
        step(10);
        // The player stands at the origin, so the length of the position is the distance to the
        // player.
        const float now = glm::length(flat(npc->global_position()));
        if (c.walks) {
            EXPECT_LT(now, c.distance - 0.1f) << c.distance;
        } else {
            EXPECT_NEAR(now, c.distance, 0.05f) << c.distance;
        }
        npc->queue_free();
        step();
    }
    Npc* far = orc({30, 0, 0}, false);
    far->set_player(player);
    far->set_follow_enabled(true);
    // From 30 m away one step of walking could not come within 3 m, so the check below can only
    // pass by a jump.
    step();
    EXPECT_LT(glm::length(flat(far->global_position())), 3.0f) << "it lands beside the player";
    EXPECT_GT(far->global_position().x, 0.0f) << "on its own side";
}

TEST_F(NpcStep, AFollowersJumpLandsOnThePlayersSideOfAWall) {
    TestPlayer* player = add_player(0, 0);
    // 0.3 thick around x 1, so the face toward the player is at 1 - 0.15 = 0.85; the follower must
    // land short of that, although it comes from beyond the wall.
    add_block(1.0f, 0, {0.3f, 3, 10}, 3.0f);
    Npc* npc = orc({30, 0, 0}, false);
    npc->set_player(player);
    npc->set_follow_enabled(true);
    step();
    EXPECT_LT(npc->global_position().x, 1.0f - 0.15f) << "short of the wall between them";
}

TEST_F(NpcStep, AnInvestigationWalksToItsPointAndARallyWaitsForNoFight) {
    Npc* npc = orc({0, 0, 0}, false);
    // The state changes inside the call, before any step, provided there is no target.
    npc->rally_if_no_target({6, 0, 0});
    EXPECT_EQ(npc->_state, Npc::S::INVESTIGATE);
    step();
    EXPECT_EQ(npc->_current_anim, "walk");
    seconds(5);
    EXPECT_EQ(npc->_state, Npc::S::IDLE);
    EXPECT_NEAR(glm::length(flat(npc->global_position() - glm::vec3(6, 0, 0))), 0.0f, 0.6f);

    TestUnit* foe = spawn(UnitKind::Character, 8, 0, "Foe");
    // Set directly and followed by no step, so the refusal comes from the rally call itself
    // looking at the target.
    npc->_target = foe;
    npc->rally_if_no_target({-6, 0, 0});
    EXPECT_NE(npc->_state, Npc::S::INVESTIGATE) << "a rally is ignored while fighting";
}

TEST_F(NpcStep, ABossRegainsManaAtItsTotalRate) {
    Npc* boss = spawn_npc("dragon_worldboss", {0, 0, 0});
    ASSERT_TRUE(boss);
    boss->patrol_enabled = false;
    boss->is_aggressive = false;
    boss->set_mana(0);
    const double rate = boss->_total_mana_regen();
    seconds(1.0);
    // One second at the total rate, capped by the most mana the boss can hold. The tolerance of 5
    // percent equals about three frames of regeneration.
    EXPECT_NEAR(boss->mana(), std::min(rate, boss->_total_max_mana()), rate * 0.05);
}

}  // namespace
