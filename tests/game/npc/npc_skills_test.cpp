// A character's skills: which it could cast now, whether anything is worth waiting for,
// how far they reach, kiting while the next one recharges, the aim gate, the cast and its
// payment, combo repeats, a body without a model, and the stealthy flank.

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/random.h"
#include "engine/render/animation.h"
#include "engine/render/animation_player.h"
#include "engine/scene/script_registry.h"
#include "game/effects/skill_effect_object.h"
#include "npc_fixture.h"

namespace {

using game::Npc;
using testing_support::NpcTest;
using testing_support::TestPlayer;

// The tests assert these numbers as literals, so changing a cost or a cooldown here changes what
// they expect. With the default 40 mana of caster(), one "bolt" leaves 30, one "guard" leaves 39,
// and "nova" at 1000 stays out of reach.
constexpr const char* SKILLS = R"({
    "bolt": {"mana_cost": 10, "cooldown": 3, "projectile_script": "scripts/test_bolt", "magic_percent": 1, "range": 10},
    "mend": {"mana_cost": 14, "cooldown": 1, "heal_max_percent": 0.3, "heal_radius": 6, "heal_lowest": true},
    "slash": {"mana_cost": 5, "cooldown": 2, "projectile_script": "scripts/no_such_effect", "range": 3, "slash_width": 2},
    "guard": {"buff": "shield", "shield_percent": 0.1, "shield_duration": 0, "mana_cost": 1, "cooldown": 5},
    "hide": {"buff": "stealth", "stealth_duration": 30, "mana_cost": 5, "cooldown": 40},
    "aura": {"passive": true, "range": 50},
    "combo": {"passive": true, "cast_combo_chance": 1.0},
    "nova": {"mana_cost": 1000, "range": 4}
})";

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

/// An effect object that only remembers how it was shot.
class TestBolt : public eng::Node3D, public game::SkillEffectObject {
public:
    // Its factory is registered in SetUp under the same id that "bolt" names as its
    // projectile_script; the two strings must match for a cast to make this object.
    TestBolt() : eng::Node3D("TestBolt") {}
    void shoot(const glm::vec3& d, double p, double m, double r, eng::Node* s, int64_t, double, double,
               uint32_t mask) override {
        dir = d, phys = p, magic = m, range = r, shooter = s, hit_mask = mask;
        ++shots;
    }
    glm::vec3 dir{0.0f};
    // These start at -1 so that a damage or range of 0 passed to shoot can be told from no shot at
    // all.
    double phys = -1, magic = -1, range = -1;
    // Not owned, and only compared by address.
    eng::Node* shooter = nullptr;
    uint32_t hit_mask = 0;
    int shots = 0;
};

class NpcSkills : public NpcTest {
protected:
    // The base set-up must come first, because the skill table, the ground and later the bodies
    // all go into the world it prepares.
    void SetUp() override {
        NpcTest::SetUp();
        eng::scripts::register_script("scripts/test_bolt", [](const eng::Dict&) { return std::make_unique<TestBolt>(); });
        use_skills(SKILLS);
        add_ground();
    }
    /// A plain body with the skills given, full mana, no gear and no patrol.
    Npc* caster(std::initializer_list<const char*> skills, glm::vec3 at = glm::vec3(0.0f), double mana = 40.0) {
        // The scene takes ownership when the body is added, so the returned pointer is only
        // borrowed and must not be deleted by a test.
        auto npc = std::make_unique<Npc>();
        npc->random_items = eng::Array();
        npc->patrol_enabled = false;
        npc->detection_radius = 20.0;
        npc->max_mana = mana;
        // Without regeneration the mana changes only by what casts cost, which lets the tests
        // compare it exactly, even after many frames.
        npc->mana_regen = 0.0;
        for (const char* s : skills) npc->birth_skills.push_back(s);
        Npc* placed = scene->add_child(std::move(npc));
        placed->set_global_position(at);
        // Set once the body is in the scene, so the test starts from this amount whatever entering
        // the scene did to the mana.
        placed->set_mana(mana);
        return placed;
    }
};

