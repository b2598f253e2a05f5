// Whom skills act on: the death test, enemy and ally lists, the frontal pick, cones and
// radii, the target modes and the pre-check of computer-controlled casters.
#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "game/combat/skill_targeting.h"
#include "support/unit_fixture.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;
using Units = std::vector<eng::Node*>;

// Builds a skill entry from JSON text. Keys left out of the text stay absent, which is how the
// tests reach the default mode, radius and angle.
eng::Dict entry(const char* json) { return eng::json::parse(json).value.as_dict(); }

class TargetingTest : public CombatTest {
protected:
    TestUnit* player = nullptr;
    // The player stands at the origin and at first faces along positive z, so a unit at (0, 2) is
    // ahead of it and one at (0, -2) behind.
    void SetUp() override {
        CombatTest::SetUp();
        player = spawn(UnitKind::Player, 0, 0, "Player");
    }
    // Monsters and villagers are both of the Character kind. The race set here does not by itself
    // make a monster an enemy, as the friendship test shows.
    TestUnit* monster(float x, float z, const char* name = "Monster") {
        TestUnit* m = spawn(UnitKind::Character, x, z, name);
        m->unit_race = "orc";
        return m;
    }
};

TEST_F(TargetingTest, ACorpseIsNeitherAllyNorPickAndAMissingUnitCountsAsDead) {
    TestUnit* corpse = monster(1.5f, 0, "Corpse");
    corpse->dead = true;
    corpse->hp_now = 0;
    EXPECT_FALSE(se::is_dead(player));
    EXPECT_TRUE(se::is_dead(corpse));
    EXPECT_TRUE(se::is_dead(nullptr));
    EXPECT_FALSE(se::is_friendly_to(corpse, player));
    EXPECT_EQ(se::allies_in_radius(player, 4), Units{player});

    // The corpse's 0 is lower than the player's 10, so only the death test can keep it from being
    // picked.
    player->hp_now = 10;
    EXPECT_EQ(se::_lowest_hp_unit({corpse, player}), player);
    EXPECT_EQ(se::_lowest_hp_unit({}), nullptr);
}

// Friendship ends when the other unit targets a member of the caster's party, or when threat
// stands between them in either direction. Each cause is cleared before the next is set, so every
// check on the wolf rests on a single cause.
TEST_F(TargetingTest, SupportSkillsCountEveryoneFriendlyWhoIsNotFightingTheCastersParty) {
    TestUnit* pet = spawn_pet(player, 0, 1, 0);
    TestUnit* villager = spawn(UnitKind::Character, 1.5f, 0, "Villager");
    TestUnit* wolf = monster(2, 1, "Wolf");

    EXPECT_TRUE(se::is_friendly_to(villager, player));
    EXPECT_TRUE(se::is_friendly_to(wolf, player)) << "a monster that fights nobody";
    EXPECT_EQ(se::allies_in_radius(player, 4), (Units{player, pet, villager, wolf})) << "the caster first, then scan order";

    // Threat is kept on the unit that was hit, under the id of the one that hit it.
    villager->threat[player->id()] = 10;  // the player hit it
    EXPECT_FALSE(se::is_friendly_to(villager, player));
    wolf->target = pet;
    EXPECT_FALSE(se::is_friendly_to(wolf, player)) << "fighting the pet is fighting the player";
    wolf->target.reset();
    pet->threat[wolf->id()] = 5;
    EXPECT_FALSE(se::is_friendly_to(wolf, player));
    pet->threat.clear();
    wolf->threat[pet->id()] = 5;
    EXPECT_FALSE(se::is_friendly_to(wolf, player));
    wolf->threat.clear();
    // The threat is on the player but the question is asked for the pet, so the party rule has to
    // work from both sides.
    wolf->threat[player->id()] = 5;
    EXPECT_FALSE(se::is_friendly_to(wolf, pet));

    // Threat inside the party is ignored, in contrast to the same entry on the villager above.
    pet->threat[player->id()] = 50;
    EXPECT_TRUE(se::is_friendly_to(pet, player)) << "a party member stays friendly while it holds threat on the caster";
    EXPECT_TRUE(se::is_friendly_to(player, pet));
    EXPECT_EQ(se::allies_in_radius(player, 4).at(1), pet);
}

