// Coming back from death: whenever the revive comes, during the fall or long after it,
// and however the cooldown was got past, the body stands again.

#include <gtest/gtest.h>

#include "engine/render/animation_player.h"
#include "engine/render/skeleton3d.h"
#include "support/player_fixture.h"

namespace {

using game::Player;

class PlayerDeath : public testing_support::PlayerTest {
protected:
    /// The head's height in the skeleton's own space: about the same for any standing pose,
    /// far lower for a body on its back.
    static float head_height(Player& p) {
        eng::Skeleton3D* skeleton = p._skeleton.get();
        const int head = skeleton ? skeleton->find_bone("head") : -1;
        return head < 0 ? 0.0f : skeleton->get_bone_global_pose(head).origin.y;
    }
};

TEST_F(PlayerDeath, EveryReviveStandsTheBodyUpWhereverTheFallHadGot) {
    struct Case {
        const char* what;
        double dead_for;
        bool cooldown_cleared_by_ad;
    } cases[] = {
        {"revived while the fall still plays", 0.5, false},
        {"revived from the dialog once the fall is over", 1.3, false},
        {"revived long after", 8.0, false},
        {"a second death, the ad having cleared the cooldown", 1.3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Player* p = spawn("male_a", {0.0f, 0.0f, 0.0f});
        step();
        ASSERT_TRUE(p->_skeleton);
        const float standing = head_height(*p);
        ASSERT_GT(standing, 0.1f);
        if (c.cooldown_cleared_by_ad) {
            p->_die();
            run_for(1.3);
            ASSERT_TRUE(p->revive_in_place());
            run_for(1.0);
            p->_clear_revive_cooldown();  // what the watched ad grants
        }

        p->_die();
        run_for(c.dead_for);
        ASSERT_LT(head_height(*p), standing * 0.8f) << "the fixture shows a fallen body";
        ASSERT_TRUE(p->revive_in_place());
        EXPECT_NEAR(head_height(*p), standing, standing * 0.05f);
        EXPECT_EQ(p->_current_anim, "idle");
        EXPECT_EQ(p->_anim->current_animation(), "idle");

        // Standing, breathing and walking on: no later clip lays him down again.
        run_for(0.7);
        EXPECT_NEAR(head_height(*p), standing, standing * 0.05f);
        press("move_right");
        run_for(0.4);
        press("move_right", false);
        EXPECT_EQ(p->_current_anim, "walk");
        EXPECT_NEAR(head_height(*p), standing, standing * 0.1f);
        p->queue_free();
        step();
    }
}

}  // namespace
