// Mana and life transfers, self-destruct, mana burn, execution, the thunder strike, the
// revive passive and the cast check, with the shipped entries where the game fixes them.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "game/combat/control_effects.h"
#include "game/combat/revive.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/transfer_skills.h"
#include "support/unit_fixture.h"
#include "game/base/floating_text_pool.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// The tests give units hand-written health and mana, run a skill by its id or call an effect
// helper directly, and compare the points left with numbers worked out in advance. The fixture's
// helpers build those units and look for what a skill shows: floating texts and nodes in effect
// groups. Where a case needs unusual values, use_skills swaps the skill table before the cast;
// casts of shipped skills depend on the shipped numbers, so changing those entries changes the
// results expected here.
class TransferSkillsTest : public CombatTest {
protected:
    // Writes health and mana straight into the fields after the spawn, so a test can start from
    // any state without damage or healing running. Mana defaults to 0 of 0.
    TestUnit* unit(UnitKind kind, float x, float z, double hp, double max_hp, double mana = 0, double max_mana = 0,
                   const char* name = "Unit") {
        TestUnit* u = spawn(kind, x, z, name);
        u->hp_now = hp;
        u->max_hp = max_hp;
        u->mana_now = mana;
        u->max_mana = max_mana;
        return u;
    }
    TestUnit* monster(float x, float z, double hp = 1000) {
        TestUnit* m = unit(UnitKind::Character, x, z, hp, 1000, 100, 100, "Monster");
        m->faction = "monsters";
        return m;
    }
    bool shows_text(std::string_view text) const {
        for (eng::Label3D* label : game::floating_text_pool::showing(scene))
            if (label->text == text) return true;
        return false;
    }
    eng::MeshInstance3D* transfer_line() const {
        auto members = tree.get_nodes_in_group(std::string(se::TRANSFER_FX_GROUP));
        return members.empty() ? nullptr : dynamic_cast<eng::MeshInstance3D*>(members.front());
    }
};

TEST_F(TransferSkillsTest, AManaGiftGoesToTheAllyLowestInManaPoints) {
    TestUnit* caster = unit(UnitKind::Player, 0, 0, 100, 100, 100, 200, "Player");
    TestUnit* low = spawn_pet(caster, 0, 1.5f, 0);
    low->max_mana = 200;
    low->mana_now = 20;
    TestUnit* higher = spawn_pet(caster, 1, 3, 0);
    higher->max_mana = 200;
    higher->mana_now = 90;

    // The caster gives up all 100 points but four fifths arrive: 20 + 80 = 100. The pet at 90 gets
    // nothing, so the gift goes to one ally and is not shared out.
    EXPECT_TRUE(se::apply(caster, "mana_gift"));
    EXPECT_EQ(caster->mana(), 0.0);
    EXPECT_DOUBLE_EQ(low->mana(), 100.0);
    EXPECT_DOUBLE_EQ(higher->mana(), 90.0);
    EXPECT_TRUE(shows_text("+80 MP"));
    eng::MeshInstance3D* line = transfer_line();
    ASSERT_NE(line, nullptr);
    auto* material = dynamic_cast<eng::StandardMaterial*>(line->material_override.get());
    EXPECT_GT(material->albedo_color.b, 0.8f) << "mana is blue";
    EXPECT_LT(material->albedo_color.r, 0.5f);

    // Nobody misses mana: nothing is spent.
    caster->mana_now = 50;
    low->mana_now = 200;
    higher->mana_now = 200;
    EXPECT_TRUE(se::apply(caster, "mana_gift"));
    EXPECT_DOUBLE_EQ(caster->mana(), 50.0);
}

TEST_F(TransferSkillsTest, ATransfusionHealsTheWeakestAllyAndCostsHalfTheCastersHealth) {
    TestUnit* caster = unit(UnitKind::Player, 0, 0, 200, 400, 70, 100, "Player");
    TestUnit* weak = spawn_pet(caster, 0, 1.5f, 0);
    weak->max_hp = 400;
    weak->hp_now = 100;
    TestUnit* full = spawn_pet(caster, 1, -1.5f, 0);
    full->max_hp = 400;
    full->hp_now = 400;

    // The price is half of the current 200, not of the 400 maximum, and 80 % of those 100 points
    // arrive: 100 + 80 = 180.
    EXPECT_TRUE(se::apply(caster, "transfusion"));
    EXPECT_DOUBLE_EQ(caster->hp(), 100.0);
    EXPECT_DOUBLE_EQ(weak->hp(), 180.0);
    EXPECT_DOUBLE_EQ(full->hp(), 400.0);
    EXPECT_DOUBLE_EQ(caster->mana(), 70.0);
    EXPECT_TRUE(shows_text("-100 HP"));
    eng::MeshInstance3D* line = transfer_line();
    ASSERT_NE(line, nullptr);
    auto* material = dynamic_cast<eng::StandardMaterial*>(line->material_override.get());
    EXPECT_GT(material->albedo_color.r, 0.8f) << "life is red";
    EXPECT_LT(material->albedo_color.g, 0.4f);
    EXPECT_LT(material->albedo_color.b, 0.45f);

    // The cost does not depend on the heal landing: the caster drops from 100 to 50 and gets
    // nothing back.
    se::apply_timer(weak, se::FORBID_HEAL_KEY, 10);
    EXPECT_TRUE(se::apply(caster, "transfusion"));
    EXPECT_DOUBLE_EQ(weak->hp(), 180.0) << "forbid heal refuses it";
    EXPECT_DOUBLE_EQ(caster->hp(), 50.0) << "and the caster has paid";
}

