// Ground pickups in a real tree and collision world: what a pickup builds, who may take
// it and when, its 58/60/63 s timeline, where it settles, and its tinted models.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/character_body_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/label3d.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model_instance.h"
#include "engine/scene/scene_files.h"
#include "game/game_setup.h"
#include "game/items/item_collector.h"
#include "game/items/mesh_normals.h"
#include "game/items/pickup.h"
#include "support/game_data_fixture.h"

namespace {

using game::Pickup;

/// A walking body that takes items into a bag of a few slots, as the player body will.
class TestCollector : public eng::CharacterBody3D, public game::ItemCollector {
public:
    // One call to pickup() with its arguments, kept so that tests can count contacts as well as
    // check what was handed over.
    struct Offer {
        std::string type;
        int64_t amount;
        eng::Dict stats;
    };
    std::vector<Offer> offers;
    // Offers still to be accepted; at zero the body refuses, like a full bag.
    int room = 1;

    // The offer is recorded before the room check, so refused offers show up in the count too. The
    // return value tells the pickup whether it has been taken.
    bool pickup(const std::string& type_id, int64_t amount, const eng::Dict& stats) override {
        offers.push_back({type_id, amount, stats});
        if (room <= 0) return false;
        --room;
        return true;
    }
};

// The entries differ on purpose: the potion has a scale and a tint, the sword and the bow have a
// model without either, and the ghost has no model, which leads to the error path.
constexpr std::string_view CATALOGUE = R"({
    "sword":  {"name": "铁剑", "slot": "main", "model": "asserts/models/items/sword.glb", "base": {"attack": 8}},
    "potion": {"name": "红药水", "slot": "consume", "stackable": true, "model": "asserts/models/items/potion.glb",
               "pickup_scale": 2.0, "material": {"albedo": [0.9, 0.15, 0.15]}, "base": {"heal": 60}},
    "ghost":  {"name": "幽灵物", "slot": "consume"},
    "bow":    {"name": "猎弓", "slot": "main", "model": "asserts/models/items/bow.glb"}
})";

// Gives each test a scene tree with flat ground, a small catalogue in its own data root and an
// empty mesh store. The tree owns the nodes, so the plain pointers handed out by the helpers last
// only until their node is freed; tests that expect a pickup to vanish hold it in a NodeRef
// instead.
class PickupTest : public GameDataTest {
protected:
    std::unique_ptr<eng::SceneTree> tree = std::make_unique<eng::SceneTree>();
    eng::Node* scene = tree->root()->make_child<eng::Node>("Scene");

    // The data root has to be switched before the catalogue is written, and both must come before
    // a pickup enters the tree, since that is when it looks up its type. The fixed seed makes
    // random draws repeat from run to run.
    void SetUp() override {
        GameDataTest::SetUp();
        use_own_data_root();
        write_data("data/equipment.json", CATALOGUE);
        eng::random::seed(11);
        game::mesh_normals::reset();
        auto* ground = scene->make_child<eng::StaticBody3D>("Ground");
        // The box is 1 high, so a centre at -0.5 puts its top at y = 0, the ground height the
        // tests expect.
        ground->set_position({0, -0.5f, 0});
        ground->make_child<eng::CollisionShape3D>(eng::Shape::box({200, 1, 200}));
    }
    // Nodes go first, while the data they were built from is still in place; the base fixture is
    // taken down last.
    void TearDown() override {
        tree.reset();
        game::mesh_normals::reset();
        GameDataTest::TearDown();
    }

