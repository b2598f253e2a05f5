#pragma once
// Signals: handlers run in connection order; a handler connected with an owner
// node is dropped once that node is freed, so no callback outlives its receiver.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node_registry.h"

namespace eng {

using ConnectionId = uint64_t;

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    /// Connects a handler; with an owner it is disconnected when the owner is freed.
    ConnectionId connect(Handler fn, const Node* owner = nullptr) { return add(std::move(fn), owner, false); }
    /// Connects a handler that runs once, then disconnects itself.
    ConnectionId connect_once(Handler fn, const Node* owner = nullptr) { return add(std::move(fn), owner, true); }

    void disconnect(ConnectionId id) {
        for (auto& c : slots_)
            if (c->id == id) c->dead = true;
        prune_later_ = true;
    }
    void disconnect_all() {
        for (auto& c : slots_) c->dead = true;
        prune_later_ = true;
    }
    bool is_connected(ConnectionId id) const {
        for (const auto& c : slots_)
            if (c->id == id && !c->dead && owner_alive(*c)) return true;
        return false;
    }
    int connection_count() const {
        int n = 0;
        for (const auto& c : slots_) n += (!c->dead && owner_alive(*c));
        return n;
    }

    /// Calls every live handler in connection order. Handlers connected during
    /// the emission wait for the next one; handlers disconnected during it are skipped.
    /// The list is walked in place (an emission copies nothing): while any emission of this
    /// signal runs, new handlers are only appended and dead ones stay until the outermost ends.
    void emit(Args... args) {
        // A handler may destroy the object that holds this signal: stop touching it then.
        std::shared_ptr<bool> alive = alive_;
        const std::size_t count = slots_.size();
        ++emitting_;
        struct Ending {  // also when a handler throws
            Signal& signal;
            const bool& alive;
            ~Ending() {
                if (alive && --signal.emitting_ == 0) signal.prune();
            }
        } ending{*this, *alive};
        for (std::size_t i = 0; i < count; ++i) {
            Slot& c = *slots_[i];
            if (c.dead) continue;
            if (!owner_alive(c)) {
                c.dead = true;
                continue;
            }
            if (c.once) c.dead = true;
            // Held for the call: a handler that destroys the signal must not free the one running.
            std::shared_ptr<Slot> running = slots_[i];
            running->fn(args...);
            if (!*alive) return;
        }
    }

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() { *alive_ = false; }

private:
    struct Slot {
        ConnectionId id;
        Handler fn;
        NodeId owner;
        bool has_owner;
        bool once;
        bool dead = false;
    };

    static bool owner_alive(const Slot& s) { return !s.has_owner || node_from_id(s.owner) != nullptr; }
    static NodeId id_of(const Node* n);

    ConnectionId add(Handler fn, const Node* owner, bool once) {
        static ConnectionId next = 1;
        prune();
        auto s = std::make_shared<Slot>(Slot{next++, std::move(fn), owner ? id_of(owner) : 0, owner != nullptr, once});
        slots_.push_back(s);
        return s->id;
    }

    void prune() {
        if (emitting_ > 0) return;  // indices of a running emission stay put
        std::erase_if(slots_, [](const auto& s) { return s->dead; });
        prune_later_ = false;
    }

    std::vector<std::shared_ptr<Slot>> slots_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool prune_later_ = false;
    int emitting_ = 0;  ///< emissions of this signal now running (nested ones count too)
};

NodeId node_id_of(const Node* n);

template <class... Args>
NodeId Signal<Args...>::id_of(const Node* n) {
    return node_id_of(n);
}

}  // namespace eng