TEST_F(TransferSkillsTest, AGiverThatGivesEverythingStaysAliveAtZero) {
    // A cost of 4 asks for 400 % of the health and is cut to what is there. Of the 300 paid, 80 %
    // arrives: 10 + 240 = 250. The entry names no share, so the 80 % is a default.
    use_skills(R"({"all_in": {"buff": "transfusion", "target_mode": "self_ally_lowest", "hp_cost_percent": 4}})");
    TestUnit* caster = unit(UnitKind::Character, 0, 0, 300, 300);
    TestUnit* ally = unit(UnitKind::Character, 1, 0, 10, 1000);
    EXPECT_TRUE(se::apply(caster, "all_in"));
    EXPECT_EQ(caster->hp(), 0.0);
    EXPECT_FALSE(caster->is_dead()) << "a direct write never kills";
    EXPECT_DOUBLE_EQ(ally->hp(), 250.0);
}

TEST_F(TransferSkillsTest, ASelfDestructBlastsEveryoneWithinItsRadiusAndKillsTheCaster) {
    TestUnit* caster = unit(UnitKind::Character, 0, 0, 100, 100, 40, 100);
    caster->faction = "monsters";
    TestUnit* friend_near = monster(3, 0);
    TestUnit* player = unit(UnitKind::Player, 0, -7, 1000, 1000, 0, 0, "Player");
    // Twelve metres is outside the blast while the player at seven is inside, so the radius lies
    // between the two.
    TestUnit* far = monster(12, 0);
    EXPECT_TRUE(se::apply(caster, "self_destruct"));
    EXPECT_DOUBLE_EQ(friend_near->hp(), 300.0) << "500 physical and 200 magic, friend or foe";
    EXPECT_DOUBLE_EQ(player->hp(), 300.0);
    EXPECT_DOUBLE_EQ(far->hp(), 1000.0);
    EXPECT_EQ(caster->mana(), 0.0);
    EXPECT_TRUE(caster->is_dead());
    EXPECT_EQ(tree.get_nodes_in_group(std::string(se::BLAST_FX_GROUP)).size(), 1u);

    TestUnit* alone = unit(UnitKind::Character, 40, 40, 50, 50);
    EXPECT_TRUE(se::apply(alone, "self_destruct"));
    EXPECT_TRUE(alone->is_dead()) << "it dies with nobody around too";
}

TEST_F(TransferSkillsTest, AManaBurnBurnsATenthAndDealsItAsMagic) {
    TestUnit* caster = unit(UnitKind::Player, 0, 0, 100, 100, 100, 100, "Player");
    TestUnit* target = monster(0, 3);
    // A tenth of 100 mana is 10, and the same 10 points come off the health. With no mana left the
    // cast still succeeds but deals 0.
    EXPECT_TRUE(se::apply(caster, "mana_burn"));
    EXPECT_DOUBLE_EQ(target->mana(), 90.0);
    EXPECT_DOUBLE_EQ(target->hp(), 990.0);
    target->mana_now = 0;
    EXPECT_TRUE(se::apply(caster, "mana_burn"));
    EXPECT_DOUBLE_EQ(target->hp(), 990.0) << "nothing burned, nothing dealt";
    EXPECT_EQ(tree.get_nodes_in_group(std::string(se::MANA_BURN_FX_GROUP)).size(), 2u) << "the flash shows anyway";
}

