#include "engine/core/scene_tree.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/task.h"
#include "engine/core/tween.h"

namespace eng {

// ---- tasks -------------------------------------------------------------------

struct TaskScheduler {
    struct Entry {
        Task task;
        NodeId owner;
        bool doomed = false;  // owner gone while the task was running: destroy once it suspends
    };
    struct Wait {
        uint64_t root;
        std::coroutine_handle<> h;
        int kind;       // 0 frame, 1 physics steps, 2 seconds, 3 ready now
        double amount;  // frames / steps / seconds left
    };

    std::unordered_map<uint64_t, Entry> entries;
    std::vector<Wait> waits;
    uint64_t next_id = 1;
    uint64_t running = 0;
    std::vector<uint64_t> finished;

    bool alive(uint64_t root) const {
        auto it = entries.find(root);
        return it != entries.end() && !it->second.doomed;
    }

    void resume(uint64_t root, std::coroutine_handle<> h) {
        if (!alive(root)) return;
        uint64_t outer = running;
        running = root;
        h.resume();
        running = outer;
        collect();
    }

    void collect() {
        if (running) return;
        for (auto it = entries.begin(); it != entries.end();) {
            bool over = it->second.doomed || it->second.task.done();
            if (over) it = entries.erase(it);
            else ++it;
        }
        std::erase_if(waits, [&](const Wait& w) { return !alive(w.root); });
    }

    // Resumes every wait of a kind whose count has run out, in the order they were made.
    void tick(int kind, double amount) {
        std::vector<Wait> due;
        for (auto& w : waits) {
            if (w.kind == 3 && kind == 0) {
                due.push_back(w);
                w.kind = -1;
                continue;
            }
            if (w.kind != kind) continue;
            w.amount -= amount;
            if (w.amount <= 1e-9) {
                due.push_back(w);
                w.kind = -1;
            }
        }
        std::erase_if(waits, [](const Wait& w) { return w.kind == -1; });
        for (auto& w : due) resume(w.root, w.h);
    }
};

namespace {
/// Room each list of frees has from the start.
constexpr size_t FREES_KEPT = 16;
/// Timers the tree makes at its start and keeps spare, each with room for its handler: a
/// fight's hits and deaths start timers in bursts, and the first burst that ran more at once
/// than the tree had ever made would allocate in the middle of play.
constexpr size_t TIMER_STOCK = 64;
SceneTree* g_current = nullptr;
std::unordered_set<SceneTree*>& live_trees() {
    static std::unordered_set<SceneTree*> trees;
    return trees;
}
}  // namespace

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    if (h.promise().continuation) return h.promise().continuation;
    return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
    // Game code does not throw; a stray exception ends this task alone.
}

namespace detail {

void park(SceneTree* tree, uint64_t root, std::coroutine_handle<> h, int kind, double amount) {
    if (!tree || !live_trees().count(tree)) return;
    tree->tasks_->waits.push_back({root, h, kind, amount});
}

void schedule_resume(SceneTree* tree, uint64_t root, std::coroutine_handle<> h) {
    if (!tree || !live_trees().count(tree)) return;
    tree->tasks_->waits.push_back({root, h, 3, 0});
}

}  // namespace detail

uint64_t SceneTree::_start_task(Node* owner, Task task) {
    uint64_t id = tasks_->next_id++;
    auto h = task.handle();
    h.promise().tree = this;
    h.promise().root_id = id;
    tasks_->entries.emplace(id, TaskScheduler::Entry{std::move(task), owner ? owner->id() : 0});
    tasks_->resume(id, h);
    // The task may have finished at once; the owner keeps the id only while it runs.
    return tasks_->entries.count(id) ? id : 0;
}

void SceneTree::_end_tasks(const std::vector<uint64_t>& ids) {
    for (uint64_t id : ids) {
        auto it = tasks_->entries.find(id);
        if (it == tasks_->entries.end()) continue;
        if (tasks_->running == id) it->second.doomed = true;
        else tasks_->entries.erase(it);
    }
    std::erase_if(tasks_->waits, [&](const auto& w) { return !tasks_->alive(w.root); });
}

