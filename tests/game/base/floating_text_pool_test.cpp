// The kept labels of the floating combat texts: what shows, how it moves and fades, that a
// finished text's label serves the next one, and the holder's life with its parent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/render/label3d.h"
#include "engine/scene/node3d.h"
#include "game/base/floating_text_pool.h"

namespace {

namespace pool = game::floating_text_pool;

// Counts the nodes below n at any depth, n itself left out, so an unchanged count across a show()
// proves that neither a label nor a holder was added.
int nodes_under(const eng::Node* n) {
    int count = 0;
    for (const eng::Node* c : n->children()) count += 1 + nodes_under(c);
    return count;
}

class FloatingTextPool : public ::testing::Test {
protected:
    eng::SceneTree tree;
    eng::Node3D* world = nullptr;

    // The step of zero seconds lets the tree run once on the new scene without using up any text
    // time. The tree owns the world node; the fixture only borrows the pointer.
    void SetUp() override {
        tree.change_scene_to_node(std::make_unique<eng::Node3D>("World"));
        tree.step(0.0);
        world = dynamic_cast<eng::Node3D*>(tree.current_scene());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.step(1.0 / 60.0);
    }
    // The default text climbs 2 m in one second. Its alpha of 0.8 is deliberately not 1, so a fade
    // that starts from full opacity instead of the text's own alpha gives different numbers.
    static pool::Text text(std::string_view words, glm::vec3 start = {0, 1, 0}, double seconds = 1.0) {
        pool::Text t;
        t.text = words;
        t.colour = {1.0f, 0.5f, 0.25f, 0.8f};
        t.start = start;
        t.rise = {0.0f, 2.0f, 0.0f};
        t.seconds = seconds;
        return t;
    }
};

TEST_F(FloatingTextPool, ATextRisesAndFadesEvenlyThenHidesAndItsLabelServesTheNextText) {
    eng::Label3D* label = pool::show(world, text("12", {3, 1, -2}));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "12");
    EXPECT_EQ(label->modulate, glm::vec4(1.0f, 0.5f, 0.25f, 0.8f));
    EXPECT_TRUE(label->is_visible_in_tree());
    EXPECT_TRUE(label->billboard);
    EXPECT_TRUE(label->no_depth_test);
    EXPECT_EQ(label->global_position(), glm::vec3(3, 1, -2));

    // Thirty steps of 1/60 s are half of the one second: y = 1 + 2 * 0.5 = 2, alpha = 0.8 * 0.5 =
    // 0.4.
    frames(30);
    EXPECT_NEAR(label->global_position().y, 2.0f, 1e-4f) << "half way up at half its time";
    EXPECT_NEAR(label->global_position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(label->modulate.a, 0.4f, 1e-4f) << "and half faded from its own alpha";
    // 61 steps in all, one more than the sixty that fill the second, so rounding in the summed
    // step times cannot leave the text alive.
    frames(31);
    EXPECT_FALSE(label->is_visible_in_tree());
    EXPECT_EQ(label->position(), glm::vec3(0.0f)) << "idle, it keeps nothing of its last text's random offset";
    EXPECT_TRUE(pool::showing(world).empty());

    // Later texts take the hidden labels: nothing new is made once enough exist.
    const int made = nodes_under(world);
    eng::Label3D* again = pool::show(world, text("7"));
    EXPECT_EQ(again, label);
    EXPECT_EQ(again->text, "7");
    EXPECT_EQ(again->modulate.a, 0.8f) << "fully opaque again";
    EXPECT_TRUE(again->is_visible_in_tree());
    EXPECT_EQ(nodes_under(world), made);
}

TEST_F(FloatingTextPool, ShowingListsTheLiveTextsOldestFirstWhateverLabelsTheyReuse) {
    pool::show(world, text("a", {0, 1, 0}, 0.5));
    pool::show(world, text("b", {0, 1, 0}, 2.0));
    pool::show(world, text("c", {0, 1, 0}, 0.5));
    // 40 steps are about 0.67 s, past the 0.5 s of two texts and well short of the 2 s of the
    // third. The new texts can then take over labels older than "b", so the order of the label
    // nodes no longer tells the age of the texts.
    frames(40);  // "a" and "c" are done, "b" is not
    pool::show(world, text("d"));
    pool::show(world, text("e"));
    pool::show(world, text("f"));
    std::vector<std::string> order;
    for (eng::Label3D* l : pool::showing(world)) order.push_back(l->text);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "e", "f"}));
    EXPECT_EQ(pool::showing(nullptr).size(), 0u);
}

TEST_F(FloatingTextPool, TextsKeepMovingWhileTheirUnitsArePaused) {
    world->set_paused(true);
    eng::Label3D* label = pool::show(world, text("9"));
    frames(30);
    EXPECT_NEAR(label->global_position().y, 2.0f, 1e-4f);
    world->set_paused(false);
}

TEST_F(FloatingTextPool, ARiseIsInTheParentsSpaceOrInTheWorldsWhenAsked) {
    auto* turned = world->make_child<eng::Node3D>("Turned");
    turned->set_position({10, 0, 0});
    turned->set_rotation_degrees({0, 0, 90});  // the parent's up is the world's -x
    // Both texts start at the same world point although the parent stands at x = 10 and is turned;
    // only the direction of the rise differs. Half of the 2 m rise is 1 m: along the parent's up
    // that leads to (9, 1, 0), along the world's up to (10, 2, 0).
    pool::Text local = text("l", {10, 1, 0});
    pool::Text in_world = text("w", {10, 1, 0});
    in_world.world_rise = true;
    eng::Label3D* l = pool::show(turned, local);
    eng::Label3D* w = pool::show(turned, in_world);
    EXPECT_NEAR(glm::distance(l->global_position(), glm::vec3(10, 1, 0)), 0.0f, 1e-4f);
    frames(30);  // half way up
    EXPECT_NEAR(glm::distance(l->global_position(), glm::vec3(9, 1, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(w->global_position(), glm::vec3(10, 2, 0)), 0.0f, 1e-3f);
}

TEST_F(FloatingTextPool, NothingShowsWithoutAParentInATreeAndAFreedParentTakesItsLabels) {
    eng::Node3D loose("Loose");
    EXPECT_EQ(pool::show(&loose, text("x")), nullptr);
    EXPECT_EQ(pool::show(nullptr, text("x")), nullptr);

    auto* room = world->make_child<eng::Node3D>("Room");
    // The reference turns null once the label is freed, so it can be asked after the parent is
    // gone, where a plain pointer would dangle.
    const eng::NodeRef<eng::Label3D> label(pool::show(room, text("x")));
    ASSERT_NE(label.get(), nullptr);
    room->queue_free();
    frames(2);
    EXPECT_EQ(label.get(), nullptr);
    // The new parent has the same name as the freed one, so a holder found again by name or left
    // over from the first room would show up here.
    auto* next = world->make_child<eng::Node3D>("Room");
    ASSERT_NE(pool::show(next, text("y")), nullptr);
    frames(61);  // the stale holder is not stepped, the new one is
    EXPECT_TRUE(pool::showing(next).empty());
}

}  // namespace