TEST_F(TargetingTest, SingleTargetsAndConesTakeOnlyWhatStandsInFront) {
    TestUnit* ahead = monster(0, 2, "Ahead");
    TestUnit* behind = monster(0, -2, "Behind");
    const eng::Dict single = entry(R"({"buff": "forbid_heal", "cast_range": 4})");
    EXPECT_EQ(se::nearest_frontal_enemy(player, 4), ahead);
    EXPECT_EQ(se::skill_targets(player, single), Units{ahead});
    EXPECT_EQ(se::skill_targets(player, entry(R"({"cast_range": 4})")), Units{ahead}) << "no mode means enemy";
    // An unknown mode finds nobody and does not fall back to the enemy mode, which only a missing
    // mode does.
    EXPECT_EQ(se::skill_targets(player, entry(R"({"target_mode": "everyone"})")), Units{});

    // Beside is 1 away and Nearer about 0.71, so Nearer wins at first. Once it is gone, Beside at
    // 0.9 beats Ahead at 2, although its direction is square to the player's facing.
    TestUnit* beside = monster(1, 0, "Beside");
    TestUnit* nearer = monster(0.5f, 0.5f, "Nearer");
    EXPECT_EQ(se::nearest_frontal_enemy(player, 4), nearer);
    beside->set_global_position({0.9f, 0, 0});
    nearer->queue_free();
    end_frame();
    EXPECT_EQ(se::nearest_frontal_enemy(player, 4), beside) << "the sideways line counts as in front";
    beside->queue_free();
    end_frame();

    ahead->set_global_position({0, 0, 3});
    behind->set_global_position({0, 0, -3});
    EXPECT_EQ(se::_cone_enemies(player, entry(R"({"cone_distance": 5, "cone_angle": 120})")), Units{ahead});
    // A cone of 120 degrees reaches 60 to each side. Edge stands on that border at distance 3,
    // about (2.6, 1.5), and is moved a ten-thousandth inwards so that float rounding cannot push
    // it out.
    TestUnit* edge = monster(3 * std::sin(float(M_PI) / 3) - 1e-4f, 3 * std::cos(float(M_PI) / 3) + 1e-4f, "Edge");
    EXPECT_EQ(se::_cone_enemies(player, entry(R"({"cone_angle": 120})")), (Units{ahead, edge}));
    // An angle above the full circle takes in every direction. The list comes in spawn order, not
    // by distance or angle.
    EXPECT_EQ(se::_cone_enemies(player, entry(R"({"cone_angle": 720})")), (Units{ahead, behind, edge}));
    EXPECT_EQ(se::_cone_enemies(player, entry(R"({"cone_angle": 0})")), Units{ahead}) << "1 degree at the least";

    player->face(0, -1);
    EXPECT_EQ(se::_cone_enemies(player, entry(R"({})")), Units{behind}) << "the cone turns with the caster";
}

TEST_F(TargetingTest, RadiusListsAreFlatAndIncludeTheirEdge) {
    TestUnit* a = monster(2.2f, 0, "A");
    TestUnit* b = monster(0, 2.8f, "B");
    TestUnit* high = monster(0, -4, "High");
    // Its height of 6 is ignored. On the ground it is exactly 4 away, the default radius, so it
    // also proves that the edge belongs to the circle.
    high->set_global_position({0, 6, -4});
    TestUnit* far = monster(7, 0, "Far");
    EXPECT_EQ(se::skill_targets(player, entry(R"({"target_mode": "self_enemies"})")), (Units{a, b, high}));

    TestUnit* pet = spawn_pet(player, 0, 0, 3);
    TestUnit* seven = monster(0, 7, "Seven");
    monster(12, 0, "Twelve");
    // This mode reaches 8 by default, so the units at 7 are now in and the one at 12 stays out.
    // The pet is listed among the enemies because the mode does not ask about friendship.
    const Units around = se::skill_targets(player, entry(R"({"target_mode": "self_units"})"));
    EXPECT_EQ(around, (Units{a, b, high, far, pet, seven})) << "friend or foe, never the caster";
    EXPECT_EQ(se::units_in_radius(nullptr, 8), Units{});

    EXPECT_DOUBLE_EQ(se::melee_reach_of(player), 1.0) << "at least 1";
    // The unit's own reach and its melee_range stat add up, 1.5 + 0.5 = 2. A cast_range of 0 falls
    // back to this melee reach, while a positive one replaces it.
    a->reach = 1.5;
    a->stats.set("melee_range", 0.5);
    EXPECT_DOUBLE_EQ(se::melee_reach_of(a), 2.0);
    EXPECT_DOUBLE_EQ(se::cast_reach(a, entry(R"({"cast_range": 0})")), 2.0);
    EXPECT_DOUBLE_EQ(se::cast_reach(a, entry(R"({"cast_range": 6})")), 6.0);
}