    /// As a spawner does it: settings, into the scene, then the position.
    Pickup* spawn(const std::string& type, const glm::vec3& at, int64_t amount = 1, eng::Dict stats = eng::Dict()) {
        // The fields must be set before add_child, because the model and label are built on
        // entering the tree: tests read them straight after spawn, without a step. The position
        // comes afterwards, so settling on the ground has to wait for the first physics step.
        auto p = std::make_unique<Pickup>();
        p->pickup_type = type;
        p->amount = amount;
        p->equip_stats = stats;
        Pickup* placed = scene->add_child(std::move(p));
        placed->set_global_position(at);
        return placed;
    }
    TestCollector* collector(const glm::vec3& at, int room = 1) {
        auto* body = scene->make_child<TestCollector>();
        // The shape is set before the body is placed, so that the next physics step finds a
        // complete capsule at its final spot.
        body->set_capsule(0.35f, 1.6f);
        body->set_global_position(at);
        body->room = room;
        return body;
    }
    // A step is 1/60 s, so 60 of them add one second to a pickup's age. Physics steps alone don't
    // complete the freeing of a node; see alive().
    void steps(int n) {
        for (int i = 0; i < n; ++i) tree->step_physics_once();
    }
    /// One frame, so a freed pickup really goes.
    void frame() { tree->step(0.0); }
    // Runs a frame before looking, as a pickup that was taken or has expired is still reachable
    // until then. The frame has zero length and adds nothing to the age.
    bool alive(eng::NodeRef<Pickup> p) {
        frame();
        return p.get() != nullptr;
    }
};

TEST_F(PickupTest, APickupBuildsItsModelTriggerAndLabel) {
    Pickup* p = spawn("potion", {3, 0, 3}, 3, eng::Dict{{"heal", 30}});
    // On layer 0 the pickup can't be found by other bodies' queries, while mask 1 lets it notice
    // bodies on the first layer.
    EXPECT_EQ(p->collision_layer(), 0u);
    EXPECT_EQ(p->collision_mask(), 1u);

    auto* trigger = dynamic_cast<eng::CollisionShape3D*>(p->find_child("Trigger", false));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->shape().size, glm::vec3(1.0f, 1.2f, 1.0f));
    EXPECT_EQ(trigger->position(), glm::vec3(0, 0.5f, 0));

    eng::Node3D* visual = p->visual();
    ASSERT_TRUE(visual);
    EXPECT_EQ(visual->scale(), glm::vec3(2.0f));
    EXPECT_EQ(visual->position(), glm::vec3(0, 0.5f, 0));
    auto* mesh = visual->find_child_of<eng::MeshInstance3D>();
    ASSERT_TRUE(mesh);
    auto tint = std::dynamic_pointer_cast<eng::StandardMaterial>(mesh->get_surface_override_material(0));
    ASSERT_TRUE(tint) << "the catalogue's material tints this instance";
    EXPECT_EQ(tint->albedo_color, glm::vec4(0.9f, 0.15f, 0.15f, 1.0f));

    eng::Label3D* label = p->label();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "红药水");
    EXPECT_EQ(label->font_size, 48);
    EXPECT_EQ(label->outline_size, 14);
    EXPECT_TRUE(label->billboard);
    EXPECT_TRUE(label->no_depth_test);
    EXPECT_EQ(label->modulate, glm::vec4(1.0f, 0.95f, 0.6f, 1.0f));
    // The bounds are those of the unscaled model, hence the factor 2 from pickup_scale, and 0.5 is
    // the height at which the model hangs. A model reaching 0.3 would end at 0.5 + 0.6 = 1.1 and
    // have its label at 1.45.
    const float top = 0.5f + eng::model_bounds(visual).end().y * 2.0f;
    EXPECT_NEAR(label->position().y, std::max(top, 0.5f) + 0.35f, 1e-5f);
    EXPECT_GT(label->position().y, 0.5f + 0.35f) << "above the model, not at its feet";

    // Never added to a tree, so these are the bare defaults, before any catalogue lookup.
    Pickup plain;
    EXPECT_EQ(plain.amount, 1);
    EXPECT_EQ(plain.pickup_type, "bow");
    EXPECT_FLOAT_EQ(plain.lifetime, 60.0f);
}