TEST_F(TransferSkillsTest, TheExecutionChanceFollowsItsCurve) {
    const eng::Dict entry = game::skill_db::get_skill_entry("execute");
    struct Row {
        double share, chance;
    };
    // Above 0.30 of the health there is no chance, then a flat 0.01, and from 0.15 down to 0.01 a
    // straight line from 0.02 to 0.5. Halfway, at 0.08, that is 0.02 + 0.07 / 0.14 × 0.48 = 0.26.
    // Lower shares stay at 0.5.
    const Row rows[] = {{0.31, 0.0}, {0.30, 0.01}, {0.20, 0.01}, {0.15, 0.02}, {0.08, 0.26},
                        {0.01, 0.5}, {0.004, 0.5}, {0.0, 0.5}};
    for (const Row& r : rows) EXPECT_NEAR(se::execute_chance(entry, r.share), r.chance, 1e-9) << r.share;
    EXPECT_GT(se::execute_chance(entry, 0.14), se::execute_chance(entry, 0.15));
    // Equal low and floor ratios leave the sloping part no width, where interpolating would divide
    // by zero. The share 0.005 lies below both, so it takes the maximum of 4.0, cut to 1.
    const eng::Dict backwards{{"execute_low_ratio", 0.01}, {"execute_floor_ratio", 0.01}, {"execute_max_chance", 4.0}};
    EXPECT_DOUBLE_EQ(se::execute_chance(backwards, 0.005), 1.0) << "chances stay within 0..1";
}

TEST_F(TransferSkillsTest, AnExecutionKillsOnlyAWeakenedTarget) {
    TestUnit* caster = unit(UnitKind::Player, 0, 0, 100, 100, 0, 0, "Player");
    TestUnit* healthy = monster(0, 2);
    for (int i = 0; i < 5; ++i) se::apply(caster, "execute");
    EXPECT_FALSE(healthy->is_dead());
    EXPECT_TRUE(tree.get_nodes_in_group(std::string(se::EXECUTE_FX_GROUP)).empty());

    healthy->hp_now = 50;
    int casts = 0;
    // At 5 % the chance is 0.02 + 0.10 / 0.14 × 0.48, about 0.36 a cast. Sixty misses in a row are
    // rarer than one in a billion, so the limit stops an endless loop without making the test
    // flaky.
    while (!healthy->is_dead() && casts < 60) {
        se::apply(caster, "execute");
        ++casts;
    }
    EXPECT_TRUE(healthy->is_dead()) << "a target at 5 % dies within 60 casts";
    EXPECT_EQ(tree.get_nodes_in_group(std::string(se::EXECUTE_FX_GROUP)).size(), 1u);
}

TEST_F(TransferSkillsTest, AThunderStrikeDealsTheMagicAttackAndStunsForItsTime) {
    TestUnit* attacker = unit(UnitKind::Player, 0, 0, 100, 100, 0, 0, "Player");
    attacker->stats.set("magic_attack", 120);
    TestUnit* target = monster(0, 2);
    const eng::Dict passive = game::skill_db::get_skill_entry("thunder_call");
    const double lost = se::thunder_call(attacker, target, eng::num(passive, "thunder_magic_percent"),
                                         eng::num(passive, "thunder_stun"));
    EXPECT_NEAR(lost, 120.0, 1.5);
    EXPECT_NEAR(target->hp(), 880.0, 1.5);
    EXPECT_DOUBLE_EQ(target->stun, 1.0);
    EXPECT_GE(tree.get_nodes_in_group(std::string(se::THUNDER_FX_GROUP)).size(), 2u) << "the bolt and its flash";

    // Only the flag is set and the health stays near 880, so the 0 comes from the dead state and
    // not from empty health.
    target->dead = true;
    EXPECT_EQ(se::thunder_call(attacker, target, 1.0, 1.0), 0.0);
}