// ---- tree ----------------------------------------------------------------------

namespace detail {

/// The tree's timers: each one made stays for the tree's life, running or spare.
struct TimerStore {
    std::vector<std::unique_ptr<SceneTreeTimer>> made;
    std::vector<SceneTreeTimer*> running;  ///< in the order they were started
    std::vector<SceneTreeTimer*> spare;
};

}  // namespace detail

SceneTree::SceneTree() : timer_store_(std::make_shared<detail::TimerStore>()), tasks_(std::make_unique<TaskScheduler>()) {
    // The two lists of frees trade places each round, so both get room now: a free seldom
    // seen (a corpse going) must not find the list it lands in without any.
    free_queue_.reserve(FREES_KEPT);
    free_batch_.reserve(FREES_KEPT);
    detail::TimerStore& timers = *timer_store_;
    timers.made.reserve(TIMER_STOCK);
    timers.running.reserve(TIMER_STOCK);
    timers.spare.reserve(TIMER_STOCK);
    for (size_t i = 0; i < TIMER_STOCK; ++i) {
        SceneTreeTimer* t = timers.made.emplace_back(std::make_unique<SceneTreeTimer>()).get();
        // A handler connected and dropped leaves its slot for the timer's next use.
        t->timeout.connect([] {});
        t->timeout.disconnect_all();
        timers.spare.push_back(t);
    }
    timer_lists_.reserve(1, TIMER_STOCK);
    live_trees().insert(this);
    g_current = this;
    root_ = std::make_unique<Node>("root");
    root_->enter_tree(this);
    root_->run_ready();
}

SceneTree::~SceneTree() {
    pending_scene_.reset();
    root_->exit_tree();
    root_.reset();
    tweens_.clear();
    tasks_->entries.clear();
    services_.clear();
    live_trees().erase(this);
    if (g_current == this) g_current = live_trees().empty() ? nullptr : *live_trees().begin();
}

SceneTree* SceneTree::current() { return g_current; }

Node* SceneTree::add_shared_node(std::unique_ptr<Node> node) {
    // Shared nodes sit before the current scene, so they step and draw first.
    Node* scene = current_scene();
    int index = scene ? scene->get_index() : -1;
    return root_->add_child(std::move(node), index);
}

Node* SceneTree::shared_node(std::string_view name) const {
    Node* n = root_->find_child(name, false);
    return n == current_scene() ? nullptr : n;
}

const std::string& SceneTree::current_scene_path() const { return current_scene_path_; }

std::unique_ptr<Node> SceneTree::load_scene(const std::string& path, std::string* error) const {
    if (!loader_) {
        if (error) *error = "no scene loader installed";
        return nullptr;
    }
    return loader_(path, error);
}

bool SceneTree::change_scene_to_file(const std::string& path) {
    std::string err;
    auto scene = load_scene(path, &err);
    if (!scene) {
        // Callers only learn that it failed; the file and node at fault are in the reason.
        log::error("[SceneTree] " + (err.empty() ? path : err));
        return false;
    }
    change_scene_to_node(std::move(scene), path);
    return true;
}

void SceneTree::change_scene_to_node(std::unique_ptr<Node> scene, std::string path) {
    pending_scene_ = std::move(scene);
    pending_scene_path_ = std::move(path);
    if (pending_scene_ && pending_scene_->scene_file_path.empty()) pending_scene_->scene_file_path = pending_scene_path_;
    scene_change_pending_ = true;
}

void SceneTree::unload_current_scene() {
    pending_scene_.reset();
    pending_scene_path_.clear();
    scene_change_pending_ = true;
}

void SceneTree::apply_scene_change() {
    if (!scene_change_pending_) return;
    scene_change_pending_ = false;
    if (Node* old = current_scene()) {
        std::unique_ptr<Node> owned = root_->remove_child(old);
        owned.reset();
    }
    current_scene_id_ = 0;
    current_scene_path_ = pending_scene_path_;
    if (pending_scene_) {
        Node* raw = pending_scene_.get();
        current_scene_id_ = raw->id();
        root_->add_child(std::move(pending_scene_));
    }
    scene_changed.emit(current_scene());
}

