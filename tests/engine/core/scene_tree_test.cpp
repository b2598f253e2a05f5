#include <gtest/gtest.h>

#include <random>

#include <set>
#include <stdexcept>

#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "support/counted_new.h"

using namespace eng;

namespace {

// Records the hooks it sees into a shared log, so tests can check their order.
struct Probe : Node {
    Probe(std::string name, std::vector<std::string>* log) : Node(std::move(name)), log(log) {}
    void _enter_tree() override { log->push_back("enter " + name()); }
    void _ready() override { log->push_back("ready " + name()); }
    void _exit_tree() override { log->push_back("exit " + name()); }
    void _physics_process(double) override { ++physics; }
    void _process(double) override { ++frames; }
    std::vector<std::string>* log;
    int physics = 0;
    int frames = 0;
};

}  // namespace

TEST(SceneTree, EnterIsTopDownAndReadyIsChildrenFirst) {
    std::vector<std::string> log;  // outlives the tree, whose teardown still logs exits
    SceneTree tree;
    auto a = std::make_unique<Probe>("A", &log);
    a->make_child<Probe>("B", &log)->make_child<Probe>("C", &log);
    a->make_child<Probe>("D", &log);
    tree.root()->add_child(std::move(a));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "enter B", "enter C", "enter D", "ready C", "ready B",
                                             "ready D", "ready A"}));
}

TEST(SceneTree, ChildOrderPathsAndUniqueNames) {
    SceneTree tree;
    Node* scene = tree.root()->make_child<Node>("Main");
    Node* a = scene->make_child<Node>("Item");
    Node* b = scene->make_child<Node>("Item");
    Node* c = scene->make_child<Node>("Other");
    EXPECT_EQ(b->name(), "Item2");
    scene->move_child(c, 0);
    EXPECT_EQ(c->get_index(), 0);
    EXPECT_EQ(a->get_index(), 1);
    EXPECT_EQ(scene->get_node("Item2"), b);
    EXPECT_EQ(b->get_node("../Other"), c);
    EXPECT_EQ(a->get_node("/root/Main/Other"), c);
    EXPECT_EQ(a->get_node("/root/Nope"), nullptr);
    EXPECT_EQ(a->path(), "/root/Main/Item");
}

TEST(SceneTree, QueueFreeWaitsForFrameEndAndIdsAreNeverReused) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>("Gone");
    NodeRef<Node> ref(n);
    NodeId old_id = n->id();
    n->add_to_group("enemies");
    n->queue_free();
    EXPECT_TRUE(ref);  // still there until the frame ends
    tree.step(1.0 / 60);
    EXPECT_FALSE(ref);
    EXPECT_TRUE(tree.get_nodes_in_group("enemies").empty());
    Node* fresh = tree.root()->make_child<Node>("New");
    EXPECT_GT(fresh->id(), old_id);
}

