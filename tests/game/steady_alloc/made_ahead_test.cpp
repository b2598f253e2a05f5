// What a fight makes for the first time is made when the body that can cause it is ready:
// a taunt's disc, the poison and burn spheres of every unit that can be hit and room for
// their records; a taunt's list of enemies and stat modifiers' records are kept; and the
// walks of a body leaving the tree borrow their lists; a tree's timers are made with it.
// The program counts every `operator new` of the test's thread.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/scene/node3d.h"
#include "game/base/mesh_pool.h"
#include "game/combat/buff_skills.h"
#include "game/combat/burn.h"
#include "game/combat/effects_made_ahead.h"
#include "game/combat/poison.h"
#include "game/combat/skill_dispatcher.h"
#include "game/combat/skill_effects.h"
#include "game/combat/skill_targeting.h"
#include "game/combat/skill_visuals.h"
#include "game/combat/spreading_discs.h"
#include "support/counted_new.h"
#include "support/unit_fixture.h"

namespace {

using testing_support::CombatTest;
using testing_support::t_news;
using testing_support::TestUnit;
using testing_support::UnitKind;
namespace se = game::skill_effects;

constexpr std::string_view POISON = game::poison::POISON_VISUAL_NAME;
constexpr std::string_view BURN = game::burn::BURN_VISUAL_NAME;

class MadeAhead : public CombatTest {
protected:
    void SetUp() override {
        CombatTest::SetUp();
        use_skills(R"({
            "taunt": {"buff": "taunt", "taunt_radius": 4},
            "poison_mist": {"projectile_script": "scripts/poison_mist", "poison_chance": 0.35},
            "fire_mind": {"passive": true, "burn_chance": 0.3, "burn_dps": 30, "burn_duration": 5},
            "ignite": {"passive": true, "basic_burn_chance": 0.05, "burn_dps": 20, "burn_duration": 4},
            "slash": {"damage_percent": 1}
        })");
    }
    /// A body that becomes ready with these skills, as a monster's ready does.
    TestUnit* ready(UnitKind kind, std::vector<std::string> skills, float x = 0.0f) {
        TestUnit* u = spawn(kind, x, 0.0f, "Body");
        for (const std::string& id : skills) u->repo.push_back(id);
        game::made_ahead::for_body(u, u->repo);
        return u;
    }
    /// A hidden status sphere on the unit (parked, not shown).
    static bool parked_sphere(const eng::Node* unit, std::string_view name) {
        const auto* sphere = dynamic_cast<const eng::Node3D*>(unit->find_child(name, false));
        return sphere && !sphere->is_visible() && !se::shown_status_sphere(unit, name);
    }
    int taunt_discs() const { return game::spreading_discs::kept(tree, "TauntPulse"); }
};