void SceneTree::call_deferred(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }


SceneTreeTimer* TimerHandle::get() const {
    if (!timer_ || store_.expired() || timer_->generation_ != generation_) return nullptr;
    return timer_;
}

TimerHandle SceneTree::create_timer(double seconds, bool process_in_physics) {
    // A timer that fired or was cancelled is handed out again (a death in a fight makes one,
    // and must not allocate); only when none waits is a new one made.
    detail::TimerStore& store = *timer_store_;
    SceneTreeTimer* t = nullptr;
    if (!store.spare.empty()) {
        t = store.spare.back();
        store.spare.pop_back();
    } else {
        t = store.made.emplace_back(std::make_unique<SceneTreeTimer>()).get();
    }
    t->time_left = seconds;
    t->process_in_physics = process_in_physics;
    t->cancelled_ = t->fired_ = false;
    // The tree holds the timer until it fires, like a fire-and-forget timer should.
    store.running.push_back(t);
    return TimerHandle(timer_store_, t);
}

namespace {

// A subtree of at least this many nodes remembers its order while it does not change, so a
// pass over the tree skips it whole: a screen built once and kept hidden costs nothing to walk.
constexpr size_t REMEMBERED_SUBTREE_NODES = 16;

}  // namespace

size_t SceneTree::collect_order(Node* n, std::vector<OrderEntry>& out) {
    if (!n->order_dirty_ && n->order_segment_) {
        out.insert(out.end(), n->order_segment_->entries.begin(), n->order_segment_->entries.end());
        return n->order_segment_->nodes;
    }
    const size_t first = out.size();
    if (uint8_t h = n->hooks()) out.push_back({n, n->id(), h});
    size_t walked = 1;
    for (Node* c : n->children()) walked += collect_order(c, out);
    n->order_dirty_ = false;
    if (walked >= REMEMBERED_SUBTREE_NODES) {
        if (!n->order_segment_) n->order_segment_ = std::make_unique<Node::OrderSegment>();
        n->order_segment_->entries.assign(out.begin() + int64_t(first), out.end());
        n->order_segment_->nodes = walked;
    } else {
        n->order_segment_.reset();
    }
    return walked;
}

std::shared_ptr<const SceneTree::OrderList> SceneTree::nodes_in_order() {
    if (order_ && order_->version == order_version_) return order_;
    // A pass still running over the old list keeps it; otherwise its storage is reused.
    if (!order_ || order_.use_count() > 1) order_ = std::make_shared<OrderList>();
    order_->nodes.clear();
    collect_order(root_.get(), order_->nodes);
    order_->version = order_version_;
    return order_;
}

template <class Fn>
void SceneTree::for_each_ordered(const OrderList& order, uint8_t hooks, bool backwards, Fn&& fn) {
    const size_t count = order.nodes.size();
    for (size_t k = 0; k < count; ++k) {
        const OrderEntry& e = order.nodes[backwards ? count - 1 - k : k];
        if (!(e.hooks & hooks)) continue;
        // While the tree is as the list was made, every entry is a live node in it; once it
        // changed, one may have been freed: its id tells.
        Node* n = order_version_ == order.version ? e.node : node_from_id(e.id);
        if (!n || !n->is_inside_tree()) continue;
        if (!fn(n)) return;
    }
}

