// Friend and foe, who an effect may hit, how a hit reaches bodies of every kind, and
// where a forced move stops.
#include <gtest/gtest.h>

#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/combat/skill_fx.h"
#include "support/unit_fixture.h"

namespace {

namespace fx = game::skill_fx;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Checks who counts as friend or foe, which bodies a hit may reach, what a hit delivers and where
// a forced move ends. The relation tests set groups, owners, threat and targets by hand and ask
// is_enemy_of in both directions, since its answer is not always the same both ways. Damage goes
// through hit_skill and deal_damage, whose results are compared with the amounts put in. The
// displacement and shape-query tests work on real collision bodies and need a physics step after
// placing them before they ask.
class SkillFxTest : public CombatTest {
protected:
    /// A clone takes its caster's side at birth and keeps it.
    TestUnit* spawn_clone(TestUnit* caster, float x = 0, float z = 0) {
        TestUnit* clone = spawn(UnitKind::Character, x, z, "Clone");
        clone->owner = caster;
        // The side is copied as a value, so it no longer depends on the owner link, which breaks
        // once the caster is gone.
        clone->faction = fx::_own_group(caster);
        return clone;
    }
    // The box is centred on the given point, so a face lies half the size away from it. Layer 1
    // keeps it apart from the units that the shape queries look for.
    eng::StaticBody3D* add_wall(const glm::vec3& centre, const glm::vec3& size) {
        auto* wall = scene->make_child<eng::StaticBody3D>("Wall");
        wall->set_collision_layer(1);
        wall->set_position(centre);
        wall->make_child<eng::CollisionShape3D>(eng::Shape::box(size));
        return wall;
    }
};

TEST_F(SkillFxTest, FriendAndFoeFollowGroupsPartiesEngagementCitizensAndTheAutoCombatVeto) {
    TestUnit* player = spawn(UnitKind::Player, 0, 0, "Player");
    TestUnit* pet = spawn_pet(player, 0, 1, 0);
    TestUnit* pet2 = spawn_pet(player, 1, -1, 0);
    TestUnit* monster = spawn(UnitKind::Character, 5, 0, "Monster");
    monster->unit_race = "orc";
    TestUnit* villager = spawn(UnitKind::Character, 6, 0, "Villager");
    TestUnit* citizen = spawn(UnitKind::Character, 7, 0, "Citizen");
    citizen->citizen = true;
    TestUnit* other = spawn(UnitKind::Character, 8, 0, "Other");
    TestUnit* dummy = spawn(UnitKind::PracticeTarget, 9, 0, "Dummy");
    TestUnit* building = spawn(UnitKind::Building, 10, 0, "Hall");

    // Planted before the cases run: threat between two characters makes them foes, and this entry
    // checks that the party rule comes first.
    pet->threat[player->id()] = 50;  // friendly fire never makes foes of a party

    struct Case {
        const char* what;
        TestUnit* a;
        TestUnit* b;
        bool enemy;
    };
    // Most pairs appear in both orders, because an answer for a and b does not prove the one for b
    // and a. Citizens stay neutral to the player and its pets from either side.
    const Case cases[] = {
        {"a pet and its player", pet, player, false},
        {"the player and its pet", player, pet, false},
        {"sibling pets", pet, pet2, false},
        {"the player against any character", player, villager, true},
        {"a character against the player", villager, player, true},
        {"a pet against a character", pet, monster, true},
        {"two idle characters", monster, villager, false},
        {"a citizen and the player", citizen, player, false},
        {"the player and a citizen", player, citizen, false},
        {"a citizen and a pet", citizen, pet, false},
        {"a pet and a citizen", pet, citizen, false},
        {"a citizen and an idle character", citizen, other, false},
        {"the practice target, in no group", monster, dummy, true},
        {"a building, in no group", player, building, true},
        {"a building against the dummy", building, dummy, true},
        {"a unit and itself", monster, monster, false},
    };
    for (const Case& c : cases) EXPECT_EQ(fx::is_enemy_of(c.a, c.b), c.enemy) << c.what;
    EXPECT_TRUE(fx::is_enemy_of(nullptr, monster)) << "an effect whose shooter is gone is hostile to all";
    EXPECT_FALSE(fx::is_enemy_of(monster, nullptr));
    EXPECT_TRUE(fx::is_party_member(pet, pet2));
    EXPECT_FALSE(fx::_is_player_side(nullptr));

    // Engagement: once one character holds threat on, or targets, another, both are foes.
    other->threat[villager->id()] = 1;
    EXPECT_TRUE(fx::is_enemy_of(villager, other));
    EXPECT_TRUE(fx::is_enemy_of(other, villager));
    other->threat.clear();
    // There is no threat between these two, so the target alone has to make them foes, again both
    // ways.
    villager->target = monster;
    EXPECT_TRUE(fx::is_enemy_of(monster, villager));
    EXPECT_TRUE(fx::is_enemy_of(villager, monster));

    // While the player's automatic combat is on, humans (and units without a race) are spared.
    player->auto_combat = true;
    EXPECT_FALSE(fx::is_enemy_of(player, villager));
    EXPECT_TRUE(fx::is_enemy_of(player, monster));
    EXPECT_TRUE(fx::is_enemy_of(villager, player)) << "the veto is the player's alone";
    // Only the race changes, so it alone decides; the spelling with a capital letter counts as
    // human too.
    monster->unit_race = "Human";
    EXPECT_FALSE(fx::is_enemy_of(player, monster));
}

TEST_F(SkillFxTest, ClonesKeepTheirCastersSideThroughGenerationsAndDeaths) {
    TestUnit* player = spawn(UnitKind::Player, 0, 0, "Player");
    TestUnit* pet = spawn_pet(player, 0, 1, 0);
    std::vector<TestUnit*> line{player};
    // Each clone is made from the one before, so line[1] to line[4] are four generations and only
    // the first has the player itself as owner.
    for (int generation = 0; generation < 4; ++generation) line.push_back(spawn_clone(line.back()));
    eng::NodeRef<TestUnit> youngest(line.back());
    // Leaves line[3] with an owner that no longer exists. Its side, and that of the clone after
    // it, must come from the copied faction.
    line[2]->queue_free();  // a middle generation dies
    end_frame();

    for (int g = 1; g <= 4; ++g) {
        // This unit was freed above, so its pointer must not be touched again.
        if (g == 2) continue;
        EXPECT_EQ(fx::_own_group(line[size_t(g)]), "player") << g;
        EXPECT_FALSE(fx::is_enemy_of(line[size_t(g)], player)) << g;
        EXPECT_FALSE(fx::is_enemy_of(player, line[size_t(g)])) << g;
    }
    EXPECT_FALSE(fx::is_enemy_of(pet, youngest.get()));

    TestUnit* monster = spawn(UnitKind::Character, 5, 0, "Monster");
    TestUnit* monster_clone = spawn_clone(monster, 6, 0);
    EXPECT_EQ(fx::_own_group(monster_clone), "npc");
    EXPECT_TRUE(fx::is_enemy_of(player, monster_clone));
    EXPECT_TRUE(fx::is_enemy_of(monster_clone, player));
    EXPECT_TRUE(fx::is_party_member(monster_clone, monster)) << "a clone's party holds its caster";
    // The owner link runs from clone to caster only, so a party check that starts at the caster
    // does not find the clone.
    EXPECT_FALSE(fx::is_party_member(monster, monster_clone)) << "but not the other way round";

    // A unit owned by an ungrouped owner shares the owner's own group.
    TestUnit* dummy = spawn(UnitKind::PracticeTarget, 9, 0, "Dummy");
    TestUnit* minion = spawn(UnitKind::PracticeTarget, 9, 1, "Minion");
    // Neither of the two is in a group. The minion takes the name built from its owner's id, not
    // from its own, so the two end up on one side.
    minion->owner = dummy;
    EXPECT_EQ(fx::_own_group(minion), "own_" + std::to_string(dummy->id()));
}

// One flag changes at a time and stealth is taken back before the unit dies, so each refusal has a
// single cause.
TEST_F(SkillFxTest, OnlyLivingVisibleEnemyBodiesCanBeHitAndACorpseCannotSoakAHit) {
    TestUnit* player = spawn(UnitKind::Player);
    TestUnit* monster = spawn(UnitKind::Character, 2, 0);
    EXPECT_TRUE(fx::is_targetable(player, monster));
    monster->stealthed = true;
    EXPECT_FALSE(fx::is_targetable(player, monster));
    monster->stealthed = false;
    monster->dead = true;  // a character corpse still standing in the scene
    EXPECT_FALSE(fx::is_targetable(player, monster));
    EXPECT_FALSE(fx::is_targetable(player, player));

    // The top of this slab lies at y = 0, right under the units. It is a body like theirs, but a
    // hit must not treat it as one.
    eng::StaticBody3D* ground = add_wall({0, -0.5f, 0}, {20, 1, 20});
    EXPECT_FALSE(fx::is_unit_body(ground));
    EXPECT_FALSE(fx::is_targetable(player, ground));

    TestUnit* other = spawn(UnitKind::Character, 3, 0);
    TestUnit* idle = spawn(UnitKind::Character, 4, 0);
    EXPECT_FALSE(fx::is_targetable(other, idle)) << "a character's fireball spares a character that fights nobody";
    EXPECT_TRUE(fx::is_targetable(other, player));
}

TEST_F(SkillFxTest, HitsReachEveryKindOfBodyAndThePlayersPetsJoinIn) {
    TestUnit* player = spawn(UnitKind::Player, 0, 0, "Player");
    TestUnit* monster = spawn(UnitKind::Character, 2, 0, "Monster");
    TestUnit* dummy = spawn(UnitKind::PracticeTarget, 3, 0, "Dummy");
    TestUnit* hall = spawn(UnitKind::Building, 4, 0, "Hall");
    // Enough health that no target dies on the way, so a later refusal cannot come from a dead
    // body.
    for (TestUnit* u : {monster, dummy, hall}) u->hp_now = 1000;

    // Physical and magic parts add up: 30 + 20 = 50 for each kind of body, although they take the
    // damage through different operations.
    EXPECT_DOUBLE_EQ(fx::hit_skill(monster, 30, 20, player, false, "fireball"), 50.0);
    EXPECT_DOUBLE_EQ(fx::hit_skill(dummy, 30, 20, player, false, "fireball"), 50.0);
    EXPECT_DOUBLE_EQ(fx::hit_skill(hall, 30, 20, player, false, "fireball"), 50.0);
    EXPECT_EQ(monster->skill_ids_received.back(), "fireball");
    EXPECT_EQ(dummy->skill_ids_received.back(), "") << "the dummy's damage operations take no skill id";
    EXPECT_EQ(hall->skill_ids_received.back(), "fireball") << "a building takes the skill hit as one amount";

    // A hit with nothing in it still deals 1, and the pets are told of it too; it is the fourth
    // entry in the list below.
    EXPECT_DOUBLE_EQ(fx::hit_skill(monster, 0, 0, player, false), 1.0);
    EXPECT_EQ(player->assisted, (std::vector<eng::NodeId>{monster->id(), dummy->id(), hall->id(), monster->id()}))
        << "the player's pets are told of every hit, even one of no damage";

    // Emptied so that the next calls can be judged alone. A hit on oneself, a missing side and a
    // body that is no unit must all leave the list empty.
    player->assisted.clear();
    fx::notify_pet_assist(player, player);
    fx::notify_pet_assist(nullptr, monster);
    fx::notify_pet_assist(player, nullptr);
    auto* rock = add_wall({9, 0, 9}, {1, 1, 1});
    EXPECT_DOUBLE_EQ(fx::hit_skill(rock, 10, 10, player, false), 0.0);
    EXPECT_TRUE(player->assisted.empty());
    fx::hit_skill(player, 5, 0, monster, false);
    EXPECT_TRUE(monster->assisted.empty()) << "a character forwards nothing";
    EXPECT_EQ(fx::hit_skill(nullptr, 10, 10, player, false), 0.0);

    EXPECT_DOUBLE_EQ(fx::deal_damage(monster, 10, 0, player, false), 10.0);
    // The rock has no critical stats to roll with, so the factor of 1.25 comes back unchanged and
    // without a critical hit.
    const game::CritRoll plain = fx::roll_crit(rock, 1.25, monster);
    EXPECT_DOUBLE_EQ(plain.dmg, 1.25);
    EXPECT_FALSE(plain.crit);
    // 5.0 lies far above a certain chance of 1, so the outcome does not depend on luck.
    monster->stats.set("crit", 5.0);
    EXPECT_TRUE(fx::roll_crit(monster, 1.0, player).crit) << "a unit rolls with its own critical stats";
}

TEST_F(SkillFxTest, FacingIsTheFlatModelAxis) {
    TestUnit* u = spawn(UnitKind::Player);
    EXPECT_EQ(fx::unit_forward(u), glm::vec3(0, 0, 1));
    u->face(1, 0);
    const glm::vec3 f = fx::unit_forward(u);
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.z, 0.0f, 1e-5f);
    // A pitch of 1.2 rad leaves about 0.36 of the axis in the ground plane (cos 1.2). The fixed
    // forward direction is returned then, as it is for null.
    u->set_rotation({1.2f, 0.0f, 0.0f});  // pitched far forward: the flat axis is too short
    EXPECT_EQ(fx::unit_forward(u), glm::vec3(0, 0, 1));
    EXPECT_EQ(fx::unit_forward(nullptr), glm::vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(fx::hit_y_offset(), 0.8f);
}

TEST_F(SkillFxTest, AForcedMoveStopsShortOfWallsButPassesThroughUnits) {
    TestUnit* mover = spawn(UnitKind::Character, 0, 0, "Mover");
    mover->set_capsule(0.35f, 1.8f);
    TestUnit* blocker = spawn(UnitKind::Character, 4, 0, "Blocker");
    blocker->set_capsule(0.35f, 1.8f);
    // Shapes placed since the last step are not yet part of the physics world. Without this the
    // move would be free simply because nothing was found.
    tree.step_physics_once();

    // The second argument is a target position, not an offset. The blocker at x = 4 stands right
    // on the way to x = 8 and must not stop the move.
    EXPECT_EQ(fx::clamp_displacement(mover, {8, 0, 0}), glm::vec3(8, 0, 0)) << "characters are never obstacles";

    add_wall({-3.3f, 1, 0}, {1, 2, 4});  // its face is 2.8 to the west
    tree.step_physics_once();
    const glm::vec3 blink = fx::clamp_displacement(mover, {-5, 0, 0});
    // The stop leaves the capsule's radius and a gap of 0.1 to the wall: -2.8 + 0.35 + 0.1 =
    // -2.35.
    EXPECT_NEAR(blink.x, -2.35f, 1e-3f);
    EXPECT_NEAR(blink.z, 0.0f, 1e-5f);

    // Only 0.4 is left to the face, less than the 0.45 that has to stay free. The move must end at
    // the start and not push the unit backwards.
    mover->set_global_position({-2.4f, 0, 0});  // the face 0.4 away: it stays where it stands
    EXPECT_EQ(fx::clamp_displacement(mover, {-5, 0, 0}), glm::vec3(-2.4f, 0, 0));
    // A move of half a millimetre is passed through as asked, although the wall is near.
    EXPECT_EQ(fx::clamp_displacement(mover, {-2.4f, 0, 0.0005f}), glm::vec3(-2.4f, 0, 0.0005f));
    EXPECT_EQ(fx::clamp_displacement(nullptr, {1, 2, 3}), glm::vec3(1, 2, 3));
}

TEST_F(SkillFxTest, AShapeQueryListsEachBodyOnceWithinItsCapAndMask) {
    TestUnit* caster = spawn(UnitKind::Player, 0, -10, "Caster");
    // Six columns by five rows, spaced 1 apart. The farthest corner is about 3.2 from the centre,
    // well inside the cylinder of radius 6, while the caster at z = -10 stands outside.
    for (int i = 0; i < 30; ++i) {
        TestUnit* u = spawn(UnitKind::Character, float(i % 6) - 2.5f, float(i / 6) - 2.0f);
        u->set_capsule(0.35f, 1.8f);
    }
    TestUnit* dummy = spawn(UnitKind::PracticeTarget, 0, 0.5f, "Dummy");
    dummy->set_capsule(0.35f, 1.8f);
    tree.step_physics_once();

    const eng::Shape cylinder = eng::Shape::cylinder(6.0f, fx::HIT_Y_SPAN);
    const eng::Transform3D at{glm::mat3(1.0f), glm::vec3(0, fx::HIT_Y_CENTER, 0)};
    const std::vector<eng::Node*> hits = fx::query_units(caster, cylinder, at, fx::PLAYER_SKILL_MASK);
    // More bodies overlap the cylinder than the default cap lets through, so the size of the
    // result has to be the cap itself.
    EXPECT_EQ(hits.size(), size_t(fx::DEFAULT_MAX_HITS));
    // Compares every pair, since a body listed twice would take the same hit twice.
    for (size_t i = 0; i < hits.size(); ++i)
        for (size_t j = i + 1; j < hits.size(); ++j) ASSERT_NE(hits[i], hits[j]);

    // The cap of 100 is above the 31 bodies present, so only the mask can have reduced the result
    // to the dummy.
    const std::vector<eng::Node*> dummies = fx::query_units(caster, cylinder, at, 2, 100);
    EXPECT_EQ(dummies, std::vector<eng::Node*>{dummy}) << "the mask picks the layer";
    EXPECT_TRUE(fx::query_units(nullptr, cylinder, at, 6).empty());
}

}  // namespace
