// Mana shield, unload, silence, forbid heal, lost, slows and the cleanse: what each does
// in the intake, in movement and in casting, whom the casts reach, and when they end.
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "game/combat/burn.h"
#include "game/combat/control_effects.h"
#include "game/combat/healing.h"
#include "game/combat/poison.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/slows.h"
#include "game/combat/transfer_skills.h"
#include "support/unit_fixture.h"

namespace {

namespace se = game::skill_effects;
using testing_support::CombatTest;
using testing_support::TestUnit;
using testing_support::UnitKind;

// Entries without numbers, such as mana_shield, lost and slow, run on the skills' defaults, which
// the tests pin: 20 s, 5 s, and 10 s at 0.7. The percentages in weak_slow say how much is taken
// away, so 0.1 leaves a multiplier of 0.9.
constexpr const char* SKILLS = R"({
    "mana_shield": {"buff": "mana_shield"},
    "unload": {"buff": "unload", "unload_duration": 10, "unload_phys_reduce": 0.5, "unload_magic_reduce": 0.3},
    "silence": {"buff": "silence", "target_mode": "cone_enemies", "cone_distance": 5, "cone_angle": 120},
    "forbid_heal": {"buff": "forbid_heal", "cast_range": 2},
    "plague": {"buff": "forbid_heal_area", "target_mode": "self_enemies", "forbid_heal_radius": 4},
    "cleanse": {"buff": "cleanse", "target_mode": "self_ally_lowest", "cleanse_radius": 4},
    "angel_light": {"buff": "cleanse", "target_mode": "self_allies", "cleanse_all": true},
    "lost": {"buff": "lost", "target_mode": "cone_enemies", "cone_distance": 4},
    "slow": {"buff": "slow", "target_mode": "cone_enemies"},
    "weak_slow": {"buff": "slow", "target_mode": "cone_enemies", "slow_move_percent": 0.1, "slow_attack_percent": 0.1, "slow_duration": 2},
    "stance": {"buff": "stat_mod", "self_mod": {"defense": 1.5, "attack": 0.7}, "mod_duration": 30},
    "fireball": {"magic_percent": 1.0}
})";

class ControlEffectsTest : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(SKILLS);
    }
    TestUnit* player() {
        TestUnit* p = spawn(UnitKind::Player, 0, 0, "Player");
        p->max_hp = 1000;
        p->hp_now = 1000;
        return p;
    }
    // The faction makes it the player's enemy. Health defaults to 1000, so the hits in these tests
    // do not kill.
    TestUnit* monster(float x, float z, double hp = 1000) {
        TestUnit* m = spawn(UnitKind::Character, x, z, "Monster");
        m->faction = "monsters";
        m->max_hp = hp;
        m->hp_now = hp;
        return m;
    }
    static void frames(eng::SceneTree& t, int n) {
        for (int i = 0; i < n; ++i) t.step(1.0 / 60.0);
    }
};

TEST_F(ControlEffectsTest, AManaShieldPaysHitsOneForOneAndEarnsTheAttackerNoThreat) {
    TestUnit* attacker = player();
    TestUnit* u = monster(3, 0);
    u->max_mana = 100;
    u->mana_now = 50;
    // This hit before the shield also leaves threat behind, so the later check compares against
    // threat_before and not against 0.
    EXPECT_EQ(u->take_damage(30, attacker), 30.0) << "without the shield mana is untouched";
    EXPECT_EQ(u->mana(), 50.0);
    const double threat_before = u->get_threat_score(attacker);

    EXPECT_TRUE(se::apply(u, "mana_shield"));
    EXPECT_DOUBLE_EQ(se::mana_shield_left(u), 20.0);
    // 50 mana pays for 50 of the 100, one for one. The other 50 reaches health and is the value
    // returned.
    EXPECT_DOUBLE_EQ(u->take_damage(100, attacker), 50.0);
    EXPECT_EQ(u->mana(), 0.0);
    EXPECT_DOUBLE_EQ(u->get_threat_score(attacker) - threat_before, 50.0) << "only what passed the mana counts";
    ASSERT_EQ(u->mana_absorb_numbers.size(), 1u);
    EXPECT_DOUBLE_EQ(u->mana_absorb_numbers[0], 50.0);

    // The first number is the physical part and the second the magic part, so this hit is purely
    // magical.
    EXPECT_DOUBLE_EQ(u->take_skill_damage(0, 40, attacker, false, "fireball"), 40.0) << "an empty pool lets hits through";
    EXPECT_TRUE(se::has_mana_shield(u)) << "and the shield runs on";
    u->mana_now = 100;
    EXPECT_EQ(u->take_skill_damage(0, 40, attacker, false, "fireball"), 0.0) << "magic is paid from mana too";
    EXPECT_DOUBLE_EQ(u->mana(), 60.0);

    // 21 seconds is past the shield's 20. The unit still has 60 mana, so the full 30 coming back
    // shows that it is the shield, and not an empty pool, that decides.
    se::tick(u, 21);
    EXPECT_FALSE(se::has_mana_shield(u));
    EXPECT_DOUBLE_EQ(se::absorb_by_mana(u, 30), 30.0);
}