void SceneTree::run_physics_step() {
    const auto started = std::chrono::steady_clock::now();
    in_physics_ = true;
    const auto order = nodes_in_order();
    for_each_ordered(*order, HOOK_PHYSICS, false, [](Node* n) {
        if (!n->is_queued_for_deletion() && n->is_physics_processing() && !n->is_paused()) n->_physics_process(PHYSICS_DELTA);
        return true;
    });
    {
        auto services = service_lists_.lease();
        services->assign(service_order_.begin(), service_order_.end());
        for (TreeService* s : *services) s->physics_step(PHYSICS_DELTA);
    }
    ++physics_frames_;
    tick_timers(PHYSICS_DELTA, true);
    tasks_->tick(1, 1);
    in_physics_ = false;
    last_physics_step_sec_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void SceneTree::step_physics_once() { run_physics_step(); }

void SceneTree::tick_timers(double delta, bool physics) {
    // The timers as they were when the pass began (a timeout may make or cancel timers), in a
    // borrowed list. None goes back to the store before the pass ends, so none in the list is
    // handed out again under it.
    detail::TimerStore& store = *timer_store_;
    auto pass = timer_lists_.lease();
    pass->assign(store.running.begin(), store.running.end());
    for (SceneTreeTimer* t : *pass) {
        if (t->cancelled_ || t->fired_ || t->process_in_physics != physics) continue;
        t->time_left -= delta;
        if (t->time_left <= 1e-9) {
            t->fired_ = true;
            t->timeout.emit();
        }
    }
    // The ended ones go back: their handles go stale and their handlers (with what those
    // captured) are dropped now, as when the timer was freed. A capture let go may start a
    // timer itself, so the list is settled first.
    pass->clear();
    std::erase_if(store.running, [&pass](SceneTreeTimer* t) {
        if (!t->cancelled_ && !t->fired_) return false;
        pass->push_back(t);
        return true;
    });
    for (SceneTreeTimer* t : *pass) {
        ++t->generation_;
        t->timeout.disconnect_all();
        store.spare.push_back(t);
    }
}

void SceneTree::post_notice(AppNotice what) { notices_.push_back(what); }

bool SceneTree::deliver_notices() {
    bool close = false;
    while (!notices_.empty()) {
        std::vector<AppNotice> batch;
        batch.swap(notices_);
        for (AppNotice what : batch) {
            close = close || what == AppNotice::CloseRequest;
            const auto order = nodes_in_order();
            for_each_ordered(*order, HOOK_NOTIFICATION, false, [what](Node* n) {
                n->_notification(what);
                return true;
            });
        }
    }
    return close;
}

void SceneTree::step(double delta) {
    SceneTree* outer = g_current;
    g_current = this;
    delta = std::max(0.0, delta);
    const bool closing = deliver_notices();

    physics_accum_ += delta;
    int steps = 0;
    while (physics_accum_ + 1e-9 >= PHYSICS_DELTA) {
        physics_accum_ -= PHYSICS_DELTA;
        if (steps < MAX_PHYSICS_STEPS_PER_FRAME) {
            run_physics_step();
            ++steps;
        }
    }
    if (physics_accum_ < 0) physics_accum_ = 0;

    time_ += delta;
    const auto frame_started = std::chrono::steady_clock::now();
    {
        const auto order = nodes_in_order();
        for_each_ordered(*order, HOOK_PROCESS, false, [delta](Node* n) {
            if (!n->is_queued_for_deletion() && n->is_processing() && !n->is_paused()) n->_process(delta);
            return true;
        });
    }
    {
        auto services = service_lists_.lease();
        services->assign(service_order_.begin(), service_order_.end());
        for (TreeService* s : *services) s->frame_step(delta);
    }
    tick_timers(delta, false);

    {
        // The tweens as they were when the pass began: a step may add or kill tweens.
        auto tweens = tween_lists_.lease();
        tweens->assign(tweens_.begin(), tweens_.end());
        for (auto& tw : *tweens)
            if (!tw->step(delta)) std::erase(tweens_, tw);
    }
    last_frame_step_sec_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - frame_started).count();

    tasks_->tick(2, delta);
    tasks_->tick(0, 1);
    ++process_frames_;

    // Deferred calls, including the ones they queue, in the order they were made.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        auto fn = std::move(deferred_[i]);
        fn();
    }
    deferred_.clear();
    run_frees();
    apply_scene_change();
    run_frees();
    if (closing) quit(0);
    g_current = outer ? outer : this;
}

