// Taunt, weaken, ally shield and blink as casts, and what they show.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/combat/buff_skills.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "support/unit_fixture.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// No entry for taunt gives a radius or strength, so that cast runs on the skill's own defaults.
// The entry empty_shield has a duration but no shield_magic_percent, which makes it a shield worth
// 0.
constexpr const char* SKILLS = R"({
    "taunt": {"buff": "taunt"},
    "weaken": {"buff": "weaken", "weaken_duration": 8, "weaken_mult": 0.5},
    "ally_shield": {"buff": "ally_shield", "shield_magic_percent": 0.8, "shield_duration": 6},
    "empty_shield": {"buff": "ally_shield", "shield_duration": 6},
    "blink": {"buff": "blink", "blink_distance": 5}
})";

class BuffSkillsTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(SKILLS);
    }
    // The tests' expected numbers rest on these stats: a taunt is worth the 800 maximum health,
    // and an ally shield is 0.8 x 100 magic attack = 80.
    TestUnit* player(float x = 0, float z = 0) {
        TestUnit* p = spawn(UnitKind::Player, x, z, "Player");
        p->max_hp = 800;
        p->hp_now = 800;
        p->stats.set("magic_attack", 100);
        return p;
    }
    // The faction makes it an enemy of the player. Attack 50 and defense 40 become 25 and 20 under
    // the weaken_mult of 0.5.
    TestUnit* monster(float x, float z) {
        TestUnit* m = spawn(UnitKind::Character, x, z, "Monster");
        m->faction = "monsters";
        m->stats.set("attack", 50);
        m->stats.set("defense", 40);
        return m;
    }
    int in_group(std::string_view group) const { return int(tree.get_nodes_in_group(std::string(group)).size()); }
};

TEST_F(BuffSkillsTest, ATauntIsWorthTheCastersMaximumHealthToEnemiesInItsRadius) {
    TestUnit* caster = player();
    // The two distances bracket the default taunt radius: 2 must lie inside it and 6 outside.
    TestUnit* near = monster(2, 0);
    TestUnit* far = monster(6, 0);
    TestUnit* pet = spawn_pet(caster, 0, 1, 0);
    EXPECT_TRUE(se::apply(caster, "taunt"));
    EXPECT_DOUBLE_EQ(near->get_threat_score(caster), 800.0);
    EXPECT_EQ(far->get_threat_score(caster), 0.0);
    EXPECT_EQ(pet->get_threat_score(caster), 0.0) << "a pet is no enemy of its owner";
    EXPECT_EQ(in_group(se::TAUNT_FX_GROUP), 1);

    // With no maximum health the second taunt adds 0, so the score stays at 800. No frame passes
    // between the casts, so the first pulse is still in the group and the count reaches 2.
    caster->max_hp = 0;
    se::apply(caster, "taunt");
    EXPECT_DOUBLE_EQ(near->get_threat_score(caster), 800.0) << "a taunt worth nothing adds nothing";
    EXPECT_EQ(in_group(se::TAUNT_FX_GROUP), 2) << "but its pulse still shows";
}

TEST_F(BuffSkillsTest, WeakenTakesTheEnemyInFrontAndEndsWithItsModifier) {
    TestUnit* caster = player();
    // The caster is never turned, and its facing is then +z: the monster at z 2 is in front and
    // the one at z -2 is behind.
    TestUnit* front = monster(0, 2);
    TestUnit* behind = monster(0, -2);
    EXPECT_TRUE(se::apply(caster, "weaken"));
    EXPECT_DOUBLE_EQ(front->_total_stat("attack"), 25.0);
    EXPECT_DOUBLE_EQ(front->_total_stat("defense"), 20.0);
    EXPECT_DOUBLE_EQ(behind->_total_stat("attack"), 50.0);
    ASSERT_NE(front->find_child(se::WEAKEN_MARK_NAME), nullptr);
    EXPECT_TRUE(front->find_child(se::WEAKEN_MARK_NAME)->is_in_group(std::string(se::WEAKEN_FX_GROUP)));
    se::apply(caster, "weaken");
    EXPECT_EQ(in_group(se::WEAKEN_FX_GROUP), 1) << "one mark per unit";

    // 8.5 seconds is past the weaken_duration of 8. The frame has to end before the lookup so that
    // the mark's removal has taken effect.
    se::tick(front, 8.5);
    end_frame();
    EXPECT_DOUBLE_EQ(front->_total_stat("attack"), 50.0);
    EXPECT_EQ(front->find_child(se::WEAKEN_MARK_NAME), nullptr);
}

