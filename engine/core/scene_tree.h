#pragma once
// The scene tree: the root, the shared nodes that survive scene changes, the
// current scene, the fixed 60 Hz physics step and the frame step, deferred
// calls, end-of-frame frees and scene changes, groups and tree services.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/scratch_lists.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace eng {

struct InputEvent;
class SceneTreeTimer;
class TimerHandle;
namespace detail {
struct TimerStore;
}

/// Something that lives once per tree and steps with it (physics world, audio, GUI, HTTP, ...).
class TreeService {
public:
    virtual ~TreeService() = default;
    /// Runs after the nodes' `_physics_process` in every physics step.
    virtual void physics_step(double delta) {}
    /// Runs after the nodes' `_process` in every frame.
    virtual void frame_step(double delta) {}
    /// Services step in ascending priority.
    virtual int priority() const { return 0; }
};

class SceneTree {
public:
    static constexpr int PHYSICS_TICKS_PER_SECOND = 60;
    static constexpr double PHYSICS_DELTA = 1.0 / PHYSICS_TICKS_PER_SECOND;
    /// Physics steps one frame may run before it drops the rest (a stalled frame must not spiral).
    static constexpr int MAX_PHYSICS_STEPS_PER_FRAME = 8;

    using SceneLoader = std::function<std::unique_ptr<Node>(const std::string& path, std::string* error)>;

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    /// The tree whose frame is running (the last one constructed when none is stepping).
    static SceneTree* current();

    Node* root() const { return root_.get(); }
    /// Adds a node under the root that stays across scene changes, found by its name.
    Node* add_shared_node(std::unique_ptr<Node> node);
    /// The same, handing the node back as its own type.
    template <class T>
        requires(std::derived_from<T, Node> && !std::same_as<T, Node>)
    T* add_shared_node(std::unique_ptr<T> node) {
        return static_cast<T*>(add_shared_node(std::unique_ptr<Node>(std::move(node))));
    }
    Node* shared_node(std::string_view name) const;

    // ---- scenes ----
    Node* current_scene() const { return node_from_id(current_scene_id_); }
    const std::string& current_scene_path() const;
    /// Installs the loader that turns "scenes/X" into a node tree (the scene-file module does).
    void set_scene_loader(SceneLoader loader) { loader_ = std::move(loader); }
    const SceneLoader& scene_loader() const { return loader_; }
    /// Loads a scene file now, without adding it (null with the reason on failure).
    std::unique_ptr<Node> load_scene(const std::string& path, std::string* error = nullptr) const;
    /// Replaces the current scene at the end of this frame; false when the file cannot be loaded
    /// (the loader's reason is logged as an error, and the current scene stays).
    bool change_scene_to_file(const std::string& path);
    /// Replaces the current scene at the end of this frame with a built tree.
    void change_scene_to_node(std::unique_ptr<Node> scene, std::string path = {});
    /// Removes the current scene at the end of the frame.
    void unload_current_scene();
    Signal<Node*> scene_changed;

    // ---- frames ----
    /// Advances one frame: the physics steps that fit, one frame step, deferred calls, frees, scene change.
    void step(double delta);
    /// Runs exactly one physics step (tests that count physics frames).
    void step_physics_once();
    int64_t physics_frames() const { return physics_frames_; }
    int64_t process_frames() const { return process_frames_; }
    double time() const { return time_; }  ///< seconds of game time stepped so far
    /// Seconds the last frame step (nodes, services, timers, tweens) and the last physics step
    /// took, on the monotonic clock: the performance overlay's CPU figures.
    double last_frame_step_seconds() const { return last_frame_step_sec_; }
    double last_physics_step_seconds() const { return last_physics_step_sec_; }
    bool in_physics_step() const { return in_physics_; }