TEST_F(ControlEffectsTest, AnUnloadCutsEachKindByItsShareUntilItEnds) {
    TestUnit* u = monster(0, 0);
    EXPECT_TRUE(se::apply(u, "unload"));
    EXPECT_TRUE(u->unload_icon) << "the icon shows at once";
    EXPECT_DOUBLE_EQ(u->take_damage(100), 50.0);
    // Each part is cut by its own share: 100 x (1 - 0.5) + 100 x (1 - 0.3) = 50 + 70 = 120.
    EXPECT_DOUBLE_EQ(u->take_skill_damage(100, 100), 120.0);
    se::tick(u, 10.5);
    EXPECT_FALSE(u->unload_icon);
    EXPECT_EQ(se::unload_phys_reduce(u), 0.0);
    EXPECT_DOUBLE_EQ(u->take_damage(100), 100.0);

    // The second unload is ended early by hand instead of by time, and must take its icon and both
    // reductions with it in the same way.
    se::apply(u, "unload");
    se::clear_unload(u);
    EXPECT_FALSE(se::is_unloading(u));
    EXPECT_FALSE(u->unload_icon);
    EXPECT_DOUBLE_EQ(u->take_damage(100), 100.0);
}

TEST_F(ControlEffectsTest, ConeCastsReachTheEnemiesInFrontForTheirTime) {
    TestUnit* caster = player();
    // Both stand 3 away, within the cone lengths of 5 and 4, so direction alone separates them.
    TestUnit* front = monster(0, 3);
    TestUnit* behind = monster(0, -3);
    EXPECT_TRUE(se::apply(caster, "silence"));
    EXPECT_DOUBLE_EQ(se::get_timer(front, se::SILENCE_KEY), 5.0);
    EXPECT_FALSE(se::is_silenced(behind));
    EXPECT_FALSE(se::can_cast_now(front, "fireball"));
    se::tick(front, 6);
    EXPECT_TRUE(se::can_cast_now(front, "fireball"));

    EXPECT_TRUE(se::apply(caster, "lost"));
    EXPECT_DOUBLE_EQ(se::get_timer(front, se::LOST_KEY), 5.0);
    EXPECT_FALSE(se::is_confused(behind));
    eng::Node* mark = front->find_child(se::LOST_MARK_NAME);
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->is_in_group(std::string(se::LOST_FX_GROUP)));
    EXPECT_TRUE(se::has_debuff(front));
    // No frames have been stepped since the first cast, so the fans of silence and lost are both
    // still there.
    EXPECT_EQ(tree.get_nodes_in_group(std::string(se::CONE_FAN_FX_GROUP)).size(), 2u) << "one fan per cast";

    se::tick(front, 6);
    end_frame();
    EXPECT_EQ(front->find_child(se::LOST_MARK_NAME), nullptr);
    EXPECT_FALSE(se::has_debuff(front));
    // 40 frames are two thirds of a second, by which time both fans must have removed themselves.
    frames(tree, 40);
    EXPECT_TRUE(tree.get_nodes_in_group(std::string(se::CONE_FAN_FX_GROUP)).empty());
}

TEST_F(ControlEffectsTest, ALostUnitMovesTheOtherWay) {
    TestUnit* u = monster(0, 0);
    se::apply_lost(u, 5);
    struct Row {
        glm::vec3 in, out;
    };
    // Only the horizontal part is turned round. In the last row x and z change sign while y stays
    // -3, so a confused unit still falls downwards. A flipped 0 may become -0, which compares
    // equal to 0.
    const Row rows[] = {{{0, 0, -1}, {0, 0, 1}}, {{-1, 0, 0}, {1, 0, 0}}, {{2, -3, 1}, {-2, -3, -1}}};
    for (const Row& r : rows) EXPECT_EQ(se::confused_dir(u, r.in), r.out);
    se::clear_lost(u);
    end_frame();
    EXPECT_EQ(se::confused_dir(u, {0, 0, -1}), glm::vec3(0, 0, -1));
    EXPECT_EQ(u->find_child(se::LOST_MARK_NAME), nullptr);
    // Without a unit the direction comes back unchanged.
    EXPECT_EQ(se::confused_dir(nullptr, {1, 0, 0}), glm::vec3(1, 0, 0));
}

