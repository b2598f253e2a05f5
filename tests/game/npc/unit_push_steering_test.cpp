// Keeping moving bodies from sticking: the push that parts a character and the player,
// the reach gap between two bodies, and the wall steering of a chase.

#include <cmath>
#include <limits>

#include "game/npc/steering.h"
#include "game/npc/unit_push.h"
#include "game/base/ground_snap.h"
#include "npc_fixture.h"

namespace {

using game::unit_push::reach_gap;
using game::unit_push::separate_from_player;
using testing_support::NpcTest;
using testing_support::TestPlayer;

// Projects onto the ground plane, so that height plays no part in the distances and headings
// below.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

/// A walking body with a reach radius that heads for a point each frame: straight, or
/// through the wall steering; it pushes out of the player when it has one.
class Walker : public testing_support::TestUnit {
public:
    // The capsule has the same 0.35 as reach_radius(), so the body that collides and the one the
    // push reckons with are equally wide.
    Walker() : TestUnit(testing_support::UnitKind::Character, "Walker") {
        set_capsule(0.35f, 1.0f);
        set_collision_layer(4);
        set_collision_mask(1);
    }
    double reach_radius() const override { return 0.35; }
    glm::vec3 goal{0.0f};
    float speed = 0.0f;
    bool steer = false;
    // Empty unless a test sets it, and then the walker is not pushed at all.
    eng::NodeRef<> player;
    // The push comes first, so the heading is taken from the place the body was pushed to.
    // Steering may then turn that heading, and the ground snap works on the finished velocity
    // before the move uses it.
    void _physics_process(double delta) override {
        if (eng::Node* p = player.get()) separate_from_player(this, p);
        glm::vec3 dir = flat(goal - global_position());
        // Within 5 cm of the goal the walker stops. This also keeps a zero vector away from
        // normalize(), which would give NaN.
        if (glm::length(dir) > 0.05f) dir = glm::normalize(dir);
        else dir = glm::vec3(0.0f);
        if (steer) dir = game::steering::avoid_wall(*this, dir);
        velocity = dir * speed;
        game::ground_snap::apply(*this, delta);
        move_and_slide();
    }
};

class PushAndSteer : public NpcTest {
protected:
    void SetUp() override {
        NpcTest::SetUp();
        add_ground();
    }
    // With speed 0 and the goal on its own spot, a walker moves by the push alone. The player is
    // left unset; tests that want the push assign it afterwards.
    Walker* walker(glm::vec3 at, glm::vec3 goal, float speed, bool steer = false) {
        auto* w = scene->make_child<Walker>();
        w->set_global_position(at);
        w->goal = goal;
        w->speed = speed;
        w->steer = steer;
        return w;
    }
    void physics(int frames) {
        for (int i = 0; i < frames; ++i) tree.step_physics_once();
    }
};

TEST_F(PushAndSteer, BodiesApartAreLeftAlone) {
    TestPlayer* player = add_player(0, 0);
    Walker* w = walker({5, 0, 0}, {5, 0, 0}, 0);
    w->player = player;
    physics(30);
    // Compared exactly: at 5 m, far beyond the 0.7 m of both radii, even a tiny push would show.
    EXPECT_EQ(player->global_position(), glm::vec3(0, 0, 0));
    EXPECT_EQ(flat(w->global_position()), glm::vec3(5, 0, 0));
}

TEST_F(PushAndSteer, ACharacterWalkingIntoTheStandingPlayerIsHeldAtTheirRadii) {
    TestPlayer* player = add_player(0, 0);
    Walker* w = walker({-3, 0, 0}, {3, 0, 0}, 2.0f);
    w->player = player;
    float closest = 1e9f;
    // Four seconds at 2 m/s would cover 8 m, more than the 6 m to the goal, so the walker has time
    // to meet the player and press on.
    for (int i = 0; i < 240; ++i) {
        physics(1);
        // Just the approach from -x is measured, against the origin where the player was placed.
        if (w->global_position().x < 0) closest = std::min(closest, glm::length(flat(w->global_position())));
    }
    EXPECT_GE(closest, 0.7f - 0.05f);
    EXPECT_NEAR(w->global_position().y, 0.0f, 0.05f) << "never lifted onto the player";
    EXPECT_LE(glm::length(player->global_position()), 2.0f);
}

TEST_F(PushAndSteer, AMovingPlayerGivesThreePartsForEverySevenTheCharacterYields) {
    TestPlayer* player = add_player(0, 0);
    // The speed is what makes the player count as moving; a standing one leaves the whole push to
    // the character.
    player->velocity = {0, 0, 1.0f};
    Walker* w = walker({0, 0, 0}, {0, 0, 0}, 0);
    // Called directly with no physics step, so what is measured afterwards is the push alone. Both
    // bodies share one spot, where no direction follows from their positions, and the checks below
    // fix it along x.
    separate_from_player(w, player);
    const float unit_moved = w->global_position().x, player_moved = -player->global_position().x;
    EXPECT_GT(unit_moved, 0.0f) << "the character along +x";
    EXPECT_GT(player_moved, 0.0f) << "the player along -x";
    EXPECT_NEAR(unit_moved / player_moved, 7.0f / 3.0f, 1e-3);
    // The sum is the two radii of 0.35 and 0.02 on top. Split seven to three, the character moves
    // 0.504 and the player 0.216.
    EXPECT_NEAR(unit_moved + player_moved, 0.72f, 1e-4) << "the whole overlap at once";
    EXPECT_EQ(w->global_position().y, 0.0f);
}

TEST_F(PushAndSteer, TwoStandingBodiesOnOneSpotPartWithoutRising) {
    TestPlayer* player = add_player(0, 0);
    Walker* w = walker({0, 0, 0}, {0, 0, 0}, 0);
    w->player = player;
    physics(120);
    EXPECT_GE(glm::length(flat(w->global_position() - player->global_position())), 0.7f - 0.05f);
    EXPECT_EQ(player->global_position(), glm::vec3(0, 0, 0)) << "a standing player is never moved";
    EXPECT_NEAR(w->global_position().y, 0.0f, 0.05f);
}

TEST_F(PushAndSteer, AWallStopsTheCharactersPushButNotThePlayers) {
    // The block is 0.2 thick around x = 0.9, so its near face lies at x = 0.8.
    add_block(0.8f + 0.1f, 0, {0.2f, 3, 4}, 3.0f);
    TestPlayer* player = add_player(0, 0);
    player->velocity = {0, 0, 1.0f};
    Walker* w = walker({0.05f, 0, 0}, {0.05f, 0, 0}, 0);
    // No move_and_slide() runs between these calls, so the push itself has to respect the wall.
    // Repeating it shows that the character does not creep through a little at a time.
    for (int i = 0; i < 5; ++i) separate_from_player(w, player);
    EXPECT_LT(w->global_position().x, 0.8f) << "short of the wall";
    EXPECT_LT(player->global_position().x, -0.1f) << "the player backs off";
}

TEST_F(PushAndSteer, ADeadPlayerNeitherPushesNorIsPushed) {
    TestPlayer* player = add_player(0, 0);
    player->dead = true;
    // The bodies overlap deeply and the player has speed, so being dead is the one reason left for
    // no push.
    player->velocity = {1, 0, 0};
    Walker* w = walker({0.1f, 0, 0}, {0.1f, 0, 0}, 0);
    separate_from_player(w, player);
    EXPECT_EQ(w->global_position().x, 0.1f);
    EXPECT_EQ(player->global_position().x, 0.0f);
}

TEST_F(PushAndSteer, TheReachGapRunsFromSurfaceToSurface) {
    TestPlayer* a = add_player(0, 0);
    TestPlayer* b = add_player(1, 0);
    // One metre between the centres less 0.35 for each body.
    EXPECT_NEAR(reach_gap(a, b), 0.3, 1e-6);
    // Along the ground the centres are 0.2 apart, so the gap would be 0.2 - 0.7 = -0.5 and is held
    // at 0.
    b->set_global_position({0.2f, 5, 0});
    EXPECT_DOUBLE_EQ(reach_gap(a, b), 0.0) << "never below 0, height ignored";
    // With one radius at 0 the other is not taken off either: the gap at 10 m is 10 and not 9.65.
    a->radius = 0;
    b->set_global_position({10, 0, 0});
    EXPECT_NEAR(reach_gap(a, b), 10.0, 1e-6) << "a body without a radius is measured from its centre";
    // An infinite gap fails a test for being within reach, so a missing body needs no special case
    // there.
    EXPECT_EQ(reach_gap(a, nullptr), std::numeric_limits<double>::infinity());
    b->set_scale({2, 2, 2});
    a->radius = 0.35;
    // A scale of 2 turns the radius of 0.35 into 0.7, which leaves 8.95.
    EXPECT_NEAR(reach_gap(a, b), 10 - 0.35 - 0.7, 1e-5) << "the node's own scale widens its radius";
}

TEST_F(PushAndSteer, WithNothingInTheWayTheWalkStaysStraight) {
    Walker* w = walker({0, 0, -10}, {0, 0, 10}, 4.0f, true);
    float drift = 0.0f;
    // Six seconds at 4 m/s allow 24 m for a way of 20 m.
    for (int i = 0; i < 60 * 6; ++i) {
        physics(1);
        drift = std::max(drift, std::abs(w->global_position().x));
    }
    EXPECT_LT(drift, 0.5f);
    EXPECT_GT(w->global_position().z, 9.0f);
    // A direction without a horizontal part, zero or straight up, comes back unchanged.
    EXPECT_EQ(game::steering::avoid_wall(*w, glm::vec3(0.0f)), glm::vec3(0.0f));
    EXPECT_EQ(game::steering::avoid_wall(*w, glm::vec3(0, 2, 0)), glm::vec3(0, 2, 0));
}

TEST_F(PushAndSteer, AWalkerSlidesAlongALongWallAndRoundItsEnd) {
    add_block(-5, 0, {20, 3, 0.4f}, 3.0f);  // from x = -15 to x = 5
    // From x = 0 the +x end is 5 m away and the other 15 m, and widest can pass 5 just by way of
    // the near one.
    Walker* w = walker({0, 0, -4}, {0, 0, 4}, 3.0f, true);
    float widest = 0.0f;
    // Ends early once the walker is 1 m beyond the wall's line; the twelve seconds are the limit
    // for one that gets stuck.
    for (int i = 0; i < 60 * 12 && w->global_position().z < 1.0f; ++i) {
        physics(1);
        widest = std::max(widest, w->global_position().x);
    }
    EXPECT_GT(widest, 5.0f) << "toward +x, past the wall's end";
    EXPECT_GT(w->global_position().z, 1.0f) << "and onto the far side";
}

TEST_F(PushAndSteer, ABlockedSideFlipsTheSlideInACorner) {
    add_block(0, 0, {4, 3, 0.4f}, 3.0f);       // a short wall from x = -2 to 2
    add_block(2.1f, -1.5f, {0.2f, 3, 3}, 3.0f);  // its +x end closed toward the walker
    // Its nearer end is the closed one, 1.5 m away against 2.5 m, so the walker has to give up
    // that side and go round at x = -2.
    Walker* w = walker({0.5f, 0, -3}, {0.5f, 0, 4}, 3.0f, true);
    float most_x = -1e9f, least_x = 1e9f;
    for (int i = 0; i < 60 * 12 && w->global_position().z < 1.0f; ++i) {
        physics(1);
        most_x = std::max(most_x, w->global_position().x);
        least_x = std::min(least_x, w->global_position().x);
    }
    // The closing block's near face is at x = 2, so a larger value would mean the walker got
    // through or over it.
    EXPECT_LT(most_x, 2.0f);
    EXPECT_LT(least_x, -2.0f);
    EXPECT_GT(w->global_position().z, 1.0f);
}

}  // namespace