TEST_F(NpcSkills, AttackSkillsComeFirstThenUnsatisfiedBuffsAndPassivesNeverCount) {
    // The buff is listed before the attack on purpose: if the pick simply followed the list,
    // "guard" would win below.
    Npc* npc = caster({"guard", "aura", "bolt"});
    TestPlayer* foe = add_player(0, 5);
    npc->_target = foe;
    EXPECT_EQ(npc->_pick_ready_skill(), "bolt") << "the attack skill before the buff, whatever the order";
    EXPECT_DOUBLE_EQ(npc->_skill_engage_range(), 10.0) << "the passive's range and the self buff's do not count";
    EXPECT_TRUE(npc->_has_affordable_skill());

    // The call pays and starts the cooldown by itself: 40 - 10 = 30 mana and 3 s on "bolt". No
    // frame is stepped in this test, so the cooldown stays at exactly 3 and "bolt" remains
    // unavailable to the picks that follow.
    npc->_cast_skill("bolt");
    EXPECT_DOUBLE_EQ(npc->mana(), 30.0);
    EXPECT_DOUBLE_EQ(eng::num(npc->_skill_cooldowns, "bolt", 0), 3.0);
    EXPECT_EQ(npc->_pick_ready_skill(), "guard") << "the buff, once the attack recharges";

    npc->_cast_skill("guard");
    EXPECT_GT(npc->_shield, 0.0);
    EXPECT_EQ(npc->_pick_ready_skill(), "") << "a shield in place satisfies the buff";
    // 5 mana would still pay for the 1 that "guard" costs, but a buff already in place does not
    // count, so the answer rests on "bolt" and its 10.
    npc->set_mana(5.0);
    EXPECT_FALSE(npc->_has_affordable_skill()) << "the bolt costs more than is left";
    // Exactly the price is enough, and "bolt" is still recharging here, so affordability looks at
    // mana alone.
    npc->set_mana(10.0);
    EXPECT_TRUE(npc->_has_affordable_skill()) << "cooldowns do not matter for what is affordable";

    Npc* self_only = caster({"guard", "hide"}, {6, 0, 0});
    EXPECT_DOUBLE_EQ(self_only->_skill_engage_range(), 0.0);
    // 1000 against 40 mana: the skill is off cooldown and the target is set, so only the cost can
    // rule it out.
    Npc* poor = caster({"nova"}, {-6, 0, 0});
    poor->_target = foe;
    EXPECT_EQ(poor->_pick_ready_skill(), "");
    EXPECT_FALSE(poor->_has_affordable_skill());
}

TEST_F(NpcSkills, KitingIsWorthItOnlyForAShortWaitAndARangeBeyondMelee) {
    Npc* npc = caster({"bolt"});
    struct Case {
        const char* what;
        double cooldown, attack_range;
        bool worthy;
    } cases[] = {
        {"ready now", 0.0, 1.5, true},
        {"2 s to wait", 2.0, 1.5, true},
        {"just over 2 s", 2.01, 1.5, false},
        {"a reach the standoff does not beat", 1.0, 7.5, false},
    };
    // One body serves every case, so each pass overwrites both the cooldown and the melee reach. A
    // wait of exactly 2 s still passes and 2.01 s does not, which pins the limit as inclusive.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A ready skill is represented by a missing entry rather than by a zero, hence the empty
        // dictionary.
        npc->_skill_cooldowns = c.cooldown > 0 ? eng::Dict{{"bolt", c.cooldown}} : eng::Dict();
        npc->_attack_range = c.attack_range;
        EXPECT_EQ(npc->_kite_worthy(), c.worthy);
    }
    npc->set_mana(0.0);
    // The wait covers only skills the mana can pay for; with none left it is infinite, which is
    // longer than any limit on waiting.
    EXPECT_EQ(npc->_attack_skill_wait(), std::numeric_limits<double>::infinity()) << "nothing it can pay for";
}

