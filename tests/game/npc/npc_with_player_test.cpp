// A character against the real player body: the reaction delay before it turns on the
// player, the chase, the push that keeps the two bodies apart, and its strikes.

#include <cmath>

#include "game/npc/npc.h"
#include "game/npc/unit_push.h"
#include "support/player_fixture.h"

namespace {

using game::Npc;

// Drops the height, so that a distance taken from the result runs along the ground.
glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

class NpcWithPlayer : public testing_support::PlayerTest {};

TEST_F(NpcWithPlayer, ItReactsThenChasesPushesOutOfAndStrikesThePlayer) {
    game::Player* player = spawn("male_a", {0, 0, 6});
    step();
    EXPECT_DOUBLE_EQ(game::unit_push::radius_of(player), game::Player::CAPSULE_RADIUS);

    auto body = std::make_unique<Npc>();
    // A patrolling character could wander before it finds the player; standing at its home makes
    // the delay the first thing that happens.
    body->patrol_enabled = false;
    body->attack_damage = 12;
    Npc* npc = world->add_child(std::move(body));
    npc->set_global_position({0, 0, 0});
    npc->set_patrol_home({0, 0, 0});
    npc->set_player(player);

    step();
    EXPECT_TRUE(npc->_reacting) << "the player is found, then waited for";
    EXPECT_EQ(npc->get_target(), nullptr);
    // The delay is in seconds and 60 steps make one; int() cuts a fraction of a step, so one more
    // is added to be past the end.
    step(int(npc->reaction_time * 60) + 1);
    EXPECT_EQ(npc->get_target(), player);
    EXPECT_EQ(npc->_state, Npc::S::CHASE);

    const double before = player->hp();
    // Larger than the six metres between them, so the first frame's distance replaces it.
    float closest = 1e9f;
    for (int i = 0; i < 60 * 5; ++i) {
        step();
        closest = std::min(closest, glm::length(flat(npc->global_position() - player->global_position())));
    }
    // The limit is the sum of both radii, less 5 cm of tolerance for the physics.
    EXPECT_GE(closest, float(npc->push_radius() + game::Player::CAPSULE_RADIUS) - 0.05f) << "the bodies never overlap";
    EXPECT_EQ(npc->_state, Npc::S::ATTACK);
    EXPECT_LT(player->hp(), before) << "struck in reach";
    EXPECT_NEAR(npc->global_position().y, 0.0f, 0.05f);
}

}  // namespace