TEST_F(TargetingTest, EachModeSearchesItsOwnRadius) {
    struct Case {
        const char* json;
        double radius;
    };
    // Where two radius keys stand together, neither the larger nor the smaller wins as such: 3
    // beats 9 in the third row and 9 beats 2 in the fourth. The order of the keys decides. A
    // single-target mode has no search radius and gives 0, even with a cast_range.
    const Case cases[] = {
        {R"({"target_mode": "self_enemies", "forbid_heal_radius": 6})", 6},
        {R"({"target_mode": "self_enemies"})", 4},
        {R"({"target_mode": "self_allies", "cleanse_radius": 3, "mana_gift_radius": 9})", 3},
        {R"({"target_mode": "self_ally_lowest", "mana_gift_radius": 9, "transfusion_radius": 2})", 9},
        {R"({"target_mode": "self_ally_lowest", "transfusion_radius": 2})", 2},
        {R"({"target_mode": "self_units"})", 8},
        {R"({"target_mode": "cone_enemies"})", 5},
        {R"({"target_mode": "enemy", "cast_range": 9})", 0},
        {R"({})", 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(se::mode_radius(entry(c.json)), c.radius) << c.json;
}

TEST_F(TargetingTest, GiftsListAlliesInNeedButNotTheCaster) {
    player->max_mana = 200;
    // The caster's 10 is less than the 20 of Low, so the caster would come first if the list did
    // not leave it out.
    player->mana_now = 10;
    TestUnit* low = spawn(UnitKind::Character, 1, 0, "Low");
    TestUnit* high = spawn(UnitKind::Character, -1, 0, "High");
    TestUnit* full = spawn(UnitKind::Character, 0, 1, "Full");
    for (TestUnit* u : {low, high, full}) u->max_mana = 200;
    low->mana_now = 20;
    high->mana_now = 90;
    full->mana_now = 200;
    const eng::Dict gift = entry(R"({"buff": "mana_gift", "target_mode": "self_ally_lowest"})");
    const Units needy = se::skill_targets(player, gift);
    EXPECT_EQ(needy, (Units{low, high}));
    EXPECT_EQ(se::_lowest_mana_unit(needy), low);
    EXPECT_TRUE(se::has_skill_target(player, gift));
    player->mana_now = 0;
    EXPECT_FALSE(se::has_skill_target(player, gift)) << "a caster without mana has nothing to give";

    // The buff decides what need means. For a transfusion it is missing hit points, so only Low is
    // listed, and High with its missing mana is not.
    low->hp_now = 40;
    const eng::Dict blood = entry(R"({"buff": "transfusion", "target_mode": "self_ally_lowest"})");
    EXPECT_EQ(se::skill_targets(player, blood), Units{low});
    // A buff that gives nothing to an ally has no notion of need, so the list stays empty although
    // allies stand in range.
    EXPECT_EQ(se::skill_targets(player, entry(R"({"buff": "taunt", "target_mode": "self_ally_lowest"})")), Units{});

    low->stun = 2;
    EXPECT_EQ(se::skill_targets(player, entry(R"({"buff": "cleanse", "target_mode": "self_ally_lowest"})")), Units{low});
    // High and Full are within the radius too but carry no control effect, so they are left out.
    // The stunned caster comes first, unlike in the gift lists above, which never hold it.
    player->stun = 1;
    EXPECT_EQ(se::skill_targets(player, entry(R"({"target_mode": "self_allies"})")), (Units{player, low}))
        << "a cleanse's list holds the caster too";
}

TEST_F(TargetingTest, AComputerControlledCasterChecksItsTargetBeforeCasting) {
    TestUnit* foe = monster(0, 1.5f, "Foe");
    foe->max_hp = 100;
    // The share of health left is tested on the target, 30 of 100 against 31 of 100, though the
    // foe is in range both times.
    const eng::Dict execute = entry(R"({"buff": "execute", "target_mode": "self_units", "cast_range": 3})");
    foe->hp_now = 30;
    EXPECT_TRUE(se::has_skill_target(player, execute)) << "exactly 30 % may be executed";
    foe->hp_now = 31;
    EXPECT_FALSE(se::has_skill_target(player, execute));

    // Here the caster's own health is tested. The foe does not move between the two checks, so
    // only the step from 26 to 25 of 100 changes the answer.
    const eng::Dict boom = entry(R"({"buff": "self_destruct"})");
    player->max_hp = 100;
    player->hp_now = 26;
    EXPECT_FALSE(se::has_skill_target(player, boom)) << "above a quarter of its health, whoever stands near";
    player->hp_now = 25;
    EXPECT_TRUE(se::has_skill_target(player, boom));

    // Burning or draining mana needs a target that has some, and 5 points are enough.
    foe->mana_now = 0;
    EXPECT_FALSE(se::has_skill_target(player, entry(R"({"buff": "mana_burn", "cast_range": 3})")));
    foe->mana_now = 5;
    EXPECT_TRUE(se::has_skill_target(player, entry(R"({"buff": "mana_drain", "cast_range": 3})")));
    EXPECT_TRUE(se::has_skill_target(player, entry(R"({"buff": "life_drain", "cast_range": 3})")));
    EXPECT_TRUE(se::has_skill_target(player, entry(R"({"buff": "silence", "target_mode": "cone_enemies"})")));
    // The foe is the only candidate, so its death alone turns the life drain from allowed to
    // refused.
    foe->dead = true;
    EXPECT_FALSE(se::has_skill_target(player, entry(R"({"buff": "life_drain", "cast_range": 3})")));
}

}  // namespace
