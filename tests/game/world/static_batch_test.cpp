/*
 * Merges repeated models under a scene into multimesh holders and checks what is drawn, what stays
 * a node and how merged copies are faded for the camera. Each test places models, calls sb::batch,
 * which returns how many holders that call made, and ends the frame before it looks at the tree. A
 * registry keyed by collision body id leads from a body to its instances, and both the fade
 * functions and CameraOccluder are checked through it. The batcher's state is global to the
 * process, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/scene_tree.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/render/animation_player.h"
#include "engine/render/cpu_particles3d.h"
#include "engine/render/light3d.h"
#include "engine/render/model_instance.h"
#include "engine/render/primitive_mesh.h"
#include "game/world/camera_occluder.h"
#include "game/world/static_batch.h"

namespace sb = game::static_batch;

namespace {

/// Stands in for the physics engine's static body: the batcher knows bodies by their kind.
class FakeStaticBody : public eng::Node3D {
public:
    FakeStaticBody() : eng::Node3D("Body") {}
    const char* kind() const override { return "StaticBody3D"; }
};

std::shared_ptr<eng::ModelData> one_mesh_model(const std::string& path, float size) {
    auto m = std::make_shared<eng::ModelData>();
    m->path = path;
    m->root_name = "Rock";
    eng::ModelNode n;
    n.name = "Mesh";
    n.mesh = std::make_shared<eng::BoxMesh>(glm::vec3(size));
    // The mesh node is raised by half the edge length: size 1 gives y = 0.5, the height the merged
    // instance must show later. This proves that a node's offset inside its model reaches the
    // instance transform.
    n.position = {0, size / 2, 0};
    m->add_node(n);
    return m;
}

// The tree owns the nodes, and scene_ and bodies_ are plain pointers into it. bodies_ grows only
// when place() makes a body, so bodies_[i] belongs to the i-th such call, and copies placed
// without a body take no index.
class StaticBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        sb::reset();
        scene_ = tree_.root()->make_child<eng::Node3D>("Scene");
        rock_ = one_mesh_model("decor/rock.glb", 1.0f);
        other_ = one_mesh_model("decor/boulder.glb", 2.0f);
    }
    void TearDown() override { sb::reset(); }

    /// A model placed by the scene file, optionally under a static body of its own.
    eng::Node3D* place(const eng::ModelData& model, glm::vec3 at, bool with_body = true) {
        eng::Node* parent = scene_;
        if (with_body) {
            auto* body = scene_->make_child<FakeStaticBody>();
            body->set_position(at);
            body->owner_scene = scene_->id();
            bodies_.push_back(body);
            parent = body;
        }
        auto node = eng::instantiate_model(model);
        // With a body, the position sits on the body and the model keeps its local origin. Without
        // one, the model carries the position itself. Either way its world position is the one
        // asked for.
        if (!with_body) node->set_position(at);
        // The scene's id marks the node as coming from the scene file, which the batcher requires.
        // A later test sets it to 0 to imitate a node made by code.
        node->owner_scene = scene_->id();
        return parent->add_child(std::move(node));
    }

    // A step of zero seconds ends the frame without moving time on. Tests call it before they
    // check that merged models or the fader's copies are gone.
    void end_frame() { tree_.step(0.0); }

    eng::SceneTree tree_;
    eng::Node3D* scene_ = nullptr;
    std::shared_ptr<eng::ModelData> rock_, other_;
    std::vector<FakeStaticBody*> bodies_;
};

TEST_F(StaticBatchTest, FiveRocksUnderBodiesBecomeOneHolderWithAFadeEntryEach) {
    for (int i = 0; i < 5; ++i) place(*rock_, {float(i) * 3, 0, 0});
    eng::Node3D* lone = place(*other_, {0, 0, 9});
    EXPECT_EQ(sb::batch(scene_), 1);
    end_frame();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bodies_[size_t(i)]->child_count(), 0) << "the model left body " << i;
    EXPECT_EQ(lone->parent(), bodies_[5]) << "a model seen once stays a node";
    auto* holder = dynamic_cast<eng::MultiMeshInstance3D*>(scene_->find_child("StaticBatch_0", false));
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->multimesh->instance_count(), 5);
    // Instance 3 is the rock placed at x = 3 * 3 = 9, so instances follow the order of placement.
    // Its y of 0.5 comes from the mesh node, as the body stands at 0.
    EXPECT_NEAR(holder->multimesh->get_instance_transform(3)[3].x, 9.0f, 1e-5f) << "drawn where the model stood";
    EXPECT_NEAR(holder->multimesh->get_instance_transform(3)[3].y, 0.5f, 1e-5f);
    EXPECT_EQ(sb::fade_registry().size(), 5u);
    // The sixth body holds the model that was not merged. It has no entry, and so hiding by that
    // body gives an empty list at the end of the test.
    EXPECT_EQ(sb::fade_registry().count(bodies_[5]->id()), 0u);
    EXPECT_EQ(sb::last_stats().holders, 1);
    EXPECT_EQ(sb::last_stats().instances, 5);
    EXPECT_EQ(sb::last_stats().removed, 5);

    std::vector<sb::FadeHandle> hidden = sb::fade_hide_instances(bodies_[2]);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].holder.get(), holder);
    EXPECT_EQ(hidden[0].index, 2);
    // Hiding zeroes the basis of the instance's matrix instead of removing the instance, so the
    // other indices stay valid. The handle keeps the former matrix.
    EXPECT_EQ(holder->multimesh->get_instance_transform(2)[0][0], 0.0f);
    sb::fade_restore_instances(hidden);
    // Exact equality is asked for because the restore writes the saved matrix back and recomputes
    // nothing.
    EXPECT_EQ(holder->multimesh->get_instance_transform(2), hidden[0].xform);
    EXPECT_TRUE(sb::fade_hide_instances(bodies_[5]).empty());
}

TEST_F(StaticBatchTest, ThresholdShadowModesAndWhatMayNeverBeMerged) {
    for (int i = 0; i < 3; ++i) place(*rock_, {float(i), 0, 0}, false);
    EXPECT_EQ(sb::batch(scene_), 0) << "three copies are not merged";
    // The three rocks refused before are still in the scene, so this fourth one brings the group
    // to the threshold of four.
    place(*rock_, {5, 0, 0}, false);
    EXPECT_EQ(sb::batch(scene_), 1) << "four are";
    EXPECT_TRUE(sb::fade_registry().empty()) << "no collision ancestor, no registry entry";
    end_frame();

    // The same mesh with another shadow mode counts on its own.
    eng::Node3D* s1 = place(*rock_, {0, 0, 4}, false);
    eng::Node3D* s2 = place(*rock_, {1, 0, 4}, false);
    // The shadow mode belongs to the mesh instance inside the model, not to the model's root node,
    // so it is set there.
    for (eng::Node3D* s : {s1, s2}) s->find_child_of<eng::MeshInstance3D>()->cast_shadow = eng::ShadowCasting::Off;
    // A model with a light inside, one in "no_batch" and one made by code are never merged.
    eng::Node3D* lit = place(*rock_, {2, 0, 4}, false);
    lit->make_child<eng::OmniLight3D>();
    eng::Node3D* marked = place(*rock_, {3, 0, 4}, false);
    marked->add_to_group(sb::NO_BATCH_GROUP);
    eng::Node3D* coded = place(*rock_, {4, 0, 4}, false);
    coded->owner_scene = 0;
    EXPECT_EQ(sb::batch(scene_), 0) << "the holder's own instances are not candidates again";
    end_frame();
    for (eng::Node3D* n : {s1, s2, lit, marked, coded}) EXPECT_EQ(n->parent(), scene_);
}

TEST_F(StaticBatchTest, AModelHoldingLiveContentStaysWhileItsPlainCopiesMerge) {
    struct Case {
        const char* what;
        std::function<void(eng::Node3D& model)> add;
    };
    // Anywhere inside the model: under its mesh node, one level down.
    auto inside = [](eng::Node3D& model) -> eng::Node& { return *model.find_child_of<eng::MeshInstance3D>(); };
    const Case cases[] = {
        {"particles", [&](eng::Node3D& m) { inside(m).make_child<eng::CPUParticles3D>(); }},
        {"an animation player", [&](eng::Node3D& m) { inside(m).make_child<eng::AnimationPlayer>(); }},
        {"a collision shape",
         [&](eng::Node3D& m) { inside(m).add_child(std::make_unique<eng::CollisionShape3D>(eng::Shape::box({1, 1, 1}))); }},
        {"a trigger area", [&](eng::Node3D& m) { inside(m).make_child<eng::Area3D>(); }},
        {"a body", [&](eng::Node3D& m) { inside(m).make_child<FakeStaticBody>(); }},
        {"a script on its root", [](eng::Node3D& m) { m.script_path = "scripts/glowing_rock"; }},
    };
    for (const Case& c : cases) {
        // A new scene node for each case keeps earlier holders and models out of the count, since
        // batch() looks only below the node it is given.
        scene_ = tree_.root()->make_child<eng::Node3D>(std::string("Scene ") + c.what);
        for (int i = 0; i < 4; ++i) place(*rock_, {float(i), 0, 0}, false);
        // The four plain rocks reach the threshold without this one. The batch therefore succeeds
        // in each case, and only the count of 4 instead of 5 instances and the surviving node show
        // that the live model was passed over.
        eng::Node3D* live = place(*rock_, {9, 0, 0}, false);
        c.add(*live);
        // A merged model is freed, which would leave the plain pointer dangling. The reference
        // gives null instead, so the check below can fail cleanly.
        eng::NodeRef<eng::Node3D> ref(live);
        EXPECT_EQ(sb::batch(scene_), 1) << c.what;
        end_frame();
        ASSERT_TRUE(ref.get()) << "a model with " << c.what << " was merged";
        EXPECT_EQ(ref->parent(), scene_) << c.what;
        // The statistics are not reset between the cases, so a 4 each time also shows that they
        // describe the latest batch and do not add up.
        EXPECT_EQ(sb::last_stats().instances, 4) << c.what;
    }
}

TEST_F(StaticBatchTest, ACandidateWithARareMeshStaysWhole) {
    // The copy keeps the rock's box and gains a moss mesh that occurs once. The box alone would
    // qualify with the other four, but a model is merged whole or not at all.
    auto two = std::make_shared<eng::ModelData>(*rock_);
    two->path = "decor/rock_with_moss.glb";
    eng::ModelNode moss;
    moss.name = "Moss";
    moss.mesh = std::make_shared<eng::SphereMesh>();
    two->add_node(moss);
    for (int i = 0; i < 4; ++i) place(*rock_, {float(i), 0, 0}, false);
    eng::Node3D* mixed = place(*two, {9, 0, 0}, false);
    EXPECT_EQ(sb::batch(scene_), 1);
    end_frame();
    EXPECT_EQ(mixed->parent(), scene_);
    sb::set_enabled(false);
    EXPECT_EQ(sb::batch(scene_), 0);
}

TEST_F(StaticBatchTest, TheFaderCopiesHiddenInstancesAndRestoresEverything) {
    for (int i = 0; i < 5; ++i) place(*rock_, {float(i) * 3, 0, 0});
    ASSERT_EQ(sb::batch(scene_), 1);
    end_frame();
    auto* holder = dynamic_cast<eng::MultiMeshInstance3D*>(scene_->find_child("StaticBatch_0", false));

    game::CameraOccluder fader;
    // Instances of one multimesh share their material, so a single one cannot be made transparent.
    // The fader hides instance 1 and puts an ordinary mesh node with the fade material in its
    // place.
    fader.apply(bodies_[1]);
    ASSERT_EQ(fader.hidden_handles().size(), 1u);
    std::vector<eng::Node*> copies = fader.temporary_copies();
    ASSERT_EQ(copies.size(), 1u);
    auto* copy = dynamic_cast<eng::MeshInstance3D*>(copies[0]);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent(), holder);
    EXPECT_EQ(copy->material_override, fader.fade_material());
    // The copy is a child of the holder and takes over the instance's transform: body 1 stands at
    // x = 1 * 3 = 3.
    EXPECT_NEAR(copy->transform().origin.x, 3.0f, 1e-5f);
    EXPECT_EQ(copy->mesh, fader.hidden_handles()[0].mesh);
    auto mat = fader.fade_material();
    EXPECT_FLOAT_EQ(mat->albedo_color.a, game::CameraOccluder::FADE_ALPHA);
    EXPECT_TRUE(mat->unshaded);
    EXPECT_EQ(mat->cull_mode, eng::StandardMaterial::Cull::Disabled);

    fader.apply(bodies_[1]);
    EXPECT_EQ(fader.fade_material(), mat) << "the same obstacle makes no new material";

    // A null obstacle means that nothing blocks the view: the instance gets its matrix back at
    // once, while the copies are gone only after the frame has ended.
    fader.apply(nullptr);
    end_frame();
    EXPECT_EQ(holder->child_count(), 0) << "the copies are freed";
    EXPECT_NE(holder->multimesh->get_instance_transform(1)[0][0], 0.0f) << "the instance is back";
    EXPECT_EQ(fader.faded_collider(), nullptr);
}

TEST_F(StaticBatchTest, AnUnbatchedObstacleFadesByOverrideAlone) {
    eng::Node3D* rock = place(*other_, {0, 0, 0});
    auto* mesh = rock->find_child_of<eng::MeshInstance3D>();
    auto own = eng::StandardMaterial::colored({1, 0, 0, 1});
    // The mesh has an override of its own, so the test can tell restoring the former material from
    // merely clearing the override.
    mesh->material_override = own;
    game::CameraOccluder fader;
    fader.apply(bodies_[0]);
    EXPECT_EQ(mesh->material_override, fader.fade_material());
    EXPECT_TRUE(fader.temporary_copies().empty());
    // place() returns the model and not its body, so here the obstacle handed to the fader is the
    // model node itself.
    fader.apply(place(*other_, {5, 0, 0}));  // another obstacle: the first one is restored first
    EXPECT_EQ(mesh->material_override, own);
    fader.clear();
    EXPECT_EQ(fader.faded_collider(), nullptr);
}

}  // namespace