TEST(SceneTree, DeferredCallsRunInOrderIncludingOnesQueuedByThem) {
    SceneTree tree;
    std::vector<int> order;
    tree.call_deferred([&] {
        order.push_back(1);
        tree.call_deferred([&] { order.push_back(3); });
    });
    tree.call_deferred([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    tree.step(0.016);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SceneTree, PhysicsRunsAtSixtyHertzWhateverTheFrameRate) {
    std::vector<std::string> log;
    SceneTree tree;
    auto* p = tree.root()->make_child<Probe>("P", &log);
    for (int i = 0; i < 30; ++i) tree.step(1.0 / 30);  // one second at 30 fps
    EXPECT_EQ(p->physics, 60);
    EXPECT_EQ(p->frames, 30);
    EXPECT_EQ(tree.physics_frames(), 60);
}

TEST(SceneTree, SceneChangeTakesEffectAtFrameEndAndKeepsSharedNodes) {
    SceneTree tree;
    tree.add_shared_node(std::make_unique<Node>("SoundManager"));
    auto first = std::make_unique<Node>("First");
    tree.change_scene_to_node(std::move(first), "scenes/First");
    tree.step(0.016);
    NodeRef<Node> first_ref(tree.current_scene());
    EXPECT_EQ(tree.current_scene_path(), "scenes/First");
    tree.change_scene_to_node(std::make_unique<Node>("Second"), "scenes/Second");
    EXPECT_EQ(tree.current_scene(), first_ref.get());
    tree.step(0.016);
    EXPECT_FALSE(first_ref);
    EXPECT_EQ(tree.current_scene()->name(), "Second");
    ASSERT_NE(tree.shared_node("SoundManager"), nullptr);
    EXPECT_LT(tree.shared_node("SoundManager")->get_index(), tree.current_scene()->get_index());
}

TEST(SceneTree, GroupsKeepJoinOrderAndNoticeNewNodes) {
    SceneTree tree;
    std::vector<std::string> added;
    tree.node_added.connect([&](Node* n) { added.push_back(n->name()); });
    auto a = std::make_unique<Node>("A");
    a->add_to_group("npc");
    auto* b = tree.root()->make_child<Node>("B");
    b->add_to_group("npc");
    tree.root()->add_child(std::move(a));
    auto members = tree.get_nodes_in_group("npc");
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->name(), "B");
    EXPECT_EQ(members[1]->name(), "A");
    EXPECT_EQ(added, (std::vector<std::string>{"B", "A"}));
}

// A kept effect leaves its group and its parent when it is done and joins both again when
// it shows, while other effects come and go under the same parent: the return takes no
// memory and reads as a fresh join, in the node, its parent and the tree.
TEST(SceneTree, LeavingAGroupAndAParentAndJoiningAgainAllocatesNothing) {
    SceneTree tree;
    Node* scene = tree.root()->make_child<Node>("Scene");
    Node* n = scene->make_child<Node>("Disc");
    const std::string kept = "a_group_name_past_the_inline_room";
    n->add_to_group("first");
    n->add_to_group(kept);
    Node* spark = scene->make_child<Node>("Spark");
    auto leave_and_return = [&] {
        const int64_t before = testing_support::t_news;
        n->remove_from_group(kept);
        std::unique_ptr<Node> parked = scene->remove_child(n);
        scene->add_child(scene->remove_child(spark));  // another leaves and joins meanwhile
        n->add_to_group(kept);
        scene->add_child(std::move(parked));
        return testing_support::t_news - before;
    };
    leave_and_return();  // the first leave makes the node's room
    EXPECT_EQ(leave_and_return(), 0);
    EXPECT_EQ(n->groups(), (std::vector<std::string>{"first", kept}));
    EXPECT_EQ(tree.get_nodes_in_group(kept), std::vector<Node*>{n});
    EXPECT_EQ(scene->find_child("Disc", false), n);
    EXPECT_NE(scene->find_child("Spark", false), nullptr);

    // The node's own copy of a name as the argument: that group is left, in the tree too.
    n->remove_from_group(n->groups().front());
    EXPECT_FALSE(n->is_in_group("first"));
    EXPECT_TRUE(tree.get_nodes_in_group("first").empty());
    EXPECT_EQ(tree.get_nodes_in_group(kept), std::vector<Node*>{n});
    // Other groups join as ever while one is kept, and the kept one comes back last.
    n->add_to_group("other");
    n->add_to_group("first");
    EXPECT_EQ(n->groups(), (std::vector<std::string>{kept, "other", "first"}));
    EXPECT_TRUE(n->is_in_group("first") && n->is_in_group("other") && n->is_in_group(kept));
}

TEST(SceneTree, ANodeInAHundredThousandGroupsKeepsThemOnceInJoinOrder) {
    // Membership goes through a set, so joining is linear however many groups a node has.
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>("Crowded");
    for (int i = 0; i < 100000; ++i) n->add_to_group("g" + std::to_string(i));
    for (int i = 0; i < 100000; i += 1000) n->add_to_group("g" + std::to_string(i));  // repeats change nothing
    ASSERT_EQ(n->groups().size(), 100000u);
    EXPECT_EQ(n->groups().front(), "g0");
    EXPECT_EQ(n->groups().back(), "g99999");
    n->remove_from_group("g5");
    EXPECT_FALSE(n->is_in_group("g5"));
    EXPECT_TRUE(n->is_in_group("g6"));
    EXPECT_TRUE(tree.get_nodes_in_group("g5").empty());
    EXPECT_EQ(tree.get_nodes_in_group("g99999").size(), 1u);
    n->add_to_group("g5");
    EXPECT_EQ(n->groups().back(), "g5");
}

TEST(Signal, ConnectionOrderOnceAndOwnerFreed) {
    SceneTree tree;
    Signal<int> sig;
    std::vector<std::string> calls;
    Node* owner = tree.root()->make_child<Node>("Owner");
    sig.connect([&](int v) { calls.push_back("first" + std::to_string(v)); });
    sig.connect_once([&](int v) { calls.push_back("once" + std::to_string(v)); });
    sig.connect([&](int v) { calls.push_back("owned" + std::to_string(v)); }, owner);
    sig.emit(1);
    owner->queue_free();
    tree.step(0.016);
    sig.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "once1", "owned1", "first2"}));
}

