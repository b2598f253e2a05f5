// The tree's frame, physics and input passes over a tree that changes while they run, and
// the id registry that weak handles consult.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <unordered_map>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"

using namespace eng;

namespace {

// Logs each hook it gets and runs what the test gave it for that hook.
struct Step : Node {
    Step(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log(log) {}
    void _process(double) override {
        log->push_back("p " + name());
        if (on_process) on_process();
    }
    void _physics_process(double) override { log->push_back("f " + name()); }
    void _input(InputEvent& e) override {
        log->push_back("i " + name());
        if (on_input) on_input(e);
    }
    void _unhandled_input(InputEvent& e) override {
        log->push_back("u " + name());
        if (on_unhandled) on_unhandled(e);
    }
    std::vector<std::string>* log;
    std::function<void()> on_process;
    std::function<void(InputEvent&)> on_input, on_unhandled;
};

std::vector<std::string> take(std::vector<std::string>& log) {
    std::vector<std::string> out;
    out.swap(log);
    return out;
}

}  // namespace

TEST(TreePasses, FrameStepsFollowTreeOrderWhileTheTreeChangesUnderThem) {
    std::vector<std::string> log;
    SceneTree tree;
    Node* scene = tree.root()->make_child<Node>("S");
    auto* a = scene->make_child<Step>("A", &log);
    a->make_child<Step>("A1", &log);
    auto* b = scene->make_child<Step>("B", &log);
    auto* c = scene->make_child<Step>("C", &log);
    auto* d = scene->make_child<Step>("D", &log);
    auto* e = scene->make_child<Step>("E", &log);
    tree.step(1.0 / 60);
    EXPECT_EQ(take(log), (std::vector<std::string>{"f A", "f A1", "f B", "f C", "f D", "f E", "p A", "p A1", "p B",
                                                   "p C", "p D", "p E"}));

    // A later sibling freed outright, a new node, a pause, a node moved and one switched off,
    // all from an earlier node's frame step: the freed one and the paused subtree are left
    // out at once, the new node waits for the next frame, the move shows there too.
    a->on_process = [&] {
        std::unique_ptr<Node> gone = scene->remove_child(c);
        gone.reset();
        scene->make_child<Step>("N", &log);
        b->set_paused(true);
        scene->move_child(e, 0);
        d->set_process(false);
        a->on_process = nullptr;
    };
    tree.step(0.0);
    EXPECT_EQ(take(log), (std::vector<std::string>{"p A", "p A1", "p E"}));
    b->set_paused(false);
    d->set_process(true);
    tree.step(0.0);
    EXPECT_EQ(take(log), (std::vector<std::string>{"p E", "p A", "p A1", "p B", "p D", "p N"}));

    // A node that frees itself and the next one outright while the tree stays otherwise
    // still; a node queued for freeing is skipped at once and gone after the frame.
    std::vector<NodeRef<Node>> refs(scene->children().begin(), scene->children().end());
    auto* n = static_cast<Step*>(scene->get_node("N"));
    b->on_process = [&] {
        d->queue_free();
        scene->remove_child(n).reset();
    };
    tree.step(0.0);
    EXPECT_EQ(take(log), (std::vector<std::string>{"p E", "p A", "p A1", "p B"}));
    b->on_process = nullptr;
    tree.step(0.0);
    EXPECT_EQ(take(log), (std::vector<std::string>{"p E", "p A", "p A1", "p B"}));
    int alive = 0;
    for (auto& r : refs) alive += bool(r);
    EXPECT_EQ(alive, 3);  // E, A, B
}

TEST(TreePasses, InputGoesFromTheTopNodeDownAndStopsWhereItIsHandled) {
    std::vector<std::string> log;
    SceneTree tree;
    auto* a = tree.root()->make_child<Step>("A", &log);
    auto* b = a->make_child<Step>("B", &log);
    auto* c = tree.root()->make_child<Step>("C", &log);
    KeyEvent key;
    tree.push_input(key);
    EXPECT_EQ(take(log), (std::vector<std::string>{"i C", "i B", "i A", "u C", "u B", "u A"}));

    // The top node frees the one under it and adds one; the unhandled pass goes over the
    // nodes as they were when the event came, less the freed one.
    c->on_input = [&](InputEvent&) {
        a->remove_child(b).reset();
        tree.root()->make_child<Step>("D", &log);
        c->on_input = nullptr;
    };
    a->on_unhandled = [](InputEvent& e) { e.handled = true; };
    KeyEvent second;
    tree.push_input(second);
    EXPECT_EQ(take(log), (std::vector<std::string>{"i C", "i A", "u C", "u A"}));
    EXPECT_TRUE(second.handled);

    c->on_input = [](InputEvent& e) { e.handled = true; };
    KeyEvent third;
    tree.push_input(third);
    EXPECT_EQ(take(log), (std::vector<std::string>{"i D", "i C"}));
}

TEST(NodeRegistry, HandlesFollowManyNodesMadeAndFreedInAnyOrder) {
    // A random churn of nodes, checked against a plain map of what is alive: every live id
    // answers its node and every freed one answers null, through growth of the registry and
    // freeing from the middle of runs of neighbouring entries.
    std::mt19937 rng(55);
    std::unordered_map<NodeId, std::unique_ptr<Node>> alive;
    std::vector<NodeId> freed;
    for (int op = 0; op < 60000; ++op) {
        const bool make = alive.size() < 50 || (alive.size() < 9000 && rng() % 3 != 0) || rng() % 2 == 0;
        if (make) {
            auto n = std::make_unique<Node>("N");
            const NodeId id = n->id();
            alive.emplace(id, std::move(n));
        } else {
            auto it = alive.begin();
            std::advance(it, rng() % std::min<size_t>(alive.size(), 64));
            freed.push_back(it->first);
            alive.erase(it);
        }
        if (op % 997 == 0) {
            for (const auto& [id, n] : alive) ASSERT_EQ(node_from_id(id), n.get()) << "op " << op;
            for (NodeId id : freed) ASSERT_EQ(node_from_id(id), nullptr) << "op " << op;
        }
    }
    NodeRef<Node> stale;
    {
        Node gone("Gone");
        stale = NodeRef<Node>(&gone);
        EXPECT_TRUE(stale);
    }
    Node next("Next");  // may well sit where the freed one was, in memory and in the registry
    EXPECT_FALSE(stale);
    EXPECT_EQ(stale.get(), nullptr);
    EXPECT_EQ(node_from_id(0), nullptr);
}

namespace {

struct Counted : Node {
    using Node::Node;
    void _process(double) override { ++frames; }
    int frames = 0;
};
struct Inherits : Counted {  // the hook from its base class
    using Counted::Counted;
};
struct Mixin {
    virtual ~Mixin() = default;
    virtual void other() {}
    int pad = 0;
};
struct NodeSecond : Mixin, Node {  // Node not the first base: its own table sits behind
    NodeSecond() : Node("Second") {}
    void _process(double) override { ++frames; }
    void _physics_process(double) override { ++steps; }
    int frames = 0, steps = 0;
};
struct Wrapped : Counted {  // calls the base's hook by name, and so Node's when it is Node's
    using Counted::Counted;
    void _physics_process(double d) override {
        Node::_physics_process(d);
        ++steps;
    }
    int steps = 0;
};

}  // namespace

TEST(TreePasses, EveryWayOfOverridingAHookGetsItCalled) {
    SceneTree tree;
    auto* counted = tree.root()->make_child<Counted>("Counted");
    auto* inherits = tree.root()->make_child<Inherits>("Inherits");
    auto* second = tree.root()->add_child(std::make_unique<NodeSecond>());
    auto* wrapped = tree.root()->make_child<Wrapped>("Wrapped");
    tree.step(1.0 / 60);
    tree.step(1.0 / 60);
    EXPECT_EQ(counted->frames, 2);
    EXPECT_EQ(inherits->frames, 2);
    EXPECT_EQ(second->frames, 2);
    EXPECT_EQ(second->steps, 2);
    EXPECT_EQ(wrapped->frames, 2);
    EXPECT_EQ(wrapped->steps, 2);
}
