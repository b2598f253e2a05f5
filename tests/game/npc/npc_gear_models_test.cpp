// The gear a monster body shows: the mount records of the monster, flying and boss
// tables, scaled to each body, and a boss's axe lying along the body whatever the bone.

#include <glm/geometric.hpp>

#include "game/npc/monster.h"
#include "game/npc/monster_boss.h"
#include "game/npc/monster_flying.h"
#include "npc_fixture.h"

namespace {

using game::Monster;
using game::Npc;
using testing_support::NpcTest;

// Fixture for bodies spawned from the game's own type ids, so the mount tables are read on the
// same classes the game would build for those types.
class NpcGearModels : public NpcTest {
protected:
    // Spawns a type at x and casts it to the class a test needs. EXPECT_TRUE records a failed cast
    // but doesn't end the test, so a null pointer can come back; callers must ASSERT on the result
    // before using it.
    template <class Body>
    Body* body_of(const char* type, float x) {
        Body* body = dynamic_cast<Body*>(spawn_npc(type, {x, 0, 0}));
        EXPECT_TRUE(body) << type;
        return body;
    }
};

// Compares each component within an absolute tolerance. The small default matters because some
// expected scales are tiny: with a factor of 0.02 the boss's golden helmet comes to 0.008 * 0.02 *
// 1.15 = 0.000184, which a tolerance of 0.01 could not tell from zero.
void expect_vec(const glm::vec3& got, const glm::vec3& want, float tol = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

TEST_F(NpcGearModels, MountRecordsFollowTheBodysTableAndItsScale) {
    Monster* raider = body_of<Monster>("orc_raider", 0);
    auto* demon = body_of<game::MonsterFlying>("demon", 8);
    auto* boss = body_of<game::MonsterBoss>("orc_boss", 16);
    ASSERT_TRUE(raider && demon && boss);
    // One factor per body, as each follows its own model scale. By the formula checked for the
    // raider, a model scale of 1 gives 2 / (1 * 100) = 0.02, so its sword's x offset is -0.25 *
    // 0.02 = -0.005. The expected values below are built from these factors, so they hold if a
    // model is rescaled.
    const float fr = float(raider->_mount_factor()), fd = float(demon->_mount_factor()), fb = float(boss->_mount_factor());
    EXPECT_FLOAT_EQ(fr, float(2.0 / (raider->model_scale * 100.0)));

    // Pairs a record the body returned with the one expected. Rotations are in degrees and never
    // take the factor. Offsets and scales do, except the boss sword's offset, which is given in
    // model space and takes only the 1.2 enlargement.
    struct Case {
        const char* what;
        Monster::GearMount got;
        glm::vec3 offset, rot, scale;
        bool model_space;
    } cases[] = {
        {"the monster's sword, right", raider->_weapon_mount("sword", "right"), {-0.25f * fr, 0, 0.1f * fr}, {90, 0, 0},
         glm::vec3(fr), false},
        {"the monster's bow, left", raider->_weapon_mount("bow", "left"), {0.16f * fr, -0.23f * fr, 0.045f * fr},
         {0, 50, 0}, glm::vec3(fr), false},
        {"the monster's golden axe", raider->_weapon_mount("axe_double_golden", "right"), {-0.25f * fr, 0, 0.1f * fr},
         {90, 0, 0}, glm::vec3(0.28f * fr), false},
        {"the monster's golden claymore", raider->_weapon_mount("claymore_golden", "right"), {-0.25f * fr, 0, 0},
         {90, 0, 0}, glm::vec3(0.12f * fr), false},
        {"the monster's default hat", raider->_hat_mount("hat"), {0.09f * fr, 0.38f * fr, 0.08f * fr}, {0, 0, 0},
         glm::vec3(0.2f * fr), false},
        {"the monster's cape", raider->_armor_mount("cape_black"), {0, 0.12f * fr, -0.02f * fr}, {0, 0, 0},
         glm::vec3(0.42f, 0.48f, 0.25f) * fr, false},
        {"the monster's mage necklace", raider->_accessory_mount("mage_necklace_black"), {0, -0.25f * fr, 0.05f * fr},
         {0, 0, 0}, glm::vec3(0.03f * fr), false},
        {"the flyer's staff", demon->_weapon_mount("staff", "right"), {-0.5f * fd, -0.15f * fd, 0.22f * fd}, {90, 0, 0},
         glm::vec3(0.3f * fd), false},
        {"the flyer's golden axe, as the monster's", demon->_weapon_mount("axe_double_golden", "right"),
         {-0.25f * fd, 0, 0.1f * fd}, {90, 0, 0}, glm::vec3(0.28f * fd), false},
        {"the flyer's default hat", demon->_hat_mount("hat"), {0.09f * fd, 0, -0.1f * fd}, {-90, 0, 0},
         glm::vec3(0.18f * fd), false},
        {"the flyer's glove, unturned", demon->_weapon_mount("mage_glove_black", "left"), {0, 0, 0}, {0, 0, 0},
         glm::vec3(fd), false},
        {"the boss's golden sword, in model space", boss->_weapon_mount("gold_sword", "right"),
         glm::vec3(0.08f, 0, 0.09f) * 1.2f, {90, 0, 0}, glm::vec3(0.3f * fb * 100.0f * 1.2f), true},
        {"the boss's golden armour", boss->_armor_mount("armor_golden"), {0, 0.1f * fb, -0.01f * fb}, {0, 0, 0},
         glm::vec3(0.4f, 0.25f, 0.62f) * fb * 1.8f, false},
        {"the boss's golden helmet", boss->_hat_mount("helmet_golden"), glm::vec3(0.02f, 0.65f, 0) * fb, {0, 0, 0},
         glm::vec3(0.008f * fb * 1.15f), false},
        {"the boss's plain hat", boss->_hat_mount("hat"), glm::vec3(0.09f, 0.58f, 0.08f) * fb, {0, 0, 0},
         glm::vec3(0.2f * fb), false},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the checks inside expect_vec would otherwise
        // report the same lines for every case.
        SCOPED_TRACE(c.what);
        expect_vec(c.got.offset, c.offset);
        expect_vec(c.got.rot_deg, c.rot);
        expect_vec(c.got.scale, c.scale);
        EXPECT_EQ(c.got.model_space, c.model_space);
    }
    // A bound that doesn't lean on the formula in the table: 0.008 * 1.15 * fb stays below 0.001
    // as long as the boss's factor is under about 0.108.
    EXPECT_LT(boss->_hat_mount("helmet_golden").scale.x, 0.001f);
}

TEST_F(NpcGearModels, ABossAxeLiesAlongTheBodyWhateverTheHandBone) {
    auto* boss = body_of<game::MonsterBoss>("orc_boss", 0);
    ASSERT_TRUE(boss);
    // The worn stats are filled in by hand because _equip_weapon is handed only a side and a type;
    // the call then builds the visible weapon.
    boss->_equip_right_stats = eng::Dict{{"type", "axe_double_golden"}, {"level", 1}};
    boss->_equip_weapon("right", "axe_double_golden");
    ASSERT_TRUE(boss->_attach_right.get());
    // Exactly one child is required first, so that taking the first child below is sure to take
    // the axe.
    ASSERT_EQ(boss->_attach_right->child_count(), 1);
    auto* axe = dynamic_cast<eng::Node3D*>(boss->_attach_right->children()[0]);
    ASSERT_TRUE(axe);
    // Column 1 of the basis is the axe's own Y axis in world space and column 2 of the model's is
    // its Z axis. Both carry scale, so they are normalized before their directions are compared.
    const glm::vec3 up = glm::normalize(axe->global_basis()[1]);
    const glm::vec3 forward = glm::normalize(boss->_model->global_basis()[2]);
    expect_vec(up, forward, 0.01f);

    // A sword mounted on the boss is big enough to see.
    boss->_equip_weapon("right", "gold_sword");
    // A step passes before the children are counted again. The count must still be 1: the sword
    // takes the axe's place instead of hanging beside it.
    step();
    ASSERT_EQ(boss->_attach_right->child_count(), 1);
    auto* sword = dynamic_cast<eng::Node3D*>(boss->_attach_right->children()[0]);
    ASSERT_TRUE(sword);
    // The length of a basis column is the world scale along that axis, with every parent's scale
    // already multiplied in.
    EXPECT_GT(glm::length(sword->global_basis()[0]), 0.5f);
}

}  // namespace
