#pragma once
// Coroutine tasks owned by a node: waiting a frame, N physics steps, seconds of
// game time, another task or a Future. The tree resumes them on the main thread;
// a task is destroyed with its owner node, wherever it is waiting.

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace eng {

class SceneTree;
class Node;

class Task {
public:
    struct promise_type {
        SceneTree* tree = nullptr;
        uint64_t root_id = 0;                 ///< the registry id of the outermost task
        std::coroutine_handle<> continuation;  ///< the task that awaits this one

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Task() { reset(); }

    bool valid() const { return bool(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle handle() const { return h_; }
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a task runs it inside the awaiting one, with the same owner.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        h_.promise().tree = parent.promise().tree;
        h_.promise().root_id = parent.promise().root_id;
        h_.promise().continuation = parent;
        return h_;
    }
    void await_resume() noexcept {}

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
/// Parks a task until the tree's next frame (kind 0), after N physics steps (kind 1) or after seconds (kind 2).
void park(SceneTree* tree, uint64_t root, std::coroutine_handle<> h, int kind, double amount);
/// Queues a task to resume in the tree's next frame.
void schedule_resume(SceneTree* tree, uint64_t root, std::coroutine_handle<> h);
}  // namespace detail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::park(h.promise().tree, h.promise().root_id, h, 0, 1); }
    void await_resume() const noexcept {}
};
struct PhysicsFrames {
    int count;
    bool await_ready() const noexcept { return count <= 0; }
    void await_suspend(Task::Handle h) const { detail::park(h.promise().tree, h.promise().root_id, h, 1, count); }
    void await_resume() const noexcept {}
};
struct Seconds {
    double amount;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const { detail::park(h.promise().tree, h.promise().root_id, h, 2, amount); }
    void await_resume() const noexcept {}
};

/// Resumes in the next frame.
inline NextFrame next_frame() { return {}; }
/// Resumes after `n` physics steps.
inline PhysicsFrames physics_frames(int n) { return {n}; }
/// Resumes once `s` seconds of game time have passed (checked every frame).
inline Seconds seconds(double s) { return {s}; }

/// A value that arrives later (an HTTP reply, a threaded load). Resolve on the main thread.
template <class T>
class Future {
public:
    struct State {
        std::optional<T> value;
        struct Waiter {
            SceneTree* tree;
            uint64_t root;
            std::coroutine_handle<> h;
        };
        std::vector<Waiter> waiters;
    };

    Future() : state_(std::make_shared<State>()) {}
    explicit Future(std::shared_ptr<State> s) : state_(std::move(s)) {}

    bool ready() const { return state_->value.has_value(); }
    const T& value() const { return *state_->value; }

    bool await_ready() const noexcept { return ready(); }
    void await_suspend(Task::Handle h) { state_->waiters.push_back({h.promise().tree, h.promise().root_id, h}); }
    T await_resume() { return *state_->value; }

private:
    std::shared_ptr<State> state_;
};

template <class T>
class Promise {
public:
    Promise() : state_(std::make_shared<typename Future<T>::State>()) {}
    Future<T> future() const { return Future<T>(state_); }
    bool resolved() const { return state_->value.has_value(); }
    /// Stores the value and wakes every waiting task in the tree's next frame; later calls are ignored.
    void resolve(T value) {
        if (state_->value) return;
        state_->value = std::move(value);
        auto waiters = std::move(state_->waiters);
        for (auto& w : waiters) detail::schedule_resume(w.tree, w.root, w.h);
    }

private:
    std::shared_ptr<typename Future<T>::State> state_;
};

}  // namespace eng