TEST(Timers, OneShotRepeatingAndCancel) {
    SceneTree tree;
    int fired = 0, cancelled_fired = 0, ticks = 0;
    auto t = tree.create_timer(0.5);
    t->timeout.connect([&] { ++fired; });
    auto c = tree.create_timer(0.5);
    c->timeout.connect([&] { ++cancelled_fired; });
    c->cancel();
    auto* rep = tree.root()->make_child<Timer>();
    rep->wait_time = 0.25;
    rep->timeout.connect([&] { ++ticks; });
    rep->start();
    for (int i = 0; i < 60; ++i) tree.step(1.0 / 60);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled_fired, 0);
    EXPECT_EQ(ticks, 4);
}

// The tree hands an ended timer out again; the handle of its earlier use must then reach
// nothing, whether that use fired or was cancelled, and its handler must not run again.
TEST(Timers, AnEndedTimersHandleReachesNothingWhenTheTimerServesAgain) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "fired");
        SceneTree tree;
        int first = 0, second = 0;
        TimerHandle old = tree.create_timer(0.1);
        old->timeout.connect([&] { ++first; });
        const SceneTreeTimer* used = old.get();
        if (cancel) old->cancel();
        for (int i = 0; i < 12; ++i) tree.step(1.0 / 60);
        EXPECT_EQ(first, cancel ? 0 : 1);
        EXPECT_FALSE(old);

        TimerHandle next = tree.create_timer(0.1);
        ASSERT_EQ(next.get(), used) << "the ended timer is the one handed out";
        EXPECT_FALSE(old) << "the old handle must not reach the timer's new use";
        EXPECT_DOUBLE_EQ(next->time_left, 0.1);
        EXPECT_FALSE(next->is_cancelled());
        next->timeout.connect([&] { ++second; });
        for (int i = 0; i < 12; ++i) tree.step(1.0 / 60);
        EXPECT_EQ(first, cancel ? 0 : 1) << "the earlier use's handler stays dropped";
        EXPECT_EQ(second, 1);
    }
}

TEST(Timers, AnEndedTimerLetsGoOfItsHandlersAndAHandleOutlivesItsTree) {
    TimerHandle outliving;
    auto captured = std::make_shared<int>(0);
    {
        SceneTree tree;
        tree.create_timer(0.05)->timeout.connect([captured] { ++*captured; });
        outliving = tree.create_timer(10.0);
        EXPECT_EQ(captured.use_count(), 2);
        for (int i = 0; i < 6; ++i) tree.step(1.0 / 60);
        EXPECT_EQ(*captured, 1);
        EXPECT_EQ(captured.use_count(), 1) << "a fired timer kept waiting must not hold what its handler captured";
        EXPECT_TRUE(outliving);
    }
    EXPECT_FALSE(outliving);
}