TEST_F(NpcSkills, WhileTheSkillRechargesItKeepsBetweenTheStandoffAndTheRange) {
    struct Case {
        const char* what;
        float start;
        float lo, hi;
    } cases[] = {
        {"too close: backs off to the standoff", 4.0f, 8.4f, 10.6f},
        {"between: holds", 9.0f, 8.9f, 9.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The child count grows as each case adds its two bodies, so every case gets its own strip
        // at least 40 m from the last. That is beyond the detection radius of 20, and earlier
        // bodies cannot interfere.
        const float x = float(scene->child_count()) * 40.0f;
        TestPlayer* foe = add_player(x, c.start);
        // The body stands at z 0 and its foe at z c.start, so the starting distance is simply
        // c.start.
        Npc* npc = caster({"bolt"}, {x, 0, 0});
        npc->_target = foe;
        npc->_skill_cooldowns = eng::Dict{{"bolt", 1000.0}};
        // A short melee reach keeps kiting worthwhile; with a long one the body would have no
        // reason to hold its distance.
        npc->_attack_range = 1.0;
        // The wait counts down; keep it at 1 s so the bolt never comes ready.
        bool kited = false;
        for (int i = 0; i < 240; ++i) {
            npc->_skill_cooldowns.set("bolt", 1.0);
            npc->_target = foe;
            step();
            // The state is gathered over all frames, since the one in the last frame alone would
            // not show whether it kited earlier.
            kited = kited || npc->_state == Npc::S::KITE;
        }
        EXPECT_TRUE(kited);
        // Height is left out, so small differences in how the two bodies rest on the ground do not
        // count. A start at 4 m must end between 8.4 and 10.6 m, while one at 9 m may drift by 0.1
        // m at most.
        const float d = glm::length(flat(npc->global_position() - foe->global_position()));
        EXPECT_GE(d, c.lo);
        EXPECT_LE(d, c.hi);
    }
}

// Kiting moves the body but leaves an attack under way its animation, as the chase does.
TEST_F(NpcSkills, KitingKeepsTheAnimationOfAnAttackUnderWay) {
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "attack lock on" : "attack lock off");
        const float x = float(scene->child_count()) * 40.0f;
        TestPlayer* foe = add_player(x, 4.0f);
        Npc* npc = caster({"bolt"}, {x, 0, 0});
        npc->_attack_range = 1.0;
        auto clips = std::make_shared<eng::AnimationLibrary>();
        for (const char* clip : {"idle", "walk", "attack-melee-right"}) {
            auto a = std::make_shared<eng::Animation>();
            a->name = clip;
            // Looping clips do not run out within the 30 frames, so a change of animation has to
            // come from the character's step.
            a->loop = true;
            clips->add_animation(clip, a);
        }
        auto* anim = npc->make_child<eng::AnimationPlayer>("TestAnimations");
        anim->add_animation_library("", clips);
        npc->_anim = anim;
        npc->_play("attack-melee-right");
        ASSERT_EQ(npc->_current_anim, "attack-melee-right");
        bool kited = false;
        for (int i = 0; i < 30; ++i) {
            npc->_skill_cooldowns.set("bolt", 1.0);
            npc->_target = foe;
            // Forced before each step, so the lock has the wanted value whatever the previous
            // frame did to it.
            npc->_attacking = locked;
            step();
            kited = kited || npc->_state == Npc::S::KITE;
        }
        // If the body had not kited, the check on the animation below would prove nothing.
        ASSERT_TRUE(kited);
        if (locked) EXPECT_EQ(npc->_current_anim, "attack-melee-right");
        else EXPECT_NE(npc->_current_anim, "attack-melee-right");
    }
}

// A heal waits like a buff while nobody it can reach is hurt, and goes once someone is.
TEST_F(NpcSkills, AHealWaitsForSomeoneHurt) {
    Npc* healer = caster({"mend"}, {0, 0, 0}, 100.0);
    // About 1.8 m from the healer, well inside the heal radius of 6, so only its full health keeps
    // the heal back at first.
    Npc* friend_ = caster({}, {1.5f, 0, -1.0f});
    TestPlayer* foe = add_player(0, 3.0f);
    healer->_target = foe;
    EXPECT_EQ(healer->_pick_ready_skill(), "");
    EXPECT_FALSE(healer->_has_affordable_skill());
    for (int i = 0; i < 120; ++i) {
        healer->_target = foe;
        step();
    }
    EXPECT_DOUBLE_EQ(healer->mana(), 100.0) << "no mana spent healing nobody";

    const double half = friend_->_total_max_hp() * 0.5;
    // Half health makes the ally worth healing. The checks after the loop only ask for less mana
    // and more health, without fixing how many heals fit into the 60 frames.
    friend_->set_hp(half);
    for (int i = 0; i < 60; ++i) {
        healer->_target = foe;
        step();
    }
    EXPECT_LT(healer->mana(), 100.0) << "a wounded ally in reach: it heals";
    EXPECT_GT(friend_->hp(), half);
}

