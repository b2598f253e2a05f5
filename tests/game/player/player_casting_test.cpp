// Casting: the refusals in their order, mana and cooldowns, the buffs the body carries
// out itself, the skill rules' kinds, the effect object of a damaging skill and its aim,
// and the free repeat.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/script_registry.h"
#include "game/combat/control_effects.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/npc/npc.h"
#include "game/combat/skill_effects.h"
#include "game/effects/skill_effect_object.h"
#include "game/settings/settings.h"
#include "support/player_fixture.h"

namespace {

using game::Player;
using testing_support::UnitKind;

/// What an effect object was shot with, and where it stood.
struct Shot {
    // Copied from the object at the moment of the shot, so an id assigned only afterwards would
    // not show up here.
    std::string skill_id;
    glm::vec3 dir;
    double phys, magic, range;
    // Not owned; the tests only compare it with the hero's address.
    eng::Node* shooter;
    int64_t bounce_count;
    double bounce_decay, bounce_range;
    glm::vec3 at;
    eng::Node* parent;
};
// Global because the script registry makes the effect objects and the tests hold no handle to
// them. It outlives each test, so SetUp empties it.
std::vector<Shot> g_shots;

/// Stands in for the fireball and the meteor until effect objects exist.
class RecordingEffect : public eng::Node3D, public game::SkillEffectObject {
public:
    explicit RecordingEffect(const eng::Dict&) : eng::Node3D("Effect") {}
    // Only records: the object neither flies nor hits, so one entry means exactly one shot.
    // Position and parent are read during the call, which shows whether the caller had placed the
    // object in the scene before shooting it.
    void shoot(const glm::vec3& dir, double phys, double magic, double range, eng::Node* shooter,
               int64_t bounce_count, double bounce_decay, double bounce_range, uint32_t) override {
        g_shots.push_back({skill_id, dir, phys, magic, range, shooter, bounce_count, bounce_decay, bounce_range,
                           global_position(), parent()});
    }
};

class PlayerCasting : public testing_support::PlayerTest {
protected:
    Player* p = nullptr;
    // The recorders and the extra skills are in place before the hero is spawned and learns
    // anything. Full mana of 200 leaves room for several casts in one test, and the base magic
    // attack of 20 keeps the damage figures from being zero.
    void SetUp() override {
        PlayerTest::SetUp();
        g_shots.clear();
        eng::scripts::register_class<RecordingEffect>("scripts/fireball");
        eng::scripts::register_class<RecordingEffect>("scripts/meteor");
        // Passives that always fire, beside the shipped table.
        eng::Dict table = game::skill_db::load_skills_config();
        // A chance of 1.0 takes the luck out of the repeat and refund tests. The entries are set
        // on the returned Dict and never handed back, so the casts find them only because that
        // Dict shares its contents with the skill table.
        table.set("sure_combo", eng::Dict{{"passive", true}, {"cast_combo_chance", 1.0}});
        table.set("sure_refund",
                  eng::Dict{{"passive", true}, {"cast_mana_refund_chance", 1.0}, {"cast_mana_refund_percent", 0.5}});
        table.set("lasting_shield", eng::Dict{{"buff", "shield"}, {"shield_percent", 0.5}});
        // No class is registered under this script name, so the cast pays its 4 mana and then has
        // no object to shoot. It also names no cooldown.
        table.set("lost_arrow", eng::Dict{{"projectile_script", "scripts/no_such_effect"}, {"mana_cost", 4}});
        p = spawn();
        p->max_mana = 200.0;
        p->_mana = 200.0;
        p->_base_stats.set("magic_attack", 20.0);
        // eagle_eye is passive and adds 2 to the hero's range, which is why the ranges expected
        // below read 10 + 2 and 5 + 2.
        learn({"fireball", "meteor", "full_armament", "sneak", "refresh", "eagle_eye", "mana_gift", "transfusion",
               "berserk", "fenshen", "ice_wall", "lasting_shield", "lost_arrow"});
    }
    // The registry outlives the fixture, so the recorders are taken out again before the base
    // class tears down the rest.
    void TearDown() override {
        eng::scripts::unregister_script("scripts/fireball");
        eng::scripts::unregister_script("scripts/meteor");
        PlayerTest::TearDown();
    }
    // Appends without looking for duplicates, then rebuilds the skill repo, which has to follow
    // every change to the learned list.
    void learn(std::initializer_list<const char*> ids) {
        for (const char* id : ids) p->_learned_skills.push_back(id);
        p->_refresh_skill_repo();
    }
    std::string toast() const { return p->_toast_label->get_text(); }
    // Called before a cast, so that an empty toast afterwards means the cast itself said nothing.
    void clear_toast() { p->_toast_label->set_text(""); }
};

TEST_F(PlayerCasting, RefusalsComeInTheirOrderAndChangeNothing) {
    // Every reason at once; taken away one by one, each uncovers the next.
    p->_learned_skills.erase("fireball");
    p->_refresh_skill_repo();
    p->_dead = true;
    p->_inv_open = true;
    p->_stun_timer = 2.0;
    game::skill_effects::apply_timer(p, game::skill_effects::SILENCE_KEY, 30.0);
    p->_skill_cooldowns.set("fireball", 2.5);
    // Less than the 10 a fireball costs, so mana remains as the last refusal once all the others
    // are lifted.
    p->_mana = 4.0;

    struct Step {
        std::string toast;
        std::function<void()> lift;
    };
    // Each row holds the toast expected while its reason still stands, and the action that then
    // removes that reason. Death and an open inventory refuse silently. Learning the skill sets
    // the cooldown again, so the cooldown row finds 2.5 whatever the repo refresh did to it.
    const std::vector<Step> steps = {
        {"", [&] { p->_dead = false; }},
        {"", [&] { p->_inv_open = false; }},
        {"眩晕中，无法施法", [&] { p->_stun_timer = 0.0; }},
        {"未习得该技能", [&] { learn({"fireball"}); p->_skill_cooldowns.set("fireball", 2.5); }},
        {"沉默中，无法施放技能", [&] { game::skill_effects::clear_timer(p, game::skill_effects::SILENCE_KEY); }},
        {"技能冷却中: 2.5s", [&] { p->_skill_cooldowns.erase("fireball"); }},
        {"魔法不足", [&] {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.toast);
        clear_toast();
        EXPECT_FALSE(p->cast_skill("fireball"));
        EXPECT_EQ(toast(), s.toast);
        EXPECT_TRUE(g_shots.empty());
        EXPECT_EQ(p->_mana, 4.0) << "nothing is paid";
        // The sixth row's lift erases the cooldown, so the last pass has none to compare.
        if (p->_skill_cooldowns.has("fireball")) {
            EXPECT_DOUBLE_EQ(eng::num(p->_skill_cooldowns, "fireball"), 2.5) << "nor cooled";
        }
        s.lift();
    }
    // Exactly the price: a cast needs at least its cost, not more, and leaves 0.
    p->_mana = 10.0;
    EXPECT_TRUE(p->cast_skill("fireball"));
    EXPECT_EQ(p->_mana, 0.0);
    EXPECT_EQ(g_shots.size(), 1u);

    struct Row {
        const char* id;
        std::function<void()> arrange;
        std::string toast;
    };
    // The rows run in order on the same hero, whose mana is 0 after the cast above. Transfusion
    // still complains of health, so its price is taken in hit points. A learned id that the table
    // lacks fails silently, while an empty id counts as not learned.
    const std::vector<Row> rows = {
        {"eagle_eye", [] {}, "被动技能，无需施放"},
        {"no_such_skill", [&] { learn({"no_such_skill"}); }, ""},
        {"", [] {}, "未习得该技能"},
        {"mana_gift", [&] { p->_mana = 0.0; }, "魔法不足"},
        {"transfusion", [&] { p->_hp = 1.0; }, "生命不足"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        r.arrange();
        clear_toast();
        const double mana = p->_mana;
        EXPECT_FALSE(p->cast_skill(r.id));
        EXPECT_EQ(toast(), r.toast);
        EXPECT_EQ(p->_mana, mana);
        EXPECT_FALSE(p->_skill_cooldowns.has(r.id));
    }
}

TEST_F(PlayerCasting, APaidCastPaysAndCoolsDownAndAFreeOneDoesNeither) {
    ASSERT_TRUE(p->cast_skill("fireball"));
    EXPECT_EQ(toast(), "施放 火球术");
    EXPECT_DOUBLE_EQ(p->_mana, 190.0);
    EXPECT_DOUBLE_EQ(eng::num(p->_skill_cooldowns, "fireball"), 3.0);
    EXPECT_FALSE(p->cast_skill("fireball"));
    EXPECT_EQ(toast(), "技能冷却中: 3.0s");
    // One second takes the cooldown from 3.0 to 2.0, which the toast shows with one decimal.
    run_for(1.0);
    EXPECT_FALSE(p->cast_skill("fireball"));
    EXPECT_EQ(toast(), "技能冷却中: 2.0s");

    EXPECT_TRUE(p->cast_skill("fireball", true)) << "a free cast ignores the cooldown";
    EXPECT_DOUBLE_EQ(p->_mana, 190.0);
    EXPECT_NEAR(eng::num(p->_skill_cooldowns, "fireball"), 2.0, 1e-9) << "and neither starts nor shortens it";
    EXPECT_EQ(g_shots.size(), 2u);
    p->_stun_timer = 1.0;
    EXPECT_FALSE(p->cast_skill("fireball", true)) << "the first refusals hold for a free cast too";
    p->_stun_timer = 0.0;
    // 2.0 s were left, so 2.1 s carries the cooldown past zero, where the key must vanish rather
    // than stay at 0.
    run_for(2.1);
    EXPECT_FALSE(p->_skill_cooldowns.has("fireball")) << "a cooldown that runs out is dropped";
}

TEST_F(PlayerCasting, ADamagingCastShootsItsEffectObjectWithTheHerosNumbers) {
    p->set_global_position({2.0f, 0.0f, 1.0f});
    p->set_facing_yaw(0.0);  // facing -z
    p->_apply_stealth(20.0);
    ASSERT_TRUE(p->cast_skill("fireball"));
    ASSERT_EQ(g_shots.size(), 1u);
    const Shot& s = g_shots[0];
    EXPECT_EQ(s.skill_id, "fireball") << "set before the shot";
    EXPECT_NEAR(s.dir.z, -1.0f, 1e-5f);
    EXPECT_DOUBLE_EQ(s.phys, 0.0);
    EXPECT_DOUBLE_EQ(s.magic, 1.2 * p->_total_stat("magic_attack"));
    EXPECT_DOUBLE_EQ(s.range, 10.0 + p->_total_stat("range"));
    EXPECT_EQ(s.shooter, p);
    EXPECT_EQ(s.bounce_count, 0);
    EXPECT_DOUBLE_EQ(s.bounce_decay, 1.0);
    EXPECT_EQ(s.parent, world) << "in the scene, not on the hero";
    // The hero stands at (2, 0, 1) facing -z. The effect starts 1.2 above his feet and 0.6 ahead
    // of him: z = 1 - 0.6 = 0.4.
    EXPECT_NEAR(glm::distance(s.at, glm::vec3(2.0f, 1.2f, 0.4f)), 0.0f, 1e-4f);
    EXPECT_FALSE(p->is_stealthed()) << "a damaging cast ends stealth without a word";
    EXPECT_EQ(toast(), "施放 火球术");

    // A cast whose object cannot be made still counts.
    clear_toast();
    // Neither skill reaches a recorder, so the shot count stays at 1 while the mana still drops.
    // lost_arrow is excused from the cooldown check because its entry gives none.
    for (const char* id : {"ice_wall", "lost_arrow"}) {
        SCOPED_TRACE(id);
        const double mana = p->_mana;
        EXPECT_TRUE(p->cast_skill(id));
        EXPECT_LT(p->_mana, mana);
        EXPECT_TRUE(p->_skill_cooldowns.has(id) || std::string(id) == "lost_arrow");
        EXPECT_EQ(g_shots.size(), 1u);
    }
}

TEST_F(PlayerCasting, ACastAimsAtTheLockOrTheFightsTargetAndAGroundEffectLandsOnIt) {
    auto* target = spawn_unit(UnitKind::Character, {3.0f, 0.0f, 0.0f});
    p->set_facing_yaw(0.0);  // turned away: facing -z, the target lies along +x
    auto* controller = p->make_child<testing_support::ScriptedController>();
    p->_auto_controller = controller;
    p->auto_combat_enabled = true;
    // Facing and target are at right angles, so the x component of the shot tells aiming at the
    // target apart from merely shooting ahead.
    controller->target = eng::NodeRef<>(target);

    ASSERT_TRUE(p->cast_skill("fireball"));
    ASSERT_TRUE(p->cast_skill("meteor"));
    ASSERT_EQ(g_shots.size(), 2u);
    EXPECT_NEAR(g_shots[0].dir.x, 1.0f, 1e-5f) << "the fireball flies toward automatic combat's target";
    EXPECT_DOUBLE_EQ(g_shots[0].range, 10.0 + 2.0) << "a flying effect keeps its range (eagle_eye adds 2)";
    // The point the meteor would reach from the hero's feet. Its full range is 5 + 2 = 7 and the
    // target is 3 away, so an uncut range would land about 4 too far.
    const glm::vec3 landing = p->global_position() + g_shots[1].dir * float(g_shots[1].range);
    EXPECT_LT(glm::distance(landing, target->global_position()), 0.3f) << "the meteor's range is cut to the target";

    // Farther than its range, the meteor falls at its range.
    target->set_global_position({9.0f, 0.0f, 0.0f});
    // No time runs between these casts, so the cooldowns are emptied by hand or the next cast
    // would be refused.
    p->_skill_cooldowns.clear();
    ASSERT_TRUE(p->cast_skill("meteor"));
    EXPECT_DOUBLE_EQ(g_shots.back().range, 5.0 + 2.0);

    // A stealthed target is no target; the cast goes where the model faces.
    target->stealthed = true;
    p->_skill_cooldowns.clear();
    ASSERT_TRUE(p->cast_skill("fireball"));
    EXPECT_NEAR(g_shots.back().dir.z, -1.0f, 1e-5f);

    // Without automatic combat, the aim lock decides.
    target->stealthed = false;
    target->set_global_position({-4.0f, 0.0f, 0.0f});
    p->auto_combat_enabled = false;
    game::settings::set_lock_aim(true);
    p->_lock_target = target;
    p->_skill_cooldowns.clear();
    ASSERT_TRUE(p->cast_skill("fireball"));
    EXPECT_NEAR(g_shots.back().dir.x, -1.0f, 1e-5f);
    // The lock target stays set and only the setting changes, so the next shot going along -z
    // shows that the setting alone switches the lock off. It also resets a setting shared beyond
    // this test.
    game::settings::set_lock_aim(false);
    p->_skill_cooldowns.clear();
    ASSERT_TRUE(p->cast_skill("fireball"));
    EXPECT_NEAR(g_shots.back().dir.z, -1.0f, 1e-5f);
}

TEST_F(PlayerCasting, TheBodysOwnBuffsAndTheRulesKindsKeepStealthAndSpawnNothing) {
    p->_apply_stealth(20.0);
    ASSERT_TRUE(p->cast_skill("full_armament"));
    EXPECT_EQ(toast(), "施放 全副武装（护盾 30）");
    EXPECT_DOUBLE_EQ(p->_shield, 30.0);
    EXPECT_DOUBLE_EQ(p->_shield_timer, 20.0);
    EXPECT_TRUE(p->is_stealthed());

    ASSERT_TRUE(p->cast_skill("sneak"));
    EXPECT_EQ(toast(), "施放 潜行（潜行 30s）");
    // The new 30 s replace the 20 s given above; added together they would read 50.
    EXPECT_DOUBLE_EQ(p->stealth_time_left(), 30.0);

    ASSERT_TRUE(p->cast_skill("berserk"));
    EXPECT_EQ(toast(), "施放 狂暴");
    EXPECT_GT(game::skill_effects::get_timer(p, game::skill_effects::BERSERK_KEY), 0.0);
    EXPECT_TRUE(p->is_stealthed());

    // The clone skill summons a clone beside the hero and spawns no effect object.
    eng::log::Capture log;
    const double mana = p->_mana;
    ASSERT_TRUE(p->cast_skill("fenshen"));
    EXPECT_EQ(toast(), "施放 分身术");
    EXPECT_DOUBLE_EQ(p->_mana, mana - 30.0);
    EXPECT_FALSE(log.contains("分身术失败", eng::log::Level::Error));
    // Clones are looked for among the hero's siblings, since one is added to his parent and not to
    // him.
    int clones = 0;
    for (eng::Node* child : p->parent()->children())
        if (auto* npc = dynamic_cast<game::Npc*>(child); npc && npc->_is_clone) ++clones;
    EXPECT_EQ(clones, 1);
    EXPECT_TRUE(g_shots.empty());

    // A shield without a duration stays until it is used up.
    p->_clear_shield();
    ASSERT_TRUE(p->cast_skill("lasting_shield"));
    EXPECT_DOUBLE_EQ(p->_shield, 50.0);
    // Three times the 20 s that full_armament's shield lasts, so a default duration of that length
    // would show.
    run_for(60.0);
    EXPECT_DOUBLE_EQ(p->_shield, 50.0);
}

TEST_F(PlayerCasting, RefreshClearsEveryOtherCooldownAndKeepsItsOwn) {
    ASSERT_TRUE(p->cast_skill("fireball"));
    ASSERT_TRUE(p->cast_skill("meteor"));
    ASSERT_TRUE(p->cast_skill("refresh"));
    EXPECT_FALSE(p->_skill_cooldowns.has("fireball"));
    EXPECT_FALSE(p->_skill_cooldowns.has("meteor"));
    EXPECT_DOUBLE_EQ(eng::num(p->_skill_cooldowns, "refresh"), 60.0);
    EXPECT_TRUE(p->cast_skill("fireball"));
}

TEST_F(PlayerCasting, ARepeatFollowsOncePerPaidCastAndNeverRepeatsItself) {
    learn({"sure_combo", "sure_refund"});
    // Starting at half leaves room to see the whole refund: 100 - 10 + 100 = 190, below the
    // maximum of 200. From full mana the cap would hide part of it.
    p->_mana = 100.0;
    ASSERT_TRUE(p->cast_skill("fireball"));
    EXPECT_EQ(g_shots.size(), 1u) << "one object at once";
    EXPECT_DOUBLE_EQ(p->_mana, 100.0 - 10.0 + 100.0) << "half the maximum mana refunded, up to the maximum";
    run_for(0.3);
    EXPECT_EQ(g_shots.size(), 1u);
    run_for(0.15);
    EXPECT_EQ(g_shots.size(), 2u) << "the free repeat, 0.4 s later";
    EXPECT_DOUBLE_EQ(p->_mana, 190.0) << "costs nothing and refunds nothing";
    run_for(2.0);
    EXPECT_EQ(g_shots.size(), 2u) << "a repeat never repeats";

    // A repeat comes to nothing for a hero who died, opened a screen, or left the scene.
    struct Row {
        const char* what;
        std::function<void()> before_it_fires;
    };
    // Each change comes after the paid cast, while the repeat is pending; made earlier, it would
    // stop the paid cast itself. The last row also nulls p, as the hero has left the world.
    const std::vector<Row> rows = {
        {"dead", [&] { p->_die(); }},
        {"behind a screen", [&] { p->_inv_open = true; }},
        {"gone", [&] { world->remove_child(p); p = nullptr; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        p = spawn();
        p->max_mana = 200.0;
        p->_mana = 200.0;
        learn({"fireball", "sure_combo"});
        const size_t shots = g_shots.size();
        ASSERT_TRUE(p->cast_skill("fireball"));
        r.before_it_fires();
        run_for(1.0);
        // Counted from the shots before this row: the paid cast adds one and the dropped repeat
        // none.
        EXPECT_EQ(g_shots.size(), shots + 1);
    }

    // Without a repeat passive every paid cast is exactly one object.
    p = spawn();
    p->max_mana = 200.0;
    learn({"fireball"});
    const size_t before = g_shots.size();
    for (int i = 0; i < 10; ++i) {
        p->_skill_cooldowns.clear();
        p->_mana = 200.0;
        ASSERT_TRUE(p->cast_skill("fireball"));
        // Longer than the 0.4 s a repeat waits, so an unwanted one would land before the count is
        // taken.
        run_for(0.5);
    }
    EXPECT_EQ(g_shots.size() - before, 10u);
}

}  // namespace