// A timer a frame makes now and then (a corpse's, a combo's) costs nothing once the tree has
// made as many as run at once, and timers started together still fire in their order.
TEST(Timers, TimersMadeAgainAllocateNothingAndFireInOrder) {
    SceneTree tree;
    Node* owner = tree.root()->make_child<Node>("Owner");
    std::vector<int> fired;
    fired.reserve(64);
    auto round = [&] {
        fired.clear();
        for (int k = 0; k < 3; ++k) tree.create_timer(0.05 * (3 - k), true)->timeout.connect([&fired, k] { fired.push_back(k); }, owner);
        tree.create_timer(0.05, true)->timeout.connect([&fired] { fired.push_back(9); });
        for (int i = 0; i < 12; ++i) tree.step(1.0 / 60);
    };
    round();
    round();  // the tree's own lists have grown to the round
    const int64_t before = testing_support::t_news;
    round();
    EXPECT_EQ(testing_support::t_news - before, 0);
    EXPECT_EQ(fired, (std::vector<int>{2, 9, 1, 0}));
}

TEST(Tweens, SequenceParallelDelayKillAndFinish) {
    SceneTree tree;
    Node* n = tree.root()->make_child<Node>("N");
    double x = 0, y = 0;
    std::vector<std::string> events;
    auto tw = n->create_tween();
    tw->tween_property<double>([&] { return x; }, [&](double v) { x = v; }, 10.0, 1.0);
    tw->parallel().tween_property<double>([&] { return y; }, [&](double v) { y = v; }, 4.0, 0.5).set_delay(0.5);
    tw->tween_callback([&] { events.push_back("cb"); });
    tw->finished.connect([&] { events.push_back("finished"); });
    for (int i = 0; i < 30; ++i) tree.step(1.0 / 60);
    EXPECT_NEAR(x, 5.0, 1e-6);  // linear by default
    EXPECT_NEAR(y, 0.0, 1e-6);  // still in its delay
    for (int i = 0; i < 31; ++i) tree.step(1.0 / 60);
    EXPECT_DOUBLE_EQ(x, 10.0);
    EXPECT_DOUBLE_EQ(y, 4.0);
    EXPECT_EQ(events, (std::vector<std::string>{"cb", "finished"}));

    auto killed = n->create_tween();
    bool done = false;
    killed->tween_interval(0.1);
    killed->tween_callback([&] { done = true; });
    killed->finished.connect([&] { done = true; });
    killed->kill();
    for (int i = 0; i < 20; ++i) tree.step(1.0 / 60);
    EXPECT_FALSE(done);
    EXPECT_NEAR(ease_value(0.5, TransitionType::Cubic, EaseType::In), 0.125, 1e-12);
    EXPECT_NEAR(ease_value(0.5, TransitionType::Quad, EaseType::Out), 0.75, 1e-12);
}

namespace {

Task counting_task(std::vector<std::string>* log, SceneTree* tree) {
    log->push_back("start");
    co_await next_frame();
    log->push_back("frame " + std::to_string(tree->process_frames()));
    co_await physics_frames(3);
    log->push_back("physics " + std::to_string(tree->physics_frames()));
    co_await seconds(0.5);
    log->push_back("seconds");
}

Task inner(std::vector<std::string>* log) {
    co_await next_frame();
    log->push_back("inner");
}

Task outer(std::vector<std::string>* log, Future<int> f) {
    co_await inner(log);
    int v = co_await f;
    log->push_back("got " + std::to_string(v));
}

}  // namespace

TEST(Tasks, WaitsForFramesPhysicsStepsAndSeconds) {
    SceneTree tree;
    std::vector<std::string> log;
    Node* n = tree.root()->make_child<Node>("Owner");
    n->start(counting_task(&log, &tree));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    for (int i = 0; i < 60; ++i) tree.step(1.0 / 60);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "frame 0");
    EXPECT_EQ(log[2], "physics 4");
    EXPECT_EQ(log[3], "seconds");
}

