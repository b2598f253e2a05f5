// The training dummy: what each kind of hit costs it, the number over it and the numbers
// that float up from it, its body, and its end.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/label3d.h"
#include "engine/render/model_instance.h"
#include "game/combat/skill_fx.h"
#include "game/npc/training_target.h"
#include "support/unit_fixture.h"

namespace {

using game::TrainingTarget;
using testing_support::CombatTest;

// The base fixture supplies the scene and the tree; the helpers add a dummy to that scene, find
// the numbers its hits leave there and run frames.
class TrainingTargetTest : public CombatTest {
protected:
    // Passes the hit points in as an export, then places the dummy off the origin at x = 1, z = 2,
    // which the scatter check on the numbers relies on. The scene owns the result, so the pointer
    // is good until the node is freed.
    TrainingTarget* dummy(double hp = 100.0) {
        eng::Dict exports;
        exports.set("max_hp", hp);
        auto* d = scene->add_child(std::make_unique<TrainingTarget>(exports));
        d->set_global_position({1, 0, 2});
        return d;
    }
    /// The hit numbers floating over the dummies, oldest first.
    std::vector<eng::Label3D*> numbers() {
        // The numbers are looked for among the scene's direct children, not under the dummy, so
        // they outlive it. The match is on the start of the name.
        std::vector<eng::Label3D*> out;
        for (eng::Node* c : scene->children())
            if (auto* l = dynamic_cast<eng::Label3D*>(c); l && l->name().starts_with("HitNumber")) out.push_back(l);
        return out;
    }
    // Whole tree steps, which also carry out a pending queue_free(); 60 of them make a second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(eng::SceneTree::PHYSICS_DELTA);
    }
};