void SceneTree::_queue_free(Node* node) { free_queue_.push_back(node->id()); }

void SceneTree::run_frees() {
    while (!free_queue_.empty()) {
        // Frees may queue more frees: those come in the next round. The round's list is
        // the one the last round used, so both lists keep their storage.
        std::vector<NodeId> batch = std::move(free_batch_);
        batch.swap(free_queue_);
        free_queue_.clear();
        for (NodeId id : batch) {
            Node* n = node_from_id(id);
            if (!n) continue;
            if (id == current_scene_id_) {
                current_scene_id_ = 0;
                current_scene_path_.clear();
            }
            if (Node* p = n->parent()) {
                std::unique_ptr<Node> owned = p->remove_child(n);
                owned.reset();
            } else if (n == root_.get()) {
                continue;  // the root is never freed by the game
            }
        }
        batch.clear();
        free_batch_ = std::move(batch);
    }
}

void SceneTree::_register_group(Node* node, const std::string& group) {
    auto& members = groups_[group];
    if (std::find(members.begin(), members.end(), node->id()) == members.end()) members.push_back(node->id());
}

void SceneTree::_unregister_group(Node* node, const std::string& group) {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    std::erase(it->second, node->id());
}

std::vector<Node*> SceneTree::get_nodes_in_group(const std::string& group) const {
    std::vector<Node*> out;
    get_nodes_in_group(group, out);
    return out;
}

void SceneTree::get_nodes_in_group(const std::string& group, std::vector<Node*>& out) const {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    for (NodeId id : it->second)
        if (Node* n = node_from_id(id)) out.push_back(n);
}

Node* SceneTree::get_first_node_in_group(const std::string& group) const {
    auto it = groups_.find(group);
    if (it == groups_.end()) return nullptr;
    for (NodeId id : it->second)
        if (Node* n = node_from_id(id)) return n;
    return nullptr;
}

bool SceneTree::has_group(const std::string& group) const { return get_first_node_in_group(group) != nullptr; }

void SceneTree::for_each_in_group(const std::string& group, const std::function<void(Node*)>& fn) const {
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    // The members as they were when the call began: `fn` may join or leave groups.
    auto ids = group_lists_.lease();
    ids->assign(it->second.begin(), it->second.end());
    for (NodeId id : *ids)
        if (Node* n = node_from_id(id); n && n->is_inside_tree()) fn(n);
}

void SceneTree::push_input(InputEvent& event) {
    // Typed keys belong to the field being typed in: no shortcut, movement or screen key
    // hears them. Releases pass as ever, so a key held before typing began lets go.
    if (event.kind == InputEvent::Kind::Key && static_cast<const KeyEvent&>(event).pressed && text_holds_keys()) {
        if (gui_input_hook) gui_input_hook(event);
        event.handled = true;
        return;
    }
    // Both passes go over the nodes as they were when the event came.
    const auto order = nodes_in_order();
    // `_input` runs from the last drawn node back to the first, as input sees the top first.
    if (!event.handled)
        for_each_ordered(*order, HOOK_INPUT, true, [&](Node* n) {
            if (!n->is_paused()) n->_input(event);
            return !event.handled;
        });
    if (!event.handled && pre_gui_hook) pre_gui_hook(event);
    if (!event.handled && gui_input_hook) gui_input_hook(event);
    if (!event.handled)
        for_each_ordered(*order, HOOK_UNHANDLED_INPUT, true, [&](Node* n) {
            if (!n->is_paused()) n->_unhandled_input(event);
            return !event.handled;
        });
}

void SceneTree::_add_tween(std::shared_ptr<Tween> tween) { tweens_.push_back(std::move(tween)); }

void SceneTree::sort_services() {
    service_order_.clear();
    for (auto& [type, svc] : services_) service_order_.push_back(svc.get());
    std::stable_sort(service_order_.begin(), service_order_.end(),
                     [](TreeService* a, TreeService* b) { return a->priority() < b->priority(); });
}

}  // namespace eng
