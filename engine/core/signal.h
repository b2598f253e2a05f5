#pragma once
// Signals: handlers run in connection order; a handler connected with an owner
// node is dropped once that node is freed, so no callback outlives its receiver.
// A dropped handler's slot is kept for the next connection, so a signal connected and
// cleared again and again (a timer's, handed out anew) allocates only for its largest count.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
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
        for (std::size_t i = 0; i < live_; ++i)
            if (slots_[i]->id == id) slots_[i]->dead = true;
        prune_later_ = true;
    }
    /// Drops every handler; outside an emission their captures are released at once.
    void disconnect_all() {
        for (std::size_t i = 0; i < live_; ++i) slots_[i]->dead = true;
        prune_later_ = true;
        prune();
    }
    bool is_connected(ConnectionId id) const {
        for (std::size_t i = 0; i < live_; ++i)
            if (slots_[i]->id == id && !slots_[i]->dead && owner_alive(*slots_[i])) return true;
        return false;
    }
    int connection_count() const {
        int n = 0;
        for (std::size_t i = 0; i < live_; ++i) n += (!slots_[i]->dead && owner_alive(*slots_[i]));
        return n;
    }

    /// Calls every live handler in connection order. Handlers connected during
    /// the emission wait for the next one; handlers disconnected during it are skipped.
    /// The list is walked in place (an emission copies nothing): while any emission of this
    /// signal runs, new handlers are only appended and dead ones stay until the outermost ends.
    void emit(Args... args) {
        // A handler may destroy the object that holds this signal: stop touching it then.
        std::shared_ptr<bool> alive = alive_;
        const std::size_t count = live_;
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
        ConnectionId id = 0;
        Handler fn;
        NodeId owner = 0;
        bool has_owner = false;
        bool once = false;
        bool dead = false;
    };

    static bool owner_alive(const Slot& s) { return !s.has_owner || node_from_id(s.owner) != nullptr; }
    static NodeId id_of(const Node* n);

    ConnectionId add(Handler fn, const Node* owner, bool once) {
        static ConnectionId next = 1;
        prune();
        // Past the live ones wait the slots of dropped handlers; a running emission reads
        // only the live ones it began with, so one may be taken even then.
        if (live_ == slots_.size()) slots_.push_back(std::make_shared<Slot>());
        Slot& s = *slots_[live_++];
        s = Slot{next++, std::move(fn), owner ? id_of(owner) : 0, owner != nullptr, once};
        return s.id;
    }

    void prune() {
        if (emitting_ > 0) return;  // indices of a running emission stay put
        // The live handlers close up in order; the dropped ones move behind them, their
        // callables (and whatever those captured) released now. Outside an emission nothing
        // else holds a slot, so each is free to be filled again.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < live_; ++i) {
            if (slots_[i]->dead) {
                slots_[i]->fn = nullptr;
                continue;
            }
            if (i != kept) std::swap(slots_[kept], slots_[i]);
            ++kept;
        }
        live_ = kept;
        prune_later_ = false;
    }

    /// The first `live_` hold connected handlers (and dead ones not yet pruned), the rest
    /// are empty slots kept for later connections.
    std::vector<std::shared_ptr<Slot>> slots_;
    std::size_t live_ = 0;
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