TEST_F(PickupTest, ABodyStandingInsideTakesItOnTheFirstStepExactlyOnce) {
    // The body is there before the pickup, so contact exists from the start and can be noticed in
    // two ways within the same step. Both must add up to one offer.
    TestCollector* body = collector({0, 0, 0}, 1);
    const eng::Dict stats{{"type", "potion"}, {"heal", 30}};
    eng::NodeRef<Pickup> p = spawn("potion", {0, 0, 0}, 3, stats);
    steps(1);
    ASSERT_EQ(body->offers.size(), 1u) << "the overlap pass and the enter report are one contact";
    EXPECT_EQ(body->offers[0].type, "potion");
    EXPECT_EQ(body->offers[0].amount, 3);
    EXPECT_TRUE(body->offers[0].stats.same(stats)) << "the stats are handed over as they are";
    // Still readable here, because the node is freed by a frame and not by the physics step.
    EXPECT_TRUE(p->taken());
    // Between being taken and being freed the pickup still overlaps the body, and must not offer
    // itself again.
    steps(2);
    EXPECT_EQ(body->offers.size(), 1u);
    EXPECT_FALSE(alive(p));
}

TEST_F(PickupTest, OnceTakenNoOtherContactTakesItAgain) {
    // Both bodies overlap the pickup and have room to spare, so nothing but the pickup's own taken
    // state can prevent a second handover.
    TestCollector* first = collector({0, 0, 0}, 5);
    TestCollector* second = collector({0.2f, 0, 0.1f}, 5);
    eng::NodeRef<Pickup> p = spawn("sword", {0, 0, 0}, 4);
    steps(1);
    EXPECT_EQ(first->offers.size() + second->offers.size(), 1u);
    p->_on_body_entered(second);
    p->_on_body_entered(first);
    EXPECT_EQ(first->offers.size() + second->offers.size(), 1u) << "a spawner's own call finds it gone too";
    // The room starts at 5 + 5 = 10, and one accepted offer leaves 9, whichever body got it.
    EXPECT_EQ(first->room + second->room, 9);
}

TEST_F(PickupTest, AFullBagLeavesItLyingUntilTheBodyComesBack) {
    // No room at all: the offer is made and refused, which must not mark the pickup as taken.
    TestCollector* body = collector({0, 0, 0}, 0);
    eng::NodeRef<Pickup> p = spawn("sword", {0, 0, 0});
    steps(1);
    ASSERT_EQ(body->offers.size(), 1u) << "refused once, not once per report";
    steps(30);
    EXPECT_EQ(body->offers.size(), 1u) << "standing still is no new contact";
    EXPECT_TRUE(alive(p));
    // 1 + 30 steps make 31/60 s. A refusal neither restarts nor stops the clock.
    EXPECT_NEAR(p->_age, 31.0 / 60.0, 1e-9) << "it keeps its age";

    // Six units away the capsule is clear of the trigger, and the steps let the end of the contact
    // register. Without that, the return would not count as a new one.
    body->set_global_position({6, 0, 0});
    steps(2);
    body->room = 1;
    body->set_global_position({0.1f, 0, 0});
    steps(2);
    ASSERT_EQ(body->offers.size(), 2u) << "walking off and back on offers it again";
    EXPECT_FALSE(alive(p));
}

TEST_F(PickupTest, OnlyCharacterBodiesThatCollectAreOffered) {
    // Has the right body type but doesn't implement ItemCollector, so it can touch the pickup and
    // still not be offered it.
    auto* plain = scene->make_child<eng::CharacterBody3D>();
    plain->set_capsule(0.35f, 1.6f);
    eng::NodeRef<Pickup> p = spawn("sword", {0, 0, 0});
    steps(3);
    EXPECT_TRUE(alive(p));
    auto* wall = scene->make_child<eng::StaticBody3D>();
    // Called directly because these cases needn't arise from physics: a static body, no body at
    // all, and the plain character again. None may mark the pickup as taken.
    p->_on_body_entered(wall);
    p->_on_body_entered(nullptr);
    p->_on_body_entered(plain);
    EXPECT_TRUE(alive(p));
    EXPECT_FALSE(p->taken());
}