TEST_F(MadeAhead, WhatABodyCanCauseIsMadeHiddenForEveryUnitNowAndLater) {
    struct Row {
        const char* what;
        std::vector<std::string> skills;
        bool poison, burn, taunt;
    };
    const Row rows[] = {
        {"nothing that marks", {"slash"}, false, false, false},
        {"a poison mist", {"slash", "poison_mist"}, true, false, false},
        {"a burning passive", {"fire_mind"}, false, true, false},
        {"burning on basic hits", {"ignite"}, false, true, false},
        {"a taunt", {"taunt"}, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        scene = make_scene();  // a new scene starts with nothing known
        TestUnit* hero = spawn(UnitKind::Player, 0.0f, 0.0f, "Hero");
        TestUnit* knight = spawn(UnitKind::Character, 2.0f, 0.0f, "Knight");
        game::made_ahead::for_body(hero, hero->repo);
        ready(UnitKind::Character, row.skills, 4.0f);
        TestUnit* later = ready(UnitKind::Character, {"slash"}, 6.0f);
        for (const TestUnit* u : {hero, knight, later}) {
            EXPECT_EQ(parked_sphere(u, POISON), row.poison) << u->name();
            EXPECT_EQ(parked_sphere(u, BURN), row.burn) << u->name();
            if (!row.poison) EXPECT_EQ(u->find_child(POISON, false), nullptr) << u->name();
            if (!row.burn) EXPECT_EQ(u->find_child(BURN, false), nullptr) << u->name();
        }
        // The tree keeps discs across scenes, so only the last row has a taunt.
        EXPECT_EQ(taunt_discs(), row.taunt ? 1 : 0);
        if (!row.taunt) continue;
        // A second taunting body finds the disc kept.
        ready(UnitKind::Character, {"taunt"}, 8.0f);
        EXPECT_EQ(taunt_discs(), 1);
    }
}

TEST_F(MadeAhead, FirstStatusAndTauntShowTheKeptNodes) {
    TestUnit* hero = spawn(UnitKind::Player, 0.0f, 0.0f, "Hero");
    TestUnit* caster = ready(UnitKind::Character, {"poison_mist", "fire_mind", "taunt"}, 2.0f);
    tree.step(1.0 / 60.0);
    const int hero_children = hero->child_count();
    const int scene_children = scene->child_count();
    const eng::Node* kept_poison = hero->find_child(POISON, false);

    game::poison::apply(hero, caster);
    game::burn::apply(hero, 10.0, 3.0, 1, caster);
    EXPECT_EQ(static_cast<const eng::Node*>(se::shown_status_sphere(hero, POISON)), kept_poison);
    EXPECT_NE(se::shown_status_sphere(hero, BURN), nullptr);
    EXPECT_EQ(hero->child_count(), hero_children);

    se::_taunt_pulse(caster, 4.0);
    // The kept disc, out of the scene since the frame's end, joins it; no second one is made.
    EXPECT_EQ(scene->child_count(), scene_children + 1);
    EXPECT_EQ(taunt_discs(), 1);
    const auto* disc = dynamic_cast<const eng::Node3D*>(scene->find_child("TauntPulse", false));
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(disc->is_visible());
    EXPECT_TRUE(disc->is_in_group(std::string(se::TAUNT_FX_GROUP)));
}

TEST_F(MadeAhead, TheFirstBodyOfASceneMakesTheGeometryOfEveryStatusAndDisc) {
    // A hero alone in a scene, with nothing that poisons or taunts: the first poison (from a
    // cause no skill foretold) and the first disc still find their meshes in the pool.
    game::mesh_pool::reset();
    scene = make_scene();
    TestUnit* hero = spawn(UnitKind::Player, 0.0f, 0.0f, "Hero");
    TestUnit* foe = spawn(UnitKind::Character, 2.0f, 0.0f, "Foe");
    game::made_ahead::for_body(hero, hero->repo);
    const int pooled = game::mesh_pool::size();
    EXPECT_GT(pooled, 0);
    game::poison::apply(hero, foe);
    game::burn::apply(foe, 10.0, 3.0, 1, hero);
    se::_taunt_pulse(foe, 4.0);
    ASSERT_NE(se::shown_status_sphere(hero, POISON), nullptr);
    ASSERT_NE(se::shown_status_sphere(foe, BURN), nullptr);
    EXPECT_EQ(taunt_discs(), 1);
    EXPECT_EQ(game::mesh_pool::size(), pooled) << "a sphere or disc made a mesh of its own";
}

TEST_F(MadeAhead, StatusRecordsOfACrowdAreMadeWithTheirCauseAndComeBackFresh) {
    struct Kind {
        const char* what;
        const char* skill;
        void (*apply)(eng::Node* unit, eng::Node* source);
        void (*clear)(eng::Node* unit);
        int64_t (*stacks)(const eng::Node* unit);
    };
    const Kind kinds[] = {
        {"poison", "poison_mist", [](eng::Node* u, eng::Node* s) { game::poison::apply(u, s); }, game::poison::clear,
         game::poison::stacks_of},
        {"burn", "fire_mind", [](eng::Node* u, eng::Node* s) { game::burn::apply(u, 10.0, 3.0, 1, s); },
         game::burn::clear, game::burn::stacks_of},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        scene = make_scene();
        std::vector<TestUnit*> crowd;
        for (int i = 0; i < 12; ++i) crowd.push_back(spawn(UnitKind::Character, float(i), 3.0f, "Unit"));
        TestUnit* caster = ready(UnitKind::Character, {kind.skill}, -2.0f);
        // Stacked on one unit, then ended; the next units take records that unit gave back.
        for (int i = 0; i < 3; ++i) kind.apply(crowd[0], caster);
        kind.clear(crowd[0]);
        const int64_t before = t_news;
        for (size_t i = 1; i < crowd.size(); ++i) {
            kind.apply(crowd[i], caster);
            EXPECT_EQ(kind.stacks(crowd[i]), 1) << "a record given back starts anew";
            if (i % 2 == 0) kind.clear(crowd[i]);
        }
        EXPECT_EQ(t_news - before, 0);
    }
}

TEST_F(MadeAhead, ATauntOverACrowdCostsNoMoreThanATauntOverNobody) {
    TestUnit* hero = spawn(UnitKind::Player, 0.0f, 0.0f, "Hero");
    ready(UnitKind::Character, {"taunt"}, 20.0f);
    // Each taunt shows the kept disc again; only what it costs besides matters here.
    const auto taunt_news = [&] {
        for (int i = 0; i < 180; ++i) tree.step(1.0 / 60.0);  // the last disc ends and is parked
        const int64_t before = t_news;
        se::_taunt(hero, 4.0, 0.1);
        return t_news - before;
    };
    taunt_news();  // the first taunt
    const int64_t alone = taunt_news();
    std::vector<TestUnit*> foes;
    for (int i = 0; i < 40; ++i) foes.push_back(spawn(UnitKind::Character, float(i % 8) * 0.4f, float(i / 8) * 0.4f, "Foe"));
    for (TestUnit* foe : foes) foe->add_threat(hero, 1.0);  // the test units' own tables have their row
    ASSERT_TRUE(se::any_enemy_in_radius(hero, 4.0));        // the shared search lists grow to the crowd
    EXPECT_EQ(taunt_news(), alone) << "forty enemies fit the list kept for taunts";
    EXPECT_GT(foes[0]->get_threat_score(hero), 1.0) << "the taunt reached the crowd";
}

// Casts as a fight repeats them: a taunt showing its kept disc again (back in the scene
// and in its group) and a stat modifier taking a record given back, each read through the
// skill table with keys past a string's inline room.
TEST_F(MadeAhead, RepeatedCastsThroughTheSkillTableAllocateNothing) {
    use_skills(R"({
        "taunt": {"buff": "taunt", "taunt_radius": 4, "taunt_max_hp_percent": 0.5},
        "war_cry": {"buff": "stat_mod", "self_mod": {"attack": 1.5}, "self_add": {"speed": 2}, "mod_duration": 1}
    })");
    spawn(UnitKind::Player, 0.0f, 0.0f, "Hero");
    TestUnit* caster = ready(UnitKind::Character, {"taunt", "war_cry"}, 2.0f);
    struct Row {
        const char* skill;
        std::function<void()> check;  ///< what the repeated cast shows
    };
    const Row rows[] = {
        {"taunt",
         [&] {
             EXPECT_EQ(taunt_discs(), 1);
             const auto* disc = dynamic_cast<const eng::Node3D*>(scene->find_child("TauntPulse", false));
             ASSERT_NE(disc, nullptr) << "the kept disc shows";
             EXPECT_TRUE(disc->is_visible());
             EXPECT_TRUE(disc->is_in_group(std::string(se::TAUNT_FX_GROUP)));
         }},
        {"war_cry", [&] { EXPECT_DOUBLE_EQ(se::stat_mult(caster, "attack"), 1.5); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.skill);
        // Each cast after the last one's disc has parked and its modifier has run out.
        auto cast_news = [&] {
            for (int i = 0; i < 180; ++i) tree.step(1.0 / 60.0);
            const int64_t before = t_news;
            EXPECT_TRUE(game::skill_effects::apply(caster, row.skill));
            return t_news - before;
        };
        cast_news();
        EXPECT_EQ(cast_news(), 0);
        row.check();
    }
}

TEST_F(MadeAhead, StatModifiersRefillKeptRecordsAndReadOnlyTheLatestCast) {
    TestUnit* a = spawn(UnitKind::Character, 0.0f, 0.0f, "A");
    TestUnit* b = spawn(UnitKind::Character, 2.0f, 0.0f, "B");
    const eng::Dict rage_mul{{"attack", 1.5}, {"defense", 0.8}};
    const eng::Dict rage_add{{"speed", 2.0}};
    const eng::Dict guard_mul{{"defense", 1.2}};
    const eng::Dict none;
    se::apply_stat_mod(a, rage_mul, rage_add, 5.0, 1.0);  // the first modifier of the run
    se::clear_stat_mod(a);
    EXPECT_DOUBLE_EQ(se::stat_mult(b, "attack"), 1.0);  // B's own passive record is made now

    const int64_t before = t_news;
    se::apply_stat_mod(b, rage_mul, rage_add, 5.0, 1.0);  // takes the record A gave back
    const double rage_attack = se::stat_mult(b, "attack"), rage_speed = se::stat_add(b, "speed");
    se::apply_stat_mod(b, guard_mul, none, 5.0, 0.9);  // a later cast replaces the numbers
    const int64_t made = t_news - before;
    EXPECT_EQ(made, 0);

    EXPECT_DOUBLE_EQ(rage_attack, 1.5);
    EXPECT_DOUBLE_EQ(rage_speed, 2.0);
    EXPECT_DOUBLE_EQ(se::stat_mult(b, "attack"), 0.9) << "the earlier cast's attack is gone; only `all` applies";
    EXPECT_DOUBLE_EQ(se::stat_mult(b, "defense"), 1.2 * 0.9);
    EXPECT_DOUBLE_EQ(se::stat_add(b, "speed"), 0.0);
    EXPECT_DOUBLE_EQ(se::stat_mult(a, "attack"), 1.0) << "a given-back record leaves nothing on its unit";
}

TEST_F(MadeAhead, OnlyAFightingUnitIsPoisonedOrSetBurning) {
    // A field finds the ground it lies on as well; the ground never ticks, so a mark on it
    // would stay for good.
    auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
    TestUnit* caster = spawn(UnitKind::Character, 1.0f, 0.0f, "Caster");
    game::poison::apply(ground, caster);
    game::burn::apply(ground, 10.0, 3.0, 1, caster);
    EXPECT_EQ(game::poison::stacks_of(ground), 0);
    EXPECT_EQ(game::burn::stacks_of(ground), 0);
    EXPECT_EQ(ground->child_count(), 0);
}

TEST_F(MadeAhead, ABodyLeavingTheTreeBorrowsItsWalks) {
    // Three levels with several children each, entered once so every list has grown.
    auto make_body = [] {
        auto body = std::make_unique<eng::Node3D>("Body");
        for (int i = 0; i < 4; ++i) {
            eng::Node3D* part = body->make_child<eng::Node3D>("Part" + std::to_string(i));
            for (int j = 0; j < 3; ++j) part->make_child<eng::Node3D>("Bit" + std::to_string(j));
        }
        return body;
    };
    for (int round = 0; round < 2; ++round) {
        eng::Node* body = scene->add_child(make_body());
        const int64_t before = t_news;
        std::unique_ptr<eng::Node> out = scene->remove_child(body);
        EXPECT_EQ(t_news - before, 0) << "round " << round;
        ASSERT_NE(out, nullptr);
        EXPECT_FALSE(out->child(0)->child(0)->is_inside_tree());
    }
}

// A scene's first fight starts its timers in bursts (hits, deaths), and nothing at load may be
// counted on to have made them already: a new tree's first burst takes timers it has made.
TEST(TreeTimers, AFreshTreesFirstBurstOfTimersWithHandlersAllocatesNothing) {
    eng::SceneTree tree;
    tree.step(1.0 / 60.0);
    int fired = 0;
    const int64_t before = t_news;
    for (int i = 0; i < 32; ++i) tree.create_timer(0.01)->timeout.connect([&fired] { ++fired; });
    EXPECT_EQ(t_news - before, 0);
    tree.step(1.0 / 60.0);
    EXPECT_EQ(fired, 32);
}

}  // namespace
