/*
 * Spawns the level-up effect on a bare node and checks its pieces when they are made, while they
 * fade and once they are gone. The fixture holds a scene tree with one unit under its root; run()
 * steps that tree in fixed frames, and the lookup helpers find the pieces among the unit's
 * children by name. A lookup gives null once a piece has freed itself, so a test must read a piece
 * within its life: 0.7 s for the ring, 0.95 s for the columns and 1.4 s for the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/effects/level_up_effect.h"

namespace fx = game::level_up_effect;

namespace {

class LevelUpEffectTest : public ::testing::Test {
protected:
    void SetUp() override { unit = tree.root()->make_child<eng::Node3D>("Hero"); }

    /// Steps the tree in frames of 1/60 s for `seconds`.
    void run(double seconds) {
        // Adding 0.5 before the cast rounds to the nearest frame, so a product that lands just
        // under a whole number loses no frame: 0.45 s gives 27 steps.
        for (int i = 0, n = int(seconds * 60.0 + 0.5); i < n; ++i) tree.step(1.0 / 60.0);
    }
    // Keeps the child order, so comparing with a list checks the order of the pieces as well as
    // which ones are left.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (eng::Node* c : unit->children()) out.push_back(c->name());
        return out;
    }
    eng::MeshInstance3D* mesh(const char* name) const { return dynamic_cast<eng::MeshInstance3D*>(unit->find_child(name, false)); }
    eng::Label3D* text() const { return dynamic_cast<eng::Label3D*>(unit->find_child("LevelUpText", false)); }
    // Null when the active material is of another type; m itself must not be null, as it is
    // dereferenced unchecked.
    static eng::StandardMaterial* glow(eng::MeshInstance3D* m) {
        return dynamic_cast<eng::StandardMaterial*>(m->get_active_material(0).get());
    }

    eng::SceneTree tree;
    // Belongs to the tree, so it dangles once the unit has been queued for freeing and the tree
    // stepped.
    eng::Node3D* unit = nullptr;
};

TEST_F(LevelUpEffectTest, AddsTwoColumnsARingAndTheTextInOrder) {
    fx::spawn_level_up_effect(unit, 2, 2.4);
    ASSERT_EQ(names(), (std::vector<std::string>{"LevelUpOuterColumn", "LevelUpInnerColumn", "LevelUpRing", "LevelUpText"}));

    struct Column {
        const char* name;
        float bottom, top, height, centre_y;
        glm::vec4 color;
    };
    const float h = 2.4f;
    // Both columns start 0.35 below the unit's origin: for height 2.4 the outer centre is 1.2 -
    // 0.35 = 0.85, and the inner one, 2.16 tall, has its centre at 1.08 - 0.35 = 0.73.
    const Column columns[] = {
        {"LevelUpOuterColumn", 0.55f, 0.33f, h, h / 2 - 0.35f, {1.0f, 0.7f, 0.12f, 0.42f}},
        {"LevelUpInnerColumn", 0.26f, 0.156f, 0.9f * h, 0.45f * h - 0.35f, {1.0f, 0.88f, 0.42f, 0.5f}},
    };
    for (const Column& c : columns) {
        eng::MeshInstance3D* m = mesh(c.name);
        ASSERT_TRUE(m) << c.name;
        auto* tube = dynamic_cast<eng::CylinderMesh*>(m->mesh.get());
        ASSERT_TRUE(tube) << c.name;
        EXPECT_FLOAT_EQ(tube->bottom_radius(), c.bottom) << c.name;
        EXPECT_FLOAT_EQ(tube->top_radius(), c.top) << c.name;
        EXPECT_FLOAT_EQ(tube->height(), c.height) << c.name;
        EXPECT_EQ(tube->radial_segments(), 20) << c.name;
        EXPECT_NEAR(m->position().y, c.centre_y, 1e-5f) << c.name;
        EXPECT_EQ(m->scale(), glm::vec3(0.75f, 1.0f, 0.75f)) << c.name;
        // Open at both ends: the tube's bounds reach the full radius but no vertex sits on the axis.
        for (const glm::vec3& p : tube->surface_arrays(0).positions)
            ASSERT_GT(glm::length(glm::vec2(p.x, p.z)), 0.1f) << c.name << " has a cap";
        eng::StandardMaterial* mat = glow(m);
        ASSERT_TRUE(mat);
        EXPECT_EQ(mat->albedo_color, c.color) << c.name;
    }

    eng::MeshInstance3D* ring = mesh("LevelUpRing");
    ASSERT_TRUE(ring);
    auto* torus = dynamic_cast<eng::TorusMesh*>(ring->mesh.get());
    ASSERT_TRUE(torus);
    EXPECT_FLOAT_EQ(torus->inner_radius(), 0.36f);
    EXPECT_FLOAT_EQ(torus->outer_radius(), 0.52f);
    EXPECT_EQ(torus->rings(), 28);
    EXPECT_EQ(torus->ring_segments(), 8);
    EXPECT_NEAR(ring->position().y, 0.08f, 1e-6f);
    EXPECT_EQ(ring->scale(), glm::vec3(0.6f));
    EXPECT_EQ(glow(ring)->albedo_color, glm::vec4(1.0f, 0.78f, 0.2f, 0.6f));

    // Every glowing piece: unshaded, additive, both faces, emitting its own colour at 1.3.
    for (const char* name : {"LevelUpOuterColumn", "LevelUpInnerColumn", "LevelUpRing"}) {
        eng::StandardMaterial* mat = glow(mesh(name));
        EXPECT_TRUE(mat->unshaded && mat->emission_enabled) << name;
        EXPECT_EQ(mat->transparency, eng::StandardMaterial::Transparency::Alpha) << name;
        EXPECT_EQ(mat->blend_mode, eng::StandardMaterial::Blend::Add) << name;
        EXPECT_EQ(mat->cull_mode, eng::StandardMaterial::Cull::Disabled) << name;
        EXPECT_EQ(mat->emission, glm::vec3(mat->albedo_color)) << name;
        EXPECT_FLOAT_EQ(mat->emission_energy, 1.3f) << name;
    }
    EXPECT_NE(glow(mesh("LevelUpOuterColumn")), glow(mesh("LevelUpInnerColumn"))) << "each piece fades its own material";

    eng::Label3D* label = text();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "等级提升 Lv.2");
    EXPECT_TRUE(label->billboard);
    EXPECT_TRUE(label->no_depth_test);
    EXPECT_EQ(label->font_size, 96);
    EXPECT_EQ(label->outline_size, 8);
    EXPECT_EQ(label->outline_modulate, glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(label->modulate, glm::vec4(1.0f, 0.88f, 0.35f, 1.0f));
    // The text starts 0.35 above the given height: 2.4 + 0.35 = 2.75.
    EXPECT_NEAR(label->position().y, 2.75f, 1e-5f);
}

TEST_F(LevelUpEffectTest, PiecesRiseWidenAndFadeLinearlyThenFreeThemselves) {
    fx::spawn_level_up_effect(unit, 7);  // default height 2
    run(0.5);  // 30 frames
    eng::MeshInstance3D* outer = mesh("LevelUpOuterColumn");
    ASSERT_TRUE(outer);
    // Share of the columns' 0.95 s life that has passed, about 0.526. The outer column climbs half
    // the height in that life, so y = 0.65 + 1.0 * 0.526 = 1.176; only its width grows, the y
    // scale stays 1.
    const float f = float(0.5 / 0.95);
    EXPECT_NEAR(outer->position().y, (1.0f - 0.35f) + 2.0f * 0.5f * f, 1e-3f);
    EXPECT_NEAR(outer->scale().x, 0.75f + 0.4f * f, 1e-3f);
    EXPECT_NEAR(outer->scale().y, 1.0f, 1e-6f);
    EXPECT_NEAR(glow(outer)->albedo_color.a, 0.42f * (1.0f - f), 1e-3f);
    // The inner column climbs faster, 0.6 of the height over the same life: 0.55 + 1.2 * 0.526 =
    // 1.18.
    EXPECT_NEAR(mesh("LevelUpInnerColumn")->position().y, (0.9f - 0.35f) + 2.0f * 0.6f * f, 1e-3f);
    eng::MeshInstance3D* ring = mesh("LevelUpRing");
    ASSERT_TRUE(ring);
    // The ring lives 0.7 s, so it is about 0.714 through: its width scale has gone from 0.6 to
    // about 1.74 and its y scale from 0.6 to about 0.89.
    const float g = float(0.5 / 0.7);
    EXPECT_NEAR(ring->scale().x, 0.6f + 1.6f * g, 1e-3f);
    EXPECT_NEAR(ring->scale().y, 0.6f + 0.4f * g, 1e-3f);
    // The text's life is 1.4 s; it rises 1.5 m and loses all its alpha over that time, so after
    // 0.5 s it stands near 2.89 with alpha about 0.64.
    EXPECT_NEAR(text()->position().y, 2.35f + 1.5f * float(0.5 / 1.4), 1e-3f);
    EXPECT_NEAR(text()->modulate.a, 1.0f - float(0.5 / 1.4), 1e-3f);

    run(0.25);  // 0.75 s: the ring is over
    EXPECT_EQ(names(), (std::vector<std::string>{"LevelUpOuterColumn", "LevelUpInnerColumn", "LevelUpText"}));
    run(0.25);  // 1.0 s: so are the columns
    EXPECT_EQ(names(), (std::vector<std::string>{"LevelUpText"}));
    EXPECT_GT(text()->modulate.a, 0.0f);
    run(0.45);  // 1.45 s: nothing is left
    EXPECT_EQ(unit->child_count(), 0);
}

TEST_F(LevelUpEffectTest, AShortUnitGetsTheLowestHeight) {
    // Heights below 0.8 count as 0.8, and so does NaN, which a plain less-than test would let
    // through. The text sits 0.35 higher, at 1.15. The last case, 2.85, is above the floor and is
    // kept.
    struct Case {
        double height;
        float column_height, text_y;
    };
    for (Case c : {Case{0.5, 0.8f, 1.15f}, Case{-3.0, 0.8f, 1.15f}, Case{std::nan(""), 0.8f, 1.15f}, Case{1.9 * 1.5, 2.85f, 3.2f}}) {
        fx::spawn_level_up_effect(unit, 3, c.height);
        auto* tube = dynamic_cast<eng::CylinderMesh*>(mesh("LevelUpOuterColumn")->mesh.get());
        EXPECT_FLOAT_EQ(tube->height(), c.column_height) << c.height;
        EXPECT_NEAR(text()->position().y, c.text_y, 1e-5f) << c.height;
        // Walks a copy, because remove_child changes the child list being read. Clearing the unit
        // also makes the next pass's lookups by name find the new pieces and not the old ones.
        for (eng::Node* n : std::vector<eng::Node*>(unit->children())) unit->remove_child(n);
    }
}

TEST_F(LevelUpEffectTest, AMissingFreedDyingOrDetachedUnitGetsNothing) {
    fx::spawn_level_up_effect(nullptr, 2);

    // The step carries out the queued free, after which the reference reads as empty; this is the
    // case of a unit that died before the effect was asked for.
    eng::NodeRef<eng::Node3D> gone(tree.root()->make_child<eng::Node3D>("Gone"));
    gone->queue_free();
    tree.step(1.0 / 60.0);
    ASSERT_FALSE(gone);
    fx::spawn_level_up_effect(gone, 2);

    // No step follows this queue_free, so the node still exists and its children can be counted,
    // but it is already marked to go.
    auto* dying = tree.root()->make_child<eng::Node3D>("Dying");
    dying->queue_free();
    fx::spawn_level_up_effect(dying, 2);
    EXPECT_EQ(dying->child_count(), 0);

    eng::Node3D detached("Detached");
    fx::spawn_level_up_effect(&detached, 2);
    EXPECT_EQ(detached.child_count(), 0);
    // Two seconds outlast the longest piece's 1.4 s, so a fade wrongly started on one of these
    // units would have run its full course here.
    run(2.0);
}

TEST_F(LevelUpEffectTest, EffectsStackAndGoWithTheirUnit) {
    fx::spawn_level_up_effect(unit, 2);
    run(0.2);
    fx::spawn_level_up_effect(unit, 3);
    // Two effects of four pieces each: the second neither replaces nor restarts the first, whose
    // pieces are only 0.2 s into their lives.
    EXPECT_EQ(unit->child_count(), 8);
    int texts = 0;
    for (eng::Node* c : unit->children())
        if (auto* l = dynamic_cast<eng::Label3D*>(c)) texts += l->text == "等级提升 Lv.2" || l->text == "等级提升 Lv.3";
    EXPECT_EQ(texts, 2);
    run(1.3);  // 1.5 s after the first, 1.3 s after the second: only the second text is left
    ASSERT_EQ(unit->child_count(), 1);
    auto* left = dynamic_cast<eng::Label3D*>(unit->child(0));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->text, "等级提升 Lv.3");

    // A unit freed mid-effect takes its pieces along; their fades stop without touching them.
    fx::spawn_level_up_effect(unit, 4);
    run(0.3);
    // Taken before the free, since the raw pointer must not be used after the tree has stepped.
    eng::NodeRef<eng::Node3D> ref(unit);
    unit->queue_free();
    run(2.0);
    EXPECT_FALSE(ref);
}

}  // namespace