TEST(Tasks, NestedTasksFuturesAndOwnerDestruction) {
    SceneTree tree;
    std::vector<std::string> log;
    Promise<int> p;
    Node* n = tree.root()->make_child<Node>("Owner");
    n->start(outer(&log, p.future()));
    tree.step(0.016);
    tree.step(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"inner"}));
    p.resolve(7);
    tree.step(0.016);
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "got 7"}));

    // A task whose owner is freed never resumes, even when its future resolves later.
    std::vector<std::string> log2;
    Promise<int> p2;
    Node* doomed = tree.root()->make_child<Node>("Doomed");
    doomed->start(outer(&log2, p2.future()));
    doomed->queue_free();
    tree.step(0.016);
    p2.resolve(1);
    tree.step(0.016);
    EXPECT_EQ(log2, (std::vector<std::string>{"inner"}));  // ran in the frame before the free
}

TEST(Signal, HandlerMayDestroyTheSignalsOwner) {
    SceneTree tree;
    struct Holder : Node {
        Signal<> hit;
    };
    auto* holder = tree.root()->make_child<Holder>();
    int later = 0;
    holder->hit.connect([&] { tree.root()->remove_child(holder).reset(); });
    holder->hit.connect([&] { ++later; });
    holder->hit.emit();  // must not touch the destroyed signal
    EXPECT_EQ(later, 0);
    EXPECT_EQ(tree.root()->child_count(), 0);
}

// Handlers that change the list while it is being walked: one connected during an emission
// waits for the next, one disconnected is skipped, a nested emission runs the list as it is
// then (the new handler included) and the dead ones leave only when the outermost ends.
TEST(Signal, HandlersChangingTheListDuringAnEmission) {
    Signal<int> sig;
    std::vector<std::string> calls;
    ConnectionId third = 0, late = 0;
    bool nested = false;
    sig.connect([&](int v) {
        calls.push_back("a" + std::to_string(v));
        if (v == 1 && !late) late = sig.connect([&](int w) { calls.push_back("late" + std::to_string(w)); });
    });
    sig.connect([&](int v) {
        calls.push_back("b" + std::to_string(v));
        if (v == 1) sig.disconnect(third);
        if (v == 1 && !nested) {
            nested = true;
            sig.emit(9);
        }
    });
    third = sig.connect([&](int v) { calls.push_back("c" + std::to_string(v)); });
    sig.connect_once([&](int v) { calls.push_back("once" + std::to_string(v)); });
    sig.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "a9", "b9", "once9", "late9"}));
    EXPECT_EQ(sig.connection_count(), 3);
    calls.clear();
    sig.disconnect(late);
    sig.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2"}));
    // Many connects and disconnects between emissions leave only the live ones.
    for (int i = 0; i < 100; ++i) sig.disconnect(sig.connect([&](int) { calls.push_back("gone"); }));
    calls.clear();
    sig.emit(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a3", "b3"}));
}

// A handler that throws leaves the signal usable: later emissions still prune and run.
TEST(Signal, AThrowingHandlerLeavesTheSignalWhole) {
    Signal<> sig;
    int runs = 0;
    const ConnectionId thrower = sig.connect([] { throw std::runtime_error("boom"); });
    sig.connect([&] { ++runs; });
    EXPECT_THROW(sig.emit(), std::runtime_error);
    sig.disconnect(thrower);
    sig.emit();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(sig.connection_count(), 1);
}

TEST(SceneTree, ManySiblingsOfOneNameGetDistinctNames) {
    SceneTree tree;
    Node* parent = tree.root()->make_child<Node>("P");
    for (int i = 0; i < 500; ++i) parent->make_child<Node>("Obstacle");
    std::set<std::string> names;
    for (Node* c : parent->children()) names.insert(c->name());
    EXPECT_EQ(names.size(), 500u);
}