TEST_F(PickupTest, SteadyThenBlinkingThenFadingThenGone) {
    eng::NodeRef<Pickup> p = spawn("sword", {0, 0, 0});
    steps(1);
    eng::Node3D* visual = p->visual();
    ASSERT_TRUE(visual);

    // Steady to 58 s (set just short of it), then shown 0.2 s of every third of a second.
    p->_age = 57.9;
    steps(5);
    EXPECT_TRUE(visual->is_visible());
    p->_age = 58.5;
    // 40 steps are 2/3 s, two blink periods. The phase starts near 0.167 s, so the model is hidden
    // at 0.2, shown at 0.333, hidden at 0.533 and shown again at 0.667: four switches.
    int switches = 0;
    bool was = visual->is_visible();
    for (int i = 0; i < 40; ++i) {
        steps(1);
        const bool now = visual->is_visible();
        switches += now != was;
        was = now;
        // The age is read after the step, so this compares the visibility with the same age the
        // pickup used when setting it.
        EXPECT_EQ(now, std::fmod(p->_age, 1.0 / 3.0) < 0.2) << p->_age;
        EXPECT_EQ(p->label()->is_visible(), now) << "the name blinks with the model";
    }
    EXPECT_GE(switches, 4);

    // Fading from 60 s: shown again, more transparent by the step.
    p->_age = 60.5;
    steps(1);
    EXPECT_TRUE(visual->is_visible());
    EXPECT_TRUE(p->label()->is_visible());
    auto* mesh = visual->find_child_of<eng::MeshInstance3D>();
    ASSERT_TRUE(mesh);
    const float early = mesh->transparency;
    EXPECT_GT(early, 0.0f);
    // The mesh fades by a rising transparency and the label by a falling alpha; the two must
    // mirror each other, or name and model would vanish at different rates.
    EXPECT_NEAR(p->label()->modulate.a, 1.0f - early, 1e-5f);
    steps(60);
    EXPECT_GT(mesh->transparency, early);

    // Gone at 63 s, not a step before.
    p->_age = 63.0 - 2.5 / 60.0;
    steps(2);
    EXPECT_TRUE(alive(p));
    steps(1);
    EXPECT_FALSE(alive(p));
}

TEST_F(PickupTest, TheWholeMinuteAtDefaultSettings) {
    eng::NodeRef<Pickup> p = spawn("sword", {0, 0, 0});
    // Runs 3778 steps, up to about 62.97 s, without touching the age, so the timeline is also
    // proved by plain accumulation. The inner check ends at step 3478, about 57.97 s, before
    // blinking starts.
    for (int s = 1; s < 63 * 60 - 1; ++s) {
        steps(1);
        if (s < 58 * 60 - 1) {
            ASSERT_TRUE(p->visual()->is_visible()) << "step " << s;
        }
    }
    EXPECT_TRUE(alive(p));
    steps(2);
    EXPECT_FALSE(alive(p));
}

TEST_F(PickupTest, WithoutAModelItSaysWhyAndStillWorks) {
    eng::log::Capture log;
    // Kept well away at first, so that the pickup isn't taken before its label and log have been
    // checked.
    TestCollector* body = collector({8, 0, 8}, 1);
    eng::NodeRef<Pickup> p = spawn("ghost", {0, 0, 0});
    EXPECT_TRUE(log.contains("未知 pickup_type（equipment.json 无 model 字段）: ghost", eng::log::Level::Error));
    EXPECT_EQ(p->visual(), nullptr);
    ASSERT_TRUE(p->label());
    // With no model the label sits at the base height of 0.5 plus the gap of 0.35.
    EXPECT_NEAR(p->label()->position().y, 0.85f, 1e-6f);
    EXPECT_EQ(p->label()->text, "幽灵物");
    p->_age = 59.0;
    steps(1);
    EXPECT_TRUE(p->label()->is_visible()) << "nothing to blink";
    // The trigger works without a model, so walking onto the item still takes it.
    body->set_global_position({0, 0, 0});
    steps(2);
    EXPECT_EQ(body->offers.size(), 1u);
    EXPECT_FALSE(alive(p));

    eng::log::Capture missing;
    eng::NodeRef<Pickup> unknown = spawn("no_such", {2, 0, 2});
    EXPECT_TRUE(missing.contains("未知 pickup_type（equipment.json 无 model 字段）: no_such", eng::log::Level::Error));
    // No catalogue entry means no display name either, and the label falls back to the type id.
    EXPECT_EQ(unknown->label()->text, "no_such");
}