    /// Runs a call at the end of the frame, after every earlier deferred call.
    void call_deferred(std::function<void()> fn);
    /// A one-shot timer on the tree's clock; its `timeout` fires once unless cancelled.
    /// @note The tree holds the timer, not the caller: once it has fired or been cancelled it
    /// serves a later `create_timer`, and the handle given here answers null.
    TimerHandle create_timer(double seconds, bool process_in_physics = false);

    // ---- groups ----
    std::vector<Node*> get_nodes_in_group(const std::string& group) const;
    /// The same members appended to `out`, for a caller that keeps its list across frames.
    void get_nodes_in_group(const std::string& group, std::vector<Node*>& out) const;
    Node* get_first_node_in_group(const std::string& group) const;
    bool has_group(const std::string& group) const;
    /// Calls fn on every member (in member order) that is still alive when its turn comes.
    void for_each_in_group(const std::string& group, const std::function<void(Node*)>& fn) const;

    /// Every node that enters the tree, after its `_enter_tree`, before `_ready`.
    Signal<Node*> node_added;
    Signal<Node*> node_removed;

    // ---- input ----
    /// Delivers an input event: `_input` top-down, then the GUI hook, then `_unhandled_input`.
    void push_input(InputEvent& event);
    /// The GUI's router; it marks the event handled when a control takes it.
    std::function<void(InputEvent&)> gui_input_hook;
    std::function<void(InputEvent&)> pre_gui_hook;
    /// True while a text field holds the keyboard (the GUI answers). Then a key press goes to
    /// the GUI alone, never to `_input` or `_unhandled_input`, and the input state records none.
    std::function<bool()> text_holds_keys_hook;
    bool text_holds_keys() const { return text_holds_keys_hook && text_holds_keys_hook(); }

    // ---- services ----
    template <class T>
    T& service() {
        auto it = services_.find(typeid(T));
        if (it != services_.end()) return *static_cast<T*>(it->second.get());
        auto svc = std::make_unique<T>(*this);
        T& ref = *svc;
        services_.emplace(typeid(T), std::move(svc));
        sort_services();
        return ref;
    }
    template <class T>
    T* find_service() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // ---- application notices ----
    /// Queues a notice for every node. The next `step` hands it out, before its physics steps,
    /// to every node in the tree (top-down, paused ones too). A close request makes that step
    /// end with `quit(0)`, so the nodes' handlers (a last save) run before the loop stops.
    void post_notice(AppNotice what);

    /// Quitting: a request the app loop reads.
    void quit(int code = 0) { quit_requested_ = true, exit_code_ = code; }
    bool quit_requested() const { return quit_requested_; }
    int exit_code() const { return exit_code_; }

    // internal, for nodes
    void _register_group(Node* node, const std::string& group);
    void _unregister_group(Node* node, const std::string& group);
    void _queue_free(Node* node);
    uint64_t _start_task(Node* owner, class Task task);
    void _end_tasks(const std::vector<uint64_t>& ids);
    void _add_tween(std::shared_ptr<Tween> tween);
    /// A node entered or left the tree, or siblings changed places: tree order is to be walked anew.
    void _order_changed() { ++order_version_; }
    /// Siblings in the tree changed places.
    void _reordered() { ++reorders_, ++order_version_; }
    /// How many times siblings in the tree changed places: with entering and leaving nodes
    /// (`node_added`, `node_removed`), all that changes the tree's order.
    uint64_t reorder_count() const { return reorders_; }

private:
    friend class Node;
    friend struct TaskScheduler;
    friend void detail::park(SceneTree*, uint64_t, std::coroutine_handle<>, int, double);
    friend void detail::schedule_resume(SceneTree*, uint64_t, std::coroutine_handle<>);
    void sort_services();
    void run_physics_step();
    void run_frees();
    void tick_timers(double delta, bool physics);
    void apply_scene_change();
    /// Hands out the queued notices; true when one of them was a close request.
    bool deliver_notices();
    /// The tree's nodes that override a per-frame hook, in tree order (parents before children,
    /// children in order), each with its id for when the tree changes under a pass, and the
    /// tree's order version they match.
    struct OrderList {
        std::vector<OrderEntry> nodes;
        uint64_t version = 0;
    };
    /// The order list, made again only after the tree changed, and then from the remembered
    /// order of every big subtree that did not change. A pass keeps the list it was handed
    /// while the tree changes under it; a later pass gets a new one.
    std::shared_ptr<const OrderList> nodes_in_order();
    /// Appends the order of `n`'s subtree; answers how many nodes it holds.
    static size_t collect_order(Node* n, std::vector<OrderEntry>& out);
    /// Calls `fn` on each node of `order` (from the back with `backwards`) whose class has one
    /// of the `hooks` and that is still in the tree when its turn comes, until `fn` answers false.
    template <class Fn>
    void for_each_ordered(const OrderList& order, uint8_t hooks, bool backwards, Fn&& fn);

