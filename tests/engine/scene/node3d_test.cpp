#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/scene/node3d.h"

namespace eng {
namespace {

constexpr float PI = 3.14159265358979f;

void expect_near(const glm::vec3& a, const glm::vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

glm::vec3 forward_of(const Node3D& n) { return -glm::normalize(n.global_basis()[2]); }

TEST(Node3D, YawZeroFacesMinusZAndYawTurnsTowardMinusX) {
    Node3D n;
    expect_near(forward_of(n), {0, 0, -1});
    n.set_rotation({0, PI / 2, 0});
    expect_near(forward_of(n), {-1, 0, 0});
}

TEST(Node3D, EulerAnglesSurviveTheBasisRoundTrip) {
    const glm::vec3 cases[] = {{0.3f, 1.2f, -0.4f}, {-1.0f, -2.5f, 0.7f}, {0, 3.0f, 0}, {0.5f, 0, 0}};
    for (const glm::vec3& r : cases) {
        Node3D n;
        n.set_rotation(r);
        n.set_scale({2, 3, 4});
        Node3D m;
        m.set_basis(n.basis());
        expect_near(m.scale(), {2, 3, 4});
        // Angles may come back in another equivalent form; the basis must match.
        for (int c = 0; c < 3; ++c) expect_near(m.basis()[c], n.basis()[c]);
    }
    Node3D d;
    d.set_rotation_degrees({0, 90, 0});
    EXPECT_NEAR(d.rotation().y, PI / 2, 1e-6f);
    expect_near(d.rotation_degrees(), {0, 90, 0});
}

TEST(Node3D, GlobalTransformFollowsParentsInAndOutOfTheTree) {
    SceneTree tree;
    auto parent = std::make_unique<Node3D>("Parent");
    parent->set_position({10, 0, 0});
    parent->set_rotation({0, PI / 2, 0});
    parent->set_scale({2, 2, 2});
    // Built off the tree: the child must still see its parent.
    auto* child = parent->make_child<Node3D>("Child");
    child->set_position({0, 0, -1});
    expect_near(child->global_position(), {8, 0, 0});

    Node3D* p = tree.root()->add_child(std::move(parent));
    expect_near(child->global_position(), {8, 0, 0});
    p->set_position({0, 5, 0});
    expect_near(child->global_position(), {-2, 5, 0});

    child->set_global_position({1, 2, 3});
    expect_near(child->global_position(), {1, 2, 3});
    expect_near(p->to_local({1, 2, 3}), child->position());

    // A plain node between breaks the chain.
    auto* plain = p->make_child<Node>("Plain");
    auto* below = plain->add_child(std::make_unique<Node3D>("Below"));
    below->set_position({1, 1, 1});
    expect_near(below->global_position(), {1, 1, 1});
}

// A node that, like a physics body, reads its global place whenever it is told it changed.
struct Follower : Node3D {
    std::vector<glm::vec3> seen;
    void _transform_changed() override { seen.push_back(global_position()); }
};

struct CountingWatcher : PlacementWatcher {
    int told = 0;
    void placement_changed(Node3D&, uint32_t) override { ++told; }
};

TEST(Node3D, EveryMoveReachesWhatReadsOrWatchesItsPlaceHoweverDeepAndHoweverOften) {
    SceneTree tree;
    auto* cart = tree.root()->add_child(std::make_unique<Node3D>("Cart"));
    auto* rack = cart->make_child<Node3D>("Rack");
    auto* body = rack->add_child(std::make_unique<Follower>());
    auto* crate = rack->make_child<Node3D>("Crate");  // never read between the moves
    auto* lamp = crate->make_child<Node3D>("Lamp");
    CountingWatcher watcher;
    lamp->set_placement_watcher(&watcher, 7);
    lamp->set_position({0, 1, 0});
    expect_near(lamp->global_position(), {0, 1, 0});
    body->seen.clear();
    watcher.told = 0;

    // Moves that leave the crate's branch unread: the body, read each time, sees each one.
    for (float x : {1.0f, 2.0f, 3.0f}) cart->set_position({x, 0, 0});
    rack->set_rotation({0, PI, 0});
    ASSERT_EQ(body->seen.size(), 4u);
    expect_near(body->seen[2], {3, 0, 0});
    EXPECT_GE(watcher.told, 1) << "the lamp's watcher hears of the moves before it is read";
    expect_near(lamp->global_position(), {3, 1, 0});

    // Once read, the lamp is told of the next move again, through a branch marked before.
    watcher.told = 0;
    crate->set_position({0, 0, 2});  // the crate's own move: rotated half a turn by the rack
    cart->set_position({5, 0, 0});
    EXPECT_GE(watcher.told, 1);
    expect_near(lamp->global_position(), {5, 1, -2});
    expect_near(body->seen.back(), {5, 0, 0});
    lamp->set_placement_watcher(nullptr, 0);
}

TEST(Node3D, LookAtPointsMinusZAtTheTargetAndKeepsScale) {
    SceneTree tree;
    auto* n = tree.root()->make_child<Node3D>();
    n->set_scale({1, 2, 1});
    n->set_position({1, 0, 1});
    n->look_at({1, 0, 5});
    expect_near(forward_of(*n), {0, 0, 1});
    expect_near(n->scale(), {1, 2, 1});
    n->look_at_from_position({0, 0, 0}, {0, 10, 0});  // straight up: parallel to the up hint
    expect_near(forward_of(*n), {0, 1, 0});
    glm::vec3 before = n->rotation();
    n->look_at(n->global_position());  // no direction: unchanged
    expect_near(n->rotation(), before);
}

TEST(Node3D, VisibilityInTreeNeedsEveryThreeDParent) {
    SceneTree tree;
    auto* a = tree.root()->make_child<Node3D>("A");
    auto* b = a->make_child<Node3D>("B");
    EXPECT_TRUE(b->is_visible_in_tree());
    a->hide();
    EXPECT_TRUE(b->is_visible());
    EXPECT_FALSE(b->is_visible_in_tree());
    a->show();
    EXPECT_TRUE(b->is_visible_in_tree());
}

}  // namespace
}  // namespace eng