TEST(SceneTree, NamesStayTheFirstFreeNumberFromTheChildCountThroughAddsRemovalsAndRenames) {
    // The rule, tried number by number, against what the parent hands out; the wanted
    // names overlap ("Arrow1" + 2 reads as "Arrow" 12) and expire out of order.
    Node parent("P");
    const auto expected = [&](const std::string& wanted) {
        if (!parent.get_node(wanted)) return wanted;
        for (int i = parent.child_count() + 1;; ++i)
            if (!parent.get_node(wanted + std::to_string(i))) return wanted + std::to_string(i);
    };
    const std::vector<std::string> wanted = {"Arrow", "Arrow1", "Arrow12", "Rock", "Arrow07", "A"};
    std::mt19937 rng(7);
    for (int op = 0; op < 4000; ++op) {
        const std::string& name = wanted[rng() % wanted.size()];
        const int kind = int(rng() % 4);
        if (kind < 2 || parent.child_count() < 3) {
            const std::string want = expected(name);
            ASSERT_EQ(parent.make_child<Node>(name)->name(), want) << "add, step " << op;
        } else if (kind == 2) {
            parent.remove_child(parent.child(int(rng() % unsigned(parent.child_count())))).reset();
        } else {
            Node* renamed = parent.child(int(rng() % unsigned(parent.child_count())));
            renamed->set_name("Moving");  // a rename gives up the old name before it picks
            const std::string want = expected(name);
            renamed->set_name(name);
            ASSERT_EQ(renamed->name(), want) << "rename, step " << op;
        }
    }
    EXPECT_GT(parent.child_count(), 100);
}

TEST(SceneTree, ApplicationNoticesReachEveryNodeAtTheNextFrameAndACloseQuitsAfterIt) {
    SceneTree tree;
    struct Listener : Node {
        using Node::Node;
        void _notification(AppNotice what) override { heard.push_back(what); }
        void _process(double) override {
            // The frame that hands out a close request still runs in full.
            if (!heard.empty() && heard.back() == AppNotice::CloseRequest) ++frames_after_close;
        }
        std::vector<AppNotice> heard;
        int frames_after_close = 0;
    };
    auto* top = tree.root()->make_child<Listener>("Top");
    auto* paused = top->make_child<Listener>("Paused");
    paused->set_paused(true);

    tree.post_notice(AppNotice::FocusOut);
    EXPECT_TRUE(top->heard.empty());  // nothing is handed out outside a frame
    tree.step(1.0 / 60);
    EXPECT_EQ(top->heard, (std::vector<AppNotice>{AppNotice::FocusOut}));
    EXPECT_EQ(paused->heard, top->heard);
    EXPECT_FALSE(tree.quit_requested());

    tree.post_notice(AppNotice::CloseRequest);
    tree.step(1.0 / 60);
    EXPECT_EQ(top->heard.back(), AppNotice::CloseRequest);
    EXPECT_EQ(top->frames_after_close, 1);
    EXPECT_TRUE(tree.quit_requested());
    EXPECT_EQ(tree.exit_code(), 0);
}

TEST(SceneTree, TheSiblingNameIndexFollowsRenamesRemovalsAndInsertions) {
    Node parent("P");
    Node* a = parent.make_child<Node>("A");
    Node* b = parent.make_child<Node>("B");

    // A rename frees the old name and takes the new one; a taken name gets a suffix.
    a->set_name("Renamed");
    EXPECT_EQ(parent.get_node("A"), nullptr);
    EXPECT_EQ(parent.get_node("Renamed"), a);
    Node* again = parent.make_child<Node>("A");
    EXPECT_EQ(again->name(), "A");
    b->set_name("Renamed");
    EXPECT_EQ(b->name(), "Renamed4");
    EXPECT_EQ(parent.find_child("Renamed4", false), b);
    b->set_name("Renamed4");  // its own name is not a clash
    EXPECT_EQ(b->name(), "Renamed4");

    // A removed child's name is free again and it no longer answers.
    std::unique_ptr<Node> gone = parent.remove_child(a);
    EXPECT_EQ(parent.get_node("Renamed"), nullptr);
    EXPECT_EQ(parent.make_child<Node>("Renamed")->name(), "Renamed");
    gone->set_name("Loose");  // a node without a parent touches no index
    EXPECT_EQ(gone->name(), "Loose");

    // Insertion at a position keeps the order and the names.
    Node* first = parent.add_child(std::make_unique<Node>("First"), 0);
    EXPECT_EQ(parent.child(0), first);
    EXPECT_EQ(parent.get_node("First"), first);
    std::vector<std::string> names;
    for (Node* c : parent.children()) names.push_back(c->name());
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Renamed4", "A", "Renamed"}));
}