    // Lists the passes below borrow, kept across frames.
    std::shared_ptr<OrderList> order_;
    uint64_t order_version_ = 1;
    uint64_t reorders_ = 0;
    ScratchLists<TreeService*> service_lists_;
    ScratchLists<SceneTreeTimer*> timer_lists_;
    mutable ScratchLists<NodeId> group_lists_;
    ScratchLists<std::shared_ptr<Tween>> tween_lists_;

    std::unique_ptr<Node> root_;
    NodeId current_scene_id_ = 0;  // the root owns the scene node
    std::string current_scene_path_;
    bool scene_change_pending_ = false;
    std::unique_ptr<Node> pending_scene_;
    std::string pending_scene_path_;

    SceneLoader loader_;
    std::vector<std::function<void()>> deferred_;
    std::vector<AppNotice> notices_;
    std::vector<NodeId> free_queue_;
    std::vector<NodeId> free_batch_;  ///< the round of frees being run
    std::unordered_map<std::string, std::vector<NodeId>> groups_;
    std::unordered_map<std::type_index, std::unique_ptr<TreeService>> services_;
    std::vector<TreeService*> service_order_;
    /// Every timer the tree made, running or waiting to be handed out again; handles know it
    /// weakly, so one that outlives the tree answers null.
    std::shared_ptr<detail::TimerStore> timer_store_;
    std::vector<std::shared_ptr<Tween>> tweens_;
    std::unique_ptr<struct TaskScheduler> tasks_;

    double physics_accum_ = 0.0;
    double time_ = 0.0;
    double last_frame_step_sec_ = 0.0;
    double last_physics_step_sec_ = 0.0;
    int64_t physics_frames_ = 0;
    int64_t process_frames_ = 0;
    bool in_physics_ = false;
    bool quit_requested_ = false;
    int exit_code_ = 0;
};

/// A one-shot timer on the tree's game clock, owned by the tree.
class SceneTreeTimer {
public:
    double time_left = 0.0;
    bool process_in_physics = false;
    Signal<> timeout;
    void cancel() { cancelled_ = true; }
    bool is_cancelled() const { return cancelled_; }

private:
    friend class SceneTree;
    friend class TimerHandle;
    bool cancelled_ = false;
    bool fired_ = false;
    /// Counts the times this timer went back to the tree; a handle from an earlier use holds
    /// an older count.
    uint32_t generation_ = 0;
};

/// A weak handle to one use of a tree timer: null once that timer fired or was cancelled
/// and went back to the tree (even when the same timer runs again for someone else), or once
/// the tree is gone.
class TimerHandle {
public:
    TimerHandle() = default;
    SceneTreeTimer* get() const;
    SceneTreeTimer* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    friend class SceneTree;
    TimerHandle(const std::shared_ptr<detail::TimerStore>& store, SceneTreeTimer* timer)
        : store_(store), timer_(timer), generation_(timer->generation_) {}
    std::weak_ptr<detail::TimerStore> store_;
    SceneTreeTimer* timer_ = nullptr;
    uint32_t generation_ = 0;
};

}  // namespace eng