TEST_F(NpcSkills, TheAimGateWidensWithTheSkillsShape) {
    struct Case {
        const char* what;
        eng::Dict entry;
        bool gated;
        // Half the angle the skill covers. For the slash it is atan((2 / 2) / 3) = 18.43 degrees;
        // the point projectile gets the minimum of 5, and a front of 300 degrees gives 80 instead
        // of its half of 150, because the gate is capped.
        double degrees;
    } cases[] = {
        {"a point projectile", eng::Dict{{"projectile_script", "scripts/x"}, {"range", 10}}, true, 5.0},
        {"a slash 2 wide over 3", eng::Dict{{"projectile_script", "scripts/x"}, {"range", 3}, {"slash_width", 2}}, true,
         18.43},
        {"a wide front", eng::Dict{{"projectile_script", "scripts/x"}, {"range", 3}, {"front_angle", 300}}, true, 80.0},
        {"around the caster", eng::Dict{{"projectile_script", "scripts/x"}, {"range", 0}}, false, 5.0},
        {"no effect object", eng::Dict{{"range", 10}}, false, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The gate needs both an effect script and a range above 0. The last two cases each lack
        // one of them, yet their threshold still reads as the minimum of 5 degrees.
        EXPECT_EQ(Npc::needs_aim_gate(c.entry), c.gated);
        EXPECT_NEAR(std::acos(Npc::aim_cos_threshold(c.entry)) * 180.0 / M_PI, c.degrees, 0.01);
    }
}

TEST_F(NpcSkills, ACasterFacingAwayTurnsAndCastsWithinASecond) {
    TestPlayer* foe = add_player(0, -6);
    Npc* npc = caster({"bolt"});
    // Its back to the foe.
    npc->_model->set_rotation({0, float(npc->_model->rotation().y + M_PI), 0});
    // If the model faced away from the start, the half turn above pointed it at the foe, so a
    // second one turns it back. Either way the test begins with its back to the target.
    if (glm::dot(npc->_facing_dir(), glm::vec3(0, 0, -1)) > 0.0f)
        npc->_model->set_rotation({0, float(npc->_model->rotation().y + M_PI), 0});
    ASSERT_LT(glm::dot(npc->_facing_dir(), glm::vec3(0, 0, -1)), -0.9f);
    npc->set_player(foe);
    npc->_target = foe;
    int cast_at = -1;
    for (int i = 0; i < 60 && cast_at < 0; ++i) {
        npc->_target = foe;
        step();
        // Paying for a cast is what starts the cooldown, so the first frame with a value above 0
        // is the frame of the cast, and the loop ends there.
        if (eng::num(npc->_skill_cooldowns, "bolt") > 0.0) cast_at = i;
    }
    // Frame 0 is the first step; a cast there would mean the aim gate was skipped.
    EXPECT_GE(cast_at, 1) << "not before it faces the foe";
    EXPECT_LT(glm::dot(npc->_facing_dir(), glm::vec3(0, 0, -1)), 1.0f + 1e-5f);
    // 5 degrees is the gate for a projectile without a width, so at the moment of the cast the
    // body must already face within it. The small slack absorbs rounding.
    EXPECT_GT(glm::dot(npc->_facing_dir(), glm::vec3(0, 0, -1)), std::cos(5.0 * M_PI / 180.0) - 1e-4);
    EXPECT_DOUBLE_EQ(npc->mana(), 30.0);

    // The cast made one effect object beside the caster and shot it at the foe for the characters' mask.
    TestBolt* bolt = nullptr;
    // The effect hangs under the scene, not under the caster, so the search goes through the
    // scene's children.
    for (eng::Node* c : scene->children())
        if (auto* b = dynamic_cast<TestBolt*>(c)) bolt = b;
    ASSERT_TRUE(bolt);
    EXPECT_EQ(bolt->shots, 1);
    EXPECT_EQ(bolt->skill_id, "bolt");
    EXPECT_EQ(bolt->shooter, npc);
    EXPECT_EQ(bolt->hit_mask, 7u);
    EXPECT_DOUBLE_EQ(bolt->range, 10.0);
    // magic_percent is 1 in the table, so the magic passed on equals the caster's whole stat.
    EXPECT_DOUBLE_EQ(bolt->magic, npc->_total_stat("magic_attack"));
    EXPECT_GT(glm::dot(bolt->dir, glm::vec3(0, 0, -1)), 0.99f);
    EXPECT_NEAR(bolt->global_position().y - npc->global_position().y, 1.2f, 1e-4f);
}

TEST_F(NpcSkills, UnknownSkillIdsAreSkipped) {
    Npc* npc = caster({"no_such_skill", "bolt"});
    npc->_target = add_player(0, 5);
    EXPECT_EQ(npc->_pick_ready_skill(), "bolt");
    EXPECT_DOUBLE_EQ(npc->_skill_engage_range(), 10.0);
    // Called directly, past the pick that would have skipped the id, to show that the cast itself
    // also gives up before paying.
    npc->_cast_skill("no_such_skill");
    EXPECT_DOUBLE_EQ(npc->mana(), 40.0) << "an unknown skill costs nothing";
}

TEST_F(NpcSkills, ACombosFreeRepeatPaysNothingAndNeverChains) {
    Npc* npc = caster({"combo", "guard"});
    npc->_cast_skill("guard");
    EXPECT_DOUBLE_EQ(npc->mana(), 39.0);
    // With the first shield removed by hand, a shield seen later can only come from the repeat;
    // the 5 s cooldown rules out a second ordinary cast.
    npc->_clear_shield();
    seconds(0.45);
    EXPECT_GT(npc->_shield, 0.0) << "the repeat came";
    EXPECT_DOUBLE_EQ(npc->mana(), 39.0) << "for free";
    // 5 - 0.45 = 4.55 s should remain. Had the repeat restarted the cooldown, more would be left;
    // the tolerance of 0.02 is just over one frame.
    EXPECT_NEAR(eng::num(npc->_skill_cooldowns, "guard", 0), 5.0 - 0.45, 0.02)
        << "the free cast leaves the cooldown as the paid one set it";
    npc->_clear_shield();
    // More than twice the time in which the first repeat arrived, so a chained one would have
    // shown by now.
    seconds(1.0);
    EXPECT_DOUBLE_EQ(npc->_shield, 0.0) << "a free cast rolls no combo of its own";
}

TEST_F(NpcSkills, ABodyWithoutAModelMakesBasicAttacksInsteadOfStandingStill) {
    TestPlayer* foe = add_player(0, 1.5f);
    auto made = std::make_unique<Npc>();
    made->random_items = eng::Array();
    made->patrol_enabled = false;
    made->birth_skills = eng::Array{"bolt"};
    made->attack_damage = 10;
    Npc* npc = scene->add_child(std::move(made));
    // The removal is deferred until the end of the frame, so end_frame() has to run before the
    // reference reads as null.
    npc->_model->queue_free();
    end_frame();
    ASSERT_FALSE(npc->_model.get());
    npc->set_mana(40.0);
    npc->set_player(foe);
    npc->_target = foe;
    // The mana would pay for "bolt" and nothing is recharging, so the missing model alone makes it
    // unavailable. This lets the body fall back to striking.
    EXPECT_EQ(npc->_pick_ready_skill(), "");
    EXPECT_FALSE(npc->_has_affordable_skill());
    const double before = foe->hp();
    for (int i = 0; i < 120; ++i) {
        npc->_target = foe;
        step();
    }
    EXPECT_LT(foe->hp(), before) << "it strikes";
    EXPECT_DOUBLE_EQ(npc->mana(), 40.0) << "and casts nothing";
}

TEST_F(NpcSkills, ASneakingCharacterHidesThenStrikesFromBehind) {
    // Replaces the table from SetUp, so stealth is the only skill defined here and any damage to
    // the foe comes from a basic attack.
    use_skills(R"({"hide": {"buff": "stealth", "stealth_duration": 30, "mana_cost": 5, "cooldown": 40}})");
    TestPlayer* foe = add_player(0, 1.0f);
    Npc* npc = caster({"hide"}, {0, 0, 0});
    npc->attack_damage = 5;
    npc->set_player(foe);
    int hidden_at = -1;
    for (int i = 0; i < 300 && hidden_at < 0; ++i) {
        npc->_target = foe;
        // Steps of 0.05 s cover more time per call: 300 of them are 15 s, and the 700 further down
        // are 35 s.
        tree.step(0.05);
        if (npc->is_stealthed()) hidden_at = i;
    }
    ASSERT_GE(hidden_at, 0) << "it casts its stealth within 300 frames";
    EXPECT_FALSE(npc->_model->is_visible_in_tree());
    EXPECT_EQ(npc->get_target(), foe);

    const double before = foe->hp();
    int struck_at = -1;
    // The target is no longer set by hand here, so the character must keep it on its own while
    // hidden.
    for (int i = 0; i < 700 && struck_at < 0; ++i) {
        tree.step(0.05);
        if (foe->hp() < before) struck_at = i;
    }
    ASSERT_GE(struck_at, 0) << "it strikes within 700 frames";
    // The blow ends the stealth early and shows the model again.
    EXPECT_FALSE(npc->is_stealthed());
    EXPECT_TRUE(npc->_model->is_visible_in_tree());
    for (int i = 0; i < 10; ++i) tree.step(0.05);
    EXPECT_EQ(npc->get_target(), foe);
}

}  // namespace
