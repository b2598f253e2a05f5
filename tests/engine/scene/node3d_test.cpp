#include <gtest/gtest.h>

#include <cmath>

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