TEST_F(TrainingTargetTest, EachKindOfHitCostsWhatItShouldAndShowsIt) {
    // The value b is read just for skill hits, which take two parts. The exact amount taken is in
    // returned, while label and floating hold the texts, which round in different ways.
    struct Case {
        const char* what;
        bool skill;
        double a, b;
        bool crit;
        double returned;
        const char* label;
        const char* floating;
        int font;
    } cases[] = {
        {"a plain hit of 30", false, 30, 0, false, 30, "70", "30", 72},
        {"a skill hit of nothing costs 1", true, 0, 0, false, 1, "99", "1", 72},
        {"a plain hit of nothing", false, 0, 0, false, 0, "100", "0", 72},
        {"a negative hit heals nothing", false, -25, 0, false, 0, "100", "0", 72},
        {"a skill hit sums its parts", true, 12.5, 20, false, 32.5, "68", "32", 72},
        {"a critical hit floats larger", false, 42.9, 0, true, 42.9, "57", "暴击 42", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrainingTarget* d = dummy();
        const double got = c.skill ? d->take_skill_damage(c.a, c.b, nullptr, c.crit) : d->take_damage(c.a, nullptr, c.crit);
        EXPECT_NEAR(got, c.returned, 1e-9);
        // The remaining hit points are rounded to the nearest whole: 100 - 32.5 = 67.5 reads 68
        // and 100 - 42.9 = 57.1 reads 57.
        EXPECT_EQ(d->hp_label()->text, c.label);
        const std::vector<eng::Label3D*> shown = numbers();
        ASSERT_EQ(shown.size(), 1u);
        // The floating number is cut instead of rounded, so 32.5 shows 32 and 42.9 shows 42.
        EXPECT_EQ(shown[0]->text, c.floating);
        EXPECT_EQ(shown[0]->font_size, c.font);
        // Both nodes must be gone before the next case, which expects exactly one number in the
        // scene. The frame below does the actual freeing.
        d->queue_free();
        shown[0]->queue_free();
        frames(1);
    }
}

TEST_F(TrainingTargetTest, TheLabelBlendsFromRedToGreenAndNeverShowsAFractionOrLessThanNothing) {
    TrainingTarget* d = dummy();
    d->take_damage(30);
    const glm::vec4 c = d->hp_label()->modulate;
    // With 70 of 100 left the blend stands at 0.7 between (1, 0.2, 0.2) when empty and (0.2, 1,
    // 0.3) when full, which gives 0.44, 0.76 and 0.27.
    EXPECT_NEAR(c.r, 1.0 - 0.8 * 0.7, 1e-5);
    EXPECT_NEAR(c.g, 0.2 + 0.8 * 0.7, 1e-5);
    EXPECT_NEAR(c.b, 0.2 + 0.1 * 0.7, 1e-5);
    // 70 - 69.6 leaves 0.4, which plain rounding would show as 0 although the dummy still stands.
    d->take_damage(69.6);
    EXPECT_EQ(d->hp_label()->text, "1") << "0.4 left shows as 1";
    EXPECT_EQ(d->hp_label()->font_size, 64);
    EXPECT_NEAR(d->hp_label()->position().y, 1.8f, 1e-6f);
}

TEST_F(TrainingTargetTest, AFatalHitTakesWhatWasLeftAndTheDummyIsGoneAfterTheFrame) {
    TrainingTarget* d = dummy();
    // The reference turns null when the node is freed, which the raw pointer could not tell.
    eng::NodeRef<> ref(d);
    // The return value is capped at the 100 that were left, while the floating number below still
    // shows the full 150.
    EXPECT_DOUBLE_EQ(d->take_damage(150), 100);
    EXPECT_EQ(numbers().back()->text, "150");
    EXPECT_EQ(d->hp_label()->text, "0");
    // The node exists until the frame ends, so it can still be hit; with nothing left the hit
    // takes nothing.
    EXPECT_DOUBLE_EQ(d->take_damage(10), 0) << "a second hit in the same frame";
    frames(1);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(TrainingTargetTest, NumbersRiseAndFadeForEightTenthsOfASecond) {
    TrainingTarget* d = dummy();
    d->take_damage(5);
    eng::Label3D* n = numbers().at(0);
    eng::NodeRef<> ref(n);
    const float start = n->global_position().y;
    EXPECT_NEAR(start, 1.5f, 1e-5f);
    // A number starts up to 0.3 to either side of the dummy, which stands at x = 1.
    EXPECT_LE(std::abs(n->global_position().x - 1.0f), 0.3f + 1e-5f);
    // 24 frames are 0.4 s, half of the number's life, so half of its opacity is gone.
    frames(24);
    EXPECT_NEAR(n->global_position().y - start, 0.6f, 0.05f);
    EXPECT_NEAR(n->modulate.a, 0.5f, 0.05f);
    // 54 frames in all make 0.9 s, past the 0.8 s life. The node is checked through the reference,
    // as n may no longer be read.
    frames(30);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(TrainingTargetTest, ItStandsOnThePracticeLayerInTheTargetGroupAsEveryonesFoe) {
    TrainingTarget* d = dummy();
    EXPECT_EQ(d->collision_layer(), 2u);
    // An empty mask means the dummy looks for no collisions itself; other bodies still find it by
    // its layer.
    EXPECT_EQ(d->collision_mask(), 0u);
    EXPECT_TRUE(d->is_in_group("target"));
    EXPECT_FALSE(d->is_in_group("npc") || d->is_in_group("player"));
    EXPECT_FALSE(d->declares_skill_id()) << "element factors never reach it";

    auto* box = dynamic_cast<eng::CollisionShape3D*>(d->find_child("Box"));
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->position().y, 0.75f, 1e-6f);

    // Its model, 0.6 m tall, stands 1.5 m at the dummy's scale of 2.5.
    eng::Node3D* model = nullptr;
    // The model is found by elimination: the 3D child that is neither the box nor a label.
    for (eng::Node* c : d->children())
        if (auto* n3 = dynamic_cast<eng::Node3D*>(c); n3 && n3 != box && !dynamic_cast<eng::Label3D*>(c)) model = n3;
    ASSERT_NE(model, nullptr);
    const eng::Aabb bounds = eng::model_bounds(model, eng::BoundsOf::VisibleMeshes);
    EXPECT_NEAR(bounds.size.y * model->scale().y, 1.5f, 0.1f);

    // Every side counts it a foe; having no race of its own it reads as human, whom automatic combat spares.
    auto* orc = scene->make_child<testing_support::TestUnit>(testing_support::UnitKind::Character, "Orc");
    orc->add_to_group("npc");
    EXPECT_TRUE(game::skill_fx::is_enemy_of(orc, d));
    EXPECT_EQ(d->race(), "human");
}

TEST_F(TrainingTargetTest, AModelThatCannotBeReadIsReportedAndTheDummyStillStands) {
    // The order matters: the unreadable file must be in place and the cache empty before the dummy
    // loads its model, and the capture must already be listening.
    use_own_data_root();
    write_data(TrainingTarget::MODEL_PATH, "not a model");
    eng::clear_model_cache();
    eng::log::Capture log;
    TrainingTarget* d = dummy();
    // Cleared again so that nothing cached from the unreadable file reaches a later test.
    eng::clear_model_cache();
    EXPECT_TRUE(log.contains(std::string("无法加载靶子模型: ") + TrainingTarget::MODEL_PATH, eng::log::Level::Error));
    EXPECT_NE(d->find_child("Box"), nullptr);
    EXPECT_DOUBLE_EQ(d->take_skill_damage(10, 5), 15);
    EXPECT_EQ(d->hp_label()->text, "85");
}

TEST_F(TrainingTargetTest, PoisonAndBurnMarksCostItNothing) {
    TrainingTarget* d = dummy();
    game::poison::apply(d, nullptr);
    game::burn::apply(d);
    EXPECT_TRUE(game::poison::is_poisoned(d)) << "the mark shows";
    // Five seconds, time enough for damage over time to show in the hit points if the marks dealt
    // it.
    frames(300);
    EXPECT_DOUBLE_EQ(d->hp(), 100);
}

}  // namespace
