/*
 * Places areas and bodies in the fixture's scene, advances physics by a set number of steps and
 * compares the text that signal handlers append to the shared log. Exact vector comparison makes
 * the order and the number of signals part of each expectation, not just their presence. Handlers
 * run while steps, frames or area setters run, so the log is cleared between phases that are
 * judged apart.
 */
#include "physics_fixture.h"

namespace eng::testing {
namespace {

class AreaTest : public PhysicsTest {
protected:
    // The tag is captured by value because the handlers outlive this call. The body's name is read
    // when a signal fires, so a test may name a body after watching, as long as it does so before
    // the next step.
    void watch(Area3D* area, const std::string& tag) {
        area->body_entered.connect([this, tag](CollisionObject3D* b) { log.push_back(tag + " in " + b->name()); });
        area->body_exited.connect([this, tag](CollisionObject3D* b) { log.push_back(tag + " out " + b->name()); });
    }
};

TEST_F(AreaTest, ReportsEntryAndExitOncePerBodyInConnectionOrder) {
    auto* area = add_area(Shape::box({2, 2, 2}), {0, 1, 0});
    area->body_entered.connect([this](CollisionObject3D*) { log.push_back("first"); });
    area->body_entered.connect([this](CollisionObject3D*) { log.push_back("second"); });
    auto* a = add_walker({5, 0, 0});
    a->set_name("A");
    physics_steps(2);
    EXPECT_TRUE(log.empty());

    a->set_global_position({0, 0, 0});
    physics_steps(3);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(area->get_overlapping_bodies(), (std::vector<CollisionObject3D*>{a}));
    EXPECT_TRUE(area->overlaps_body(a));

    log.clear();
    // Connected only after the entry has been reported, so the log can hold nothing but the exit.
    watch(area, "area");
    a->set_global_position({5, 0, 0});
    physics_steps(3);
    EXPECT_EQ(log, (std::vector<std::string>{"area out A"}));
    EXPECT_FALSE(area->has_overlapping_bodies());
}

TEST_F(AreaTest, SeesStaticBodiesAndOnlyItsMask) {
    // Target stands inside the cylinder too, but its layer 2 is not among the mask's layers 1 and
    // 3, so only Rock and Npc may appear.
    auto* area = add_area(Shape::cylinder(1.0f, 2.0f), {0, 1, 0}, layer_bit(1) | layer_bit(3));
    watch(area, "area");
    auto* rock = add_static(Shape::sphere(0.5f), {0.5f, 1, 0});
    rock->set_name("Rock");
    auto* npc = add_walker({-0.3f, 0, 0});
    npc->set_name("Npc");
    npc->set_collision_layer(layer_bit(3));
    auto* target = add_walker({0, 0, 0.3f});
    target->set_name("Target");
    target->set_collision_layer(layer_bit(2));
    physics_steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"area in Rock", "area in Npc"}));
}

TEST_F(AreaTest, AMovingAreaSweepsOverBodiesStepByStep) {
    auto* area = add_area(Shape::sphere(0.5f), {-3, 0.5f, 0});
    watch(area, "a");
    // Bodies stand at x = -2, 0 and 2 while the area goes from -3 to 3 in 60 steps of 0.1. The gap
    // of 2 lets it leave one body before it touches the next, which gives the strict in, out
    // sequence.
    for (int i = 0; i < 3; ++i) add_walker({float(i) * 2.0f - 2.0f, 0, 0})->set_name("B" + std::to_string(i));
    for (int step = 0; step < 60; ++step) {
        area->set_position(area->position() + glm::vec3(0.1f, 0, 0));
        physics_steps(1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"a in B0", "a out B0", "a in B1", "a out B1", "a in B2", "a out B2"}));
}

TEST_F(AreaTest, AFreedBodyLeavesAtOnceAndMonitoringOffEmptiesTheList) {
    auto* area = add_area(Shape::box({4, 4, 4}), {0, 0, 0});
    watch(area, "a");
    auto* a = add_walker({0, 0, 0});
    a->set_name("A");
    auto* b = add_walker({1, 0, 0});
    b->set_name("B");
    physics_steps(1);
    a->queue_free();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a in A", "a in B", "a out A"}));
    EXPECT_EQ(area->get_overlapping_bodies(), (std::vector<CollisionObject3D*>{b}));

    log.clear();
    // The exit is expected from the setter itself, before any step. Turning monitoring back on
    // reports B again at the next step, although B never moved.
    area->set_monitoring(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a out B"}));
    physics_steps(1);
    EXPECT_FALSE(area->has_overlapping_bodies());
    area->set_monitoring(true);
    physics_steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a out B", "a in B"}));
}

TEST_F(AreaTest, ANewcomerTakenAwayByAnEarlierHandlerIsNotReported) {
    auto* area = add_area(Shape::box({4, 4, 4}), {0, 0, 0});
    auto* first = add_walker({0, 0, 0});
    auto* second = add_walker({1, 0, 0});
    // Keeps the removed body alive until the test ends; dropping the returned pointer would
    // destroy it inside the handler.
    std::unique_ptr<Node> taken;
    std::vector<CollisionObject3D*> entered;
    area->body_entered.connect([&](CollisionObject3D* b) {
        entered.push_back(b);
        if (b == first) taken = scene->remove_child(second);
    });
    // Both bodies overlap from the start, so one step finds them together and the handler for the
    // first removes the second before its turn.
    physics_steps(1);
    EXPECT_EQ(entered, (std::vector<CollisionObject3D*>{first}));
    EXPECT_EQ(area->get_overlapping_bodies(), (std::vector<CollisionObject3D*>{first}));
}

}  // namespace
}  // namespace eng::testing