TEST_F(BuffSkillsTest, AnAllyShieldGoesToEveryAllyAroundAndNeedsMagic) {
    TestUnit* caster = player();
    TestUnit* ally = spawn_pet(caster, 0, 2, 0);
    TestUnit* enemy = monster(1, 0);
    // The threat entry is what marks this monster as fighting the caster. It stands nearer than
    // the pet, so distance cannot be what keeps the shield from it.
    enemy->add_threat(caster, 5);
    EXPECT_TRUE(se::apply(caster, "ally_shield"));
    for (TestUnit* u : {caster, ally}) {
        EXPECT_DOUBLE_EQ(u->shield, 80.0);
        EXPECT_DOUBLE_EQ(u->shield_max, 80.0);
        EXPECT_DOUBLE_EQ(u->shield_timer, 6.0);
    }
    EXPECT_EQ(enemy->shield, 0.0) << "a unit that fights the caster is no ally";
    EXPECT_EQ(in_group(se::ALLY_SHIELD_FX_GROUP), 2);

    // Lowering the timer to 1 makes a wrong refresh visible: if the empty shield were applied, the
    // timer would jump back to 6.
    ally->shield_timer = 1;
    EXPECT_TRUE(se::apply(caster, "empty_shield"));
    EXPECT_DOUBLE_EQ(ally->shield_timer, 1.0) << "a shield of nothing does nothing";
    EXPECT_EQ(in_group(se::ALLY_SHIELD_FX_GROUP), 2) << "and shows nothing";
}

TEST_F(BuffSkillsTest, ABlinkJumpsAlongTheFacingAndStopsShortOfAWall) {
    TestUnit* caster = player();
    caster->face(1, 1);
    EXPECT_TRUE(se::apply(caster, "blink"));
    const glm::vec3 moved = caster->global_position();
    EXPECT_NEAR(glm::length(moved), 5.0f, 0.35f);
    // A dot product of unit vectors above 0.99 keeps the jump within about 8 degrees of the
    // diagonal facing.
    EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(glm::vec3(1, 0, 1))), 0.99f);
    int flashes = 0;
    // Each flash is matched by the start of its name, so siblings whose names carry a suffix are
    // counted too.
    for (eng::Node* c : scene->children()) flashes += c->name().starts_with("BlinkFlash");
    EXPECT_EQ(flashes, 2) << "one where it left, one where it landed";

    TestUnit* runner = spawn(UnitKind::Character, 0, 0, "Runner");
    runner->set_capsule(0.35f, 1.8f);
    auto* wall = scene->make_child<eng::StaticBody3D>("Wall");
    wall->set_collision_layer(1);
    wall->set_position({0, 1, 3.5f});  // its face is 3 ahead
    // The box is 1 deep and centred at z 3.5, so its near side is at 3.5 - 0.5 = 3, across the
    // path of a blink of 5.
    wall->make_child<eng::CollisionShape3D>(eng::Shape::box({4, 2, 1}));
    // The wall has just been added, so physics runs one step before the blink has to find it.
    tree.step_physics_once();
    se::_blink(runner, 5);
    EXPECT_GT(runner->global_position().z, 0.5f);
    EXPECT_LT(runner->global_position().z, 3.0f);

    // No usable facing, no distance: no move and no flash.
    runner->set_global_position({0, 0, 0});
    // A pitch of about a quarter turn points the facing straight along the vertical, which leaves
    // no horizontal direction to jump in.
    runner->set_rotation({-1.5707f, 0, 0});
    se::_blink(runner, 5);
    se::_blink(caster, 0);
    se::_blink(caster, -3);
    EXPECT_EQ(runner->global_position(), glm::vec3(0, 0, 0));
    EXPECT_EQ(caster->global_position(), moved);
}

}  // namespace