TEST_F(TransferSkillsTest, TheRevivePassiveSavesOnceAPauseIfTheUnitCanPay) {
    struct Case {
        const char* what;
        double mana;
        bool has_passive;
        bool lives;
        double mana_after;
    };
    const Case cases[] = {
        {"200 mana revives with a fifth of its health", 200, true, true, 100},
        {"50 mana is too little: it dies and keeps it", 50, true, false, 50},
        {"without the passive it dies", 200, false, false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestUnit* u = unit(UnitKind::Character, 0, 0, 1, 500, c.mana, 300);
        if (c.has_passive) u->repo = eng::Array{"fireball", "revive"};
        // The blow reports damage even when the passive saves the unit, so a positive return does
        // not mean a death.
        EXPECT_GT(u->take_damage(99999), 0.0);
        EXPECT_EQ(u->is_dead(), !c.lives);
        EXPECT_DOUBLE_EQ(u->mana(), c.mana_after);
        if (c.lives) {
            EXPECT_DOUBLE_EQ(u->hp(), 100.0);
            EXPECT_DOUBLE_EQ(se::revive_cooldown_left(u), 300.0);
            EXPECT_EQ(tree.get_nodes_in_group(std::string(se::REVIVE_FX_GROUP)).size(), 1u);
            // Only 100 of the 300 s pass, so the pause is still running at the second hit.
            se::tick(u, 100);
            u->take_damage(99999);
            EXPECT_TRUE(u->is_dead()) << "a second lethal hit in the pause kills";
        } else {
            EXPECT_EQ(se::revive_cooldown_left(u), 0.0);
        }
        // The free is deferred; ending the frame removes this unit before the next case spawns one
        // on the same spot.
        u->queue_free();
        end_frame();
    }
    TestUnit* holder = unit(UnitKind::Character, 0, 0, 1, 500);
    holder->repo = eng::Array{"revive"};
    ASSERT_TRUE(se::revive_config(holder));
    EXPECT_DOUBLE_EQ(se::revive_config(holder)->pct, 0.2);
}

TEST_F(TransferSkillsTest, ARevivePastTheWholeMaximumStopsAtIt) {
    // The passive is found by its entry's fields, not by the id "revive". A share of 1.5 would
    // give 600, which is capped at 400, and without a mana cost a unit with no mana revives too.
    use_skills(R"({"phoenix": {"passive": true, "revive_hp_percent": 1.5, "revive_cooldown": 10}})");
    TestUnit* u = unit(UnitKind::Pet, 0, 0, 5, 400);
    u->repo = eng::Array{"phoenix"};
    u->take_damage(1000);
    EXPECT_FALSE(u->is_dead());
    EXPECT_DOUBLE_EQ(u->hp(), 400.0);
    se::tick(u, 10);
    EXPECT_EQ(se::revive_cooldown_left(u), 0.0);
}

TEST_F(TransferSkillsTest, DrainsAndKillsGoPastEveryShield) {
    TestUnit* u = unit(UnitKind::Character, 0, 0, 100, 100, 30, 50);
    u->shield = 500;
    se::apply_timer(u, se::INVINCIBLE_KEY, 10);
    EXPECT_DOUBLE_EQ(se::drain_hp(u, 20), 20.0);
    EXPECT_DOUBLE_EQ(u->hp(), 80.0);
    EXPECT_FALSE(u->is_dead());
    // Both calls return the points that really moved: 30 because no more were left, then 50
    // because 80 would pass the maximum.
    EXPECT_DOUBLE_EQ(se::drain_mana(u, 50), 30.0);
    EXPECT_DOUBLE_EQ(se::restore_mana(u, 80), 50.0);
    // Taking the last 80 points kills here, unlike a transfusion's cost, which leaves the giver
    // alive at 0.
    EXPECT_DOUBLE_EQ(se::drain_hp(u, 500), 80.0);
    EXPECT_TRUE(u->is_dead());
    EXPECT_EQ(u->deaths, 1);
    se::kill_unit(u);
    EXPECT_EQ(u->deaths, 1) << "a dead unit is not killed twice";
    for (double nothing : {0.0, -5.0}) {
        EXPECT_EQ(se::drain_hp(u, nothing), 0.0);
        EXPECT_EQ(se::restore_mana(u, nothing), 0.0);
    }
    EXPECT_EQ(se::drain_mana(nullptr, 5), 0.0);
}

TEST_F(TransferSkillsTest, TheCastCheckLooksAtSilenceAndPercentageCosts) {
    use_skills(R"({"gift": {"mana_cost_percent": 1.0}, "blood": {"hp_cost_percent": 0.5}, "bolt": {"mana_cost": 10}})");
    TestUnit* u = unit(UnitKind::Character, 0, 0, 1, 100, 0, 100);
    struct Row {
        const char* skill;
        double hp, mana;
        bool can;
    };
    // A percentage cost needs something to take a share of: gift fails at 0 mana and passes at 5,
    // while blood needs more than 1 point of health. The flat cost of bolt is not looked at, so it
    // passes with 0 mana, and an id without an entry is refused.
    const Row rows[] = {{"gift", 50, 0, false},  {"gift", 50, 5, true},   {"blood", 1, 50, false},
                        {"blood", 1.5, 0, true}, {"bolt", 1, 0, true},    {"missing", 50, 50, false}};
    for (const Row& r : rows) {
        u->hp_now = r.hp;
        u->mana_now = r.mana;
        EXPECT_EQ(se::can_cast_now(u, r.skill), r.can) << r.skill << " " << r.hp << " " << r.mana;
    }
    se::apply_timer(u, se::SILENCE_KEY, 2);
    EXPECT_FALSE(se::can_cast_now(u, "bolt"));
    EXPECT_FALSE(se::can_cast_now(nullptr, "bolt"));
}

}  // namespace