TEST_F(ControlEffectsTest, ForbidHealReachesTheEnemyInFrontOrEveryoneAround) {
    TestUnit* caster = player();
    caster->reach = 2;
    TestUnit* front = monster(0, 1.5);
    EXPECT_TRUE(se::apply(caster, "forbid_heal"));
    EXPECT_DOUBLE_EQ(se::get_timer(front, se::FORBID_HEAL_KEY), 10.0);
    EXPECT_EQ(tree.get_nodes_in_group(std::string(se::FORBID_HEAL_FX_GROUP)).size(), 1u);
    // The first target is removed before the area cast, so the checks that follow rest on units
    // that have not yet been forbidden healing.
    front->queue_free();
    end_frame();

    TestUnit* a = monster(2.2f, 0);
    // This one stands behind the caster, which tells the area cast apart from a cone. Both near
    // monsters are within the radius of 4, and the third at 7 is not.
    TestUnit* b = monster(0, -2.8f);
    TestUnit* c = monster(7, 0);
    EXPECT_TRUE(se::apply(caster, "plague"));
    EXPECT_TRUE(se::is_forbid_heal(a));
    EXPECT_TRUE(se::is_forbid_heal(b));
    EXPECT_FALSE(se::is_forbid_heal(c));
    EXPECT_EQ(se::heal_unit(a, 50), 0.0);
}

TEST_F(ControlEffectsTest, ACleanseClearsEveryDebuffButKeepsAMixedStance) {
    TestUnit* caster = player();
    TestUnit* ally = spawn_pet(caster, 0, 1.5f, 0);
    ally->max_hp = 1000;
    // 400 of 1000 health makes this pet the one that a cleanse aimed at the lowest ally picks.
    ally->hp_now = 400;
    ally->stun = 2;
    // Modifier and mark are put on by separate calls, so the cleanse has to take away both the
    // halved stats and the mark.
    se::apply_stat_mod(ally, {}, {}, 10, 0.5);
    se::_weaken_mark(ally);
    se::apply_slow(ally, 10, 0.7, 0.7);
    se::apply_timer(ally, se::SILENCE_KEY, 5);
    se::apply_timer(ally, se::FORBID_HEAL_KEY, 5);
    se::apply_lost(ally, 5);
    game::burn::apply(ally);
    game::burn::apply(ally);
    game::poison::apply(ally);
    EXPECT_TRUE(se::has_debuff(ally));
    // The stance raises defense by half and lowers attack to 0.7. A modifier with a gain in it is
    // not counted as a debuff, so a cleanse has no claim on it.
    EXPECT_TRUE(se::apply(caster, "stance"));
    EXPECT_FALSE(se::has_debuff(caster)) << "a stance with a drawback is no debuff";

    EXPECT_TRUE(se::apply(caster, "cleanse"));
    EXPECT_FALSE(se::has_debuff(ally));
    EXPECT_EQ(ally->stun, 0.0);
    // Stun is a plain field on the unit, so setting it to 0 does not update the label. The cleanse
    // has to ask for that refresh itself.
    EXPECT_GT(ally->stun_label_refreshes, 0);
    EXPECT_EQ(game::burn::stacks_of(ally), 0);
    EXPECT_EQ(game::poison::stacks_of(ally), 0);
    EXPECT_EQ(se::slow_left(ally), 0.0);
    EXPECT_DOUBLE_EQ(se::attack_speed_mult(ally), 1.0);
    // Marks and spheres are looked up after the frame ends, once pending removals are done.
    end_frame();
    for (std::string_view mark : {se::WEAKEN_MARK_NAME, se::SLOW_MARK_NAME, se::LOST_MARK_NAME})
        EXPECT_EQ(ally->find_child(mark), nullptr) << mark;
    for (std::string_view sphere : {std::string_view("BurnVisual"), std::string_view("PoisonVisual")})
        EXPECT_EQ(se::shown_status_sphere(ally, sphere), nullptr) << sphere;
    EXPECT_GT(se::stat_mod_left(caster), 0.0) << "the caster keeps its stance";
    EXPECT_EQ(tree.get_nodes_in_group(std::string(se::CLEANSE_FX_GROUP)).size(), 1u);

    TestUnit* second = spawn_pet(caster, 1, -1.5f, 0);
    // Both allies are stunned again, and stun serves as the sign of who was reached: the single
    // cleanse frees one, angel_light with cleanse_all frees both.
    ally->stun = 1;
    second->stun = 1;
    EXPECT_TRUE(se::apply(caster, "cleanse"));
    EXPECT_TRUE(ally->stun == 0.0 && second->stun == 1.0) << "a single cleanse takes the one lowest in health";
    ally->stun = 1;
    EXPECT_TRUE(se::apply(caster, "angel_light"));
    EXPECT_EQ(ally->stun, 0.0);
    EXPECT_EQ(second->stun, 0.0);
}