TEST_F(PickupTest, APickupSettlesOnFreeGround) {
    auto* boulder = scene->make_child<eng::StaticBody3D>("Boulder");
    // A cylinder 3 high centred at 1.5 stands on the ground, and the pickup spawned at its foot
    // starts inside it.
    boulder->set_position({10, 1.5f, 0});
    boulder->make_child<eng::CollisionShape3D>(eng::Shape::cylinder(1.5f, 3.0f));

    eng::NodeRef<Pickup> clear = spawn("sword", {-6, 0, 4});
    eng::NodeRef<Pickup> buried = spawn("sword", {10, 0, 0});
    eng::NodeRef<Pickup> high = spawn("sword", {-3, 2.5f, -3});
    steps(1);
    EXPECT_LT(glm::length(clear->global_position() - glm::vec3(-6, 0, 4)), 1e-3f) << "a clear spot stays";
    const glm::vec3 out = buried->global_position();
    // Distance is measured in the ground plane from the boulder's axis: its radius of 1.5 plus
    // 0.75 of clearance, 2.25 in all.
    EXPECT_GE(glm::length(glm::vec2(out.x - 10, out.z)), 1.5f + 0.75f - 1e-3f) << "out of the boulder";
    EXPECT_NEAR(out.y, 0.0f, 0.05f);
    EXPECT_NEAR(high->global_position().y, 0.0f, 1e-3f) << "a drop in the air comes down";

    // Without a collision world it stays where it was put.
    eng::SceneTree bare;
    auto* p = bare.root()->add_child(std::make_unique<Pickup>());
    p->set_global_position({1, 2, 3});
    bare.step_physics_once();
    EXPECT_EQ(p->global_position(), glm::vec3(1, 2, 3));
}

TEST_F(PickupTest, TheSceneFileMakesAPickup) {
    // The loader can only create types it knows, so registration has to come before load. The data
    // root is moved as well, because the fixture's own one isn't where the scene file lives.
    game::game_setup::register_scene_types();
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    std::string why;
    auto node = eng::scene_files::load(Pickup::SCENE_PATH, &why);
    ASSERT_TRUE(node) << why;
    EXPECT_TRUE(dynamic_cast<Pickup*>(node.get()));
}

using ShippedPickups = PickupTest;

TEST_F(ShippedPickups, TheGoldAndDiamondSwordsShareAModelInTheirOwnTints) {
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    // Both caches must be dropped after the switch of root, or the lookups could still answer from
    // the small test catalogue.
    game::DataLoader::clear_cache_for_tests();
    game::item_db::reset();
    Pickup* gold = spawn("gold_sword", {-1, 0, 0});
    Pickup* diamond = spawn("diamond_sword", {1, 0, 0});
    const auto tint_of = [](Pickup* p) {
        auto* mesh = p->visual()->find_child_of<eng::MeshInstance3D>();
        return std::dynamic_pointer_cast<eng::StandardMaterial>(mesh->get_surface_override_material(0));
    };
    ASSERT_TRUE(tint_of(gold) && tint_of(diamond));
    EXPECT_EQ(tint_of(gold)->albedo_color, glm::vec4(1.0f, 0.82f, 0.35f, 1.0f));
    EXPECT_EQ(tint_of(diamond)->albedo_color, glm::vec4(0.55f, 0.93f, 0.96f, 1.0f));
    EXPECT_EQ(tint_of(gold)->albedo_texture, nullptr);
    auto* mesh = gold->visual()->find_child_of<eng::MeshInstance3D>();
    // Read from the mesh and not from the node's override: this material belongs to the shared
    // model, and tinting it in place would colour both swords alike.
    auto shared = std::dynamic_pointer_cast<eng::StandardMaterial>(mesh->mesh->surface_material(0));
    ASSERT_TRUE(shared);
    EXPECT_NE(shared->albedo_color, tint_of(gold)->albedo_color) << "the model's own material keeps its colour";
    EXPECT_EQ(gold->label()->text, "黄金剑");
    EXPECT_EQ(diamond->label()->text, "钻石剑");
}

}  // namespace