TEST_F(ControlEffectsTest, ASlowReplacesTheLastOneAndBothSpeedsReadIt) {
    TestUnit* caster = player();
    TestUnit* front = monster(0, 3);
    TestUnit* behind = monster(0, -3);
    front->stats.set("attack_speed", 0.1);
    EXPECT_TRUE(se::apply(caster, "slow"));
    EXPECT_DOUBLE_EQ(se::slow_left(front), 10.0);
    // Attack speed is (1 + 0.1) x 0.7 = 0.77. Move speed is the base of 2 x 0.7 = 1.4.
    EXPECT_NEAR(se::total_attack_speed(front), 0.77, 1e-12);
    EXPECT_NEAR(se::effective_move_speed(front), 1.4, 1e-12);
    EXPECT_EQ(se::slow_left(behind), 0.0);

    // The old slow has 10 s and a multiplier of 0.7, the new one 2 s and 0.9. Neither the stronger
    // nor the longer survives: the last cast takes over whole, and the mark is reused.
    EXPECT_TRUE(se::apply(caster, "weak_slow"));
    EXPECT_DOUBLE_EQ(se::slow_left(front), 2.0) << "a weaker, shorter slow still replaces";
    EXPECT_NEAR(se::move_speed_mult(front), 0.9, 1e-12);
    int marks = 0;
    for (eng::Node* c : front->children()) marks += c->name() == se::SLOW_MARK_NAME;
    EXPECT_EQ(marks, 1);

    se::tick(front, 2.5);
    end_frame();
    EXPECT_DOUBLE_EQ(se::total_attack_speed(front), 1.1);
    EXPECT_EQ(front->find_child(se::SLOW_MARK_NAME), nullptr);
}

TEST_F(ControlEffectsTest, MoveAndAttackSpeedKeepTheirCapAndFloor) {
    TestUnit* u = monster(0, 0);
    struct Row {
        const char* what;
        double speed_stat;
        int poison_stacks;
        double move_mult;
        double expected;
    };
    // The base speed is 2. The third row fixes the order: (2 + 18) x 0.5 = 10, while capping at 12
    // first would give 6. Poison is subtracted as a flat amount before the slow: (2 - 2 x 0.3) x
    // 0.5 = 0.7, while the other order would give 0.4. In the last row 2 - 10 - 0.9 is below 0 and
    // stops there.
    const Row rows[] = {
        {"+20 speed stops at the cap", 20, 0, 1.0, 12.0},
        {"+3 speed stays below it", 3, 0, 1.0, 5.0},
        {"the cap comes after the slow", 18, 0, 0.5, 10.0},
        {"poison before the slow", 0, 2, 0.5, 0.7},
        {"never below 0", -10, 3, 1.0, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        u->stats.set("speed", r.speed_stat);
        // Poison stacks add up on the shared unit, so they are wiped before each row. The slow
        // needs no such step, as applying one replaces the last.
        game::poison::reset();
        for (int i = 0; i < r.poison_stacks; ++i) game::poison::apply(u);
        se::apply_slow(u, 5, 1.0, r.move_mult);
        EXPECT_NEAR(se::effective_move_speed(u), r.expected, 1e-9);
    }

    u->stats.set("attack_speed", -5);
    // (1 - 5) x 0.7 is negative, so the floor takes over and attack speed stays at
    // ATTACK_SPEED_FLOOR.
    se::apply_slow(u, 5, 0.7, 1.0);
    EXPECT_DOUBLE_EQ(se::total_attack_speed(u), se::ATTACK_SPEED_FLOOR);

    // Multipliers are clamped at both ends: 0 is raised to SLOW_MULT_MIN so that attacks never
    // stop outright, and 1.5 is lowered to 1.
    se::apply_slow(u, 5, 0.0, 1.5);
    EXPECT_DOUBLE_EQ(se::attack_speed_mult(u), se::SLOW_MULT_MIN);
    EXPECT_DOUBLE_EQ(se::move_speed_mult(u), 1.0) << "a slow never makes a unit faster";
    // A fresh unit is used because the first one still carries a slow, which would hide whether
    // the one of 0 seconds took hold.
    TestUnit* other = monster(3, 0);
    se::apply_slow(other, 0, 0.5, 0.5);
    EXPECT_EQ(se::slow_left(other), 0.0) << "a slow of no time is none";
}

}  // namespace
