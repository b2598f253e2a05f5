#include "engine/core/node.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <unordered_map>

#include "engine/core/scene_tree.h"
#include "engine/core/scratch_lists.h"
#include "engine/core/task.h"
#include "engine/core/tween.h"

namespace eng {

namespace {

/// Every join or leave of a group by a node in a tree, entering and leaving with groups included.
uint64_t g_group_changes = 0;

// The live nodes by id: an open-addressed table probed linearly from a multiplicative hash,
// so a look-up (every weak handle, every owned signal connection, every tree pass) reads one
// or two neighbouring entries instead of chasing a hash node. Removal shifts the entries
// behind a freed one back, so the table never fills up with tombstones.
class NodeTable {
public:
    Node* find(NodeId id) const {
        if (id == 0 || count_ == 0) return nullptr;
        for (size_t i = home(id);; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            if (e.id == id) return e.node;
            if (e.id == 0) return nullptr;
        }
    }

    void insert(NodeId id, Node* node) {
        if ((count_ + 1) * 2 > entries_.size()) grow();
        size_t i = home(id);
        while (entries_[i].id != 0 && entries_[i].id != id) i = (i + 1) & mask_;
        if (entries_[i].id == 0) ++count_;
        entries_[i] = {id, node};
    }

    void erase(NodeId id) {
        if (count_ == 0) return;
        size_t i = home(id);
        while (entries_[i].id != id) {
            if (entries_[i].id == 0) return;
            i = (i + 1) & mask_;
        }
        // Moves back every later entry of the run that may sit in the gap: one whose home is
        // not cyclically between the gap and where it is now.
        for (size_t j = (i + 1) & mask_; entries_[j].id != 0; j = (j + 1) & mask_) {
            const size_t k = home(entries_[j].id);
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (stays) continue;
            entries_[i] = entries_[j];
            i = j;
        }
        entries_[i] = {};
        --count_;
    }

private:
    struct Entry {
        NodeId id = 0;
        Node* node = nullptr;
    };

    size_t home(NodeId id) const { return size_t((id * 0x9E3779B97F4A7C15ull) >> shift_); }

    void grow() {
        std::vector<Entry> old = std::move(entries_);
        const size_t size = old.empty() ? 1024 : old.size() * 2;
        entries_.assign(size, Entry{});
        mask_ = size - 1;
        shift_ = 64 - std::countr_zero(size);
        count_ = 0;
        for (const Entry& e : old)
            if (e.id != 0) insert(e.id, e.node);
    }

    std::vector<Entry> entries_;
    size_t mask_ = 0;
    int shift_ = 64;
    size_t count_ = 0;
};

NodeTable& registry() {
    // Never destroyed: nodes held by other static objects may still leave it at exit.
    static NodeTable* nodes = new NodeTable();
    return *nodes;
}

// How many nodes have their own pause switch on: with none (the usual case) no node is
// paused, and the tree's passes need not look up every node's ancestors.
size_t g_paused_nodes = 0;

NodeId next_id() {
    static NodeId next = 1;
    return next++;
}

// The byte offset of a virtual member function's slot from a vtable's address point, read
// from its member pointer as the Itanium C++ ABI lays it out (GCC and Clang, on every
// platform the game ships on), with the virtual flag in either of the places the ABI's
// variants keep it. -1 for any other layout.
template <class Pmf>
ptrdiff_t vtable_offset(Pmf pmf) {
    struct Rep {
        uintptr_t ptr;
        ptrdiff_t adj;
    };
    if constexpr (sizeof(Pmf) != sizeof(Rep)) {
        return -1;
    } else {
        Rep r;
        std::memcpy(&r, &pmf, sizeof r);
        if (r.adj == 0 && (r.ptr & 1) && (r.ptr - 1) % sizeof(void*) == 0) return ptrdiff_t(r.ptr - 1);
        if (r.adj == 1 && r.ptr % sizeof(void*) == 0) return ptrdiff_t(r.ptr);
        return -1;
    }
}

// Node's own vtable, read in the first node's constructor (where an object's vtable is Node's).
const char* g_node_vtable = nullptr;

const char* vtable_of(const Node* n) { return *reinterpret_cast<const char* const*>(n); }
const void* slot_at(const char* vtable, ptrdiff_t offset) { return *reinterpret_cast<const void* const*>(vtable + offset); }

// Runs of consecutive taken numbers, first -> last.
using NumberRuns = std::map<size_t, size_t>;

/// The number `name` ends with after its first `base_len` characters, written as
/// std::to_string writes it (digits without a leading zero); none for anything else.
std::optional<size_t> number_after(std::string_view name, size_t base_len) {
    constexpr size_t MAX_DIGITS = 18;
    if (name.size() <= base_len || name.size() - base_len > MAX_DIGITS || name[base_len] == '0') return std::nullopt;
    size_t n = 0;
    for (char c : name.substr(base_len)) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + size_t(c - '0');
    }
    return n;
}

void take_number(NumberRuns& runs, size_t n) {
    auto next = runs.upper_bound(n);
    const bool joins_next = next != runs.end() && next->first == n + 1;
    if (next != runs.begin()) {
        auto prev = std::prev(next);
        if (prev->second >= n) return;
        if (prev->second + 1 == n) {
            prev->second = joins_next ? next->second : n;
            if (joins_next) runs.erase(next);
            return;
        }
    }
    const size_t last = joins_next ? next->second : n;
    if (joins_next) runs.erase(next);
    runs.emplace(n, last);
}

void free_number(NumberRuns& runs, size_t n) {
    auto it = runs.upper_bound(n);
    if (it == runs.begin()) return;
    --it;
    if (it->second < n) return;
    const size_t first = it->first, last = it->second;
    runs.erase(it);
    if (first < n) runs.emplace(first, n - 1);
    if (n < last) runs.emplace(n + 1, last);
}

/// The first number from `from` on that no run holds.
size_t first_free_number(const NumberRuns& runs, size_t from) {
    auto it = runs.upper_bound(from);
    if (it == runs.begin()) return from;
    --it;
    return it->second >= from ? it->second + 1 : from;
}

}  // namespace

struct Node::NumberedNames {
    std::unordered_map<std::string, NumberRuns, NameHash, std::equal_to<>> by_base;
};

Node* node_from_id(NodeId id) { return registry().find(id); }

NodeId node_id_of(const Node* n) { return n ? n->id() : 0; }

uint64_t Node::group_changes() { return g_group_changes; }

Node::Node(std::string name) : id_(next_id()), name_(std::move(name)) {
    if (!g_node_vtable) g_node_vtable = vtable_of(this);
    if (name_.empty()) name_ = "Node";
    registry().insert(id_, this);
}

Node::~Node() {
    // Children go first, deepest first, the way a subtree is torn down.
    while (!children_.empty()) children_.pop_back();
    if (tree_ && !tasks_.empty()) tree_->_end_tasks(tasks_);
    if (paused_) --g_paused_nodes;
    registry().erase(id_);
}

uint8_t Node::hooks() const {
    if (hooks_) return hooks_ & 0x7f;
    // A class that keeps Node's own (empty) hook needs no call; the rest are called, also
    // where the slots cannot be read.
    static const ptrdiff_t offsets[] = {vtable_offset(&Node::_process), vtable_offset(&Node::_physics_process),
                                        vtable_offset(&Node::_input), vtable_offset(&Node::_unhandled_input),
                                        vtable_offset(&Node::_notification)};
    uint8_t h = 0;
    for (size_t i = 0; i < std::size(offsets); ++i)
        if (offsets[i] < 0 || slot_at(vtable_of(this), offsets[i]) != slot_at(g_node_vtable, offsets[i])) h |= uint8_t(1u << i);
    hooks_ = h | 0x80;
    return h;
}

void Node::mark_order_dirty() {
    // A dirty node's ancestors are dirty already.
    for (Node* n = this; n && !n->order_dirty_; n = n->parent_) n->order_dirty_ = true;
}

void Node::set_name(std::string name) {
    if (name.empty()) return;
    if (!parent_) {
        name_ = std::move(name);
        return;
    }
    parent_->by_name_.erase(name_);
    parent_->note_child_name(name_, false);
    name_ = parent_->unique_child_name(name);
    parent_->by_name_.emplace(name_, this);
    parent_->note_child_name(name_, true);
}

std::string Node::unique_child_name(const std::string& wanted) const {
    if (!by_name_.count(wanted)) return wanted;
    // The first free number from the child count on.
    if (!numbered_) numbered_ = std::make_unique<NumberedNames>();
    auto found = numbered_->by_base.find(wanted);
    if (found == numbered_->by_base.end()) {
        found = numbered_->by_base.emplace(wanted, NumberRuns()).first;
        for (const auto& [name, child] : by_name_)
            if (name.starts_with(wanted))
                if (std::optional<size_t> n = number_after(name, wanted.size())) take_number(found->second, *n);
    }
    return wanted + std::to_string(first_free_number(found->second, children_.size() + 1));
}

void Node::note_child_name(std::string_view name, bool taken) {
    if (!numbered_) return;
    // Every way of reading the name as an indexed name and a number: "Rock12" is
    // "Rock" 12 and "Rock1" 2.
    for (size_t cut = name.size(); cut > 1 && name[cut - 1] >= '0' && name[cut - 1] <= '9'; --cut) {
        const size_t base_len = cut - 1;
        auto found = numbered_->by_base.find(name.substr(0, base_len));
        if (found == numbered_->by_base.end()) continue;
        if (std::optional<size_t> n = number_after(name, base_len))
            taken ? take_number(found->second, *n) : free_number(found->second, *n);
    }
}

Node* Node::child(int index) const {
    if (index < 0) index += child_count();
    if (index < 0 || index >= child_count()) return nullptr;
    return children_[size_t(index)].get();
}

void Node::rebuild_view() {
    child_view_.clear();
    child_view_.reserve(children_.size());
    for (const auto& c : children_) child_view_.push_back(c.get());
}

Node* Node::add_child(std::unique_ptr<Node> child, int index) {
    if (!child || child->parent_) return nullptr;
    Node* raw = child.get();
    raw->name_ = unique_child_name(raw->name_);
    raw->parent_ = this;
    if (raw->name_entry_) {
        raw->name_entry_.key() = raw->name_;
        raw->name_entry_.mapped() = raw;
        by_name_.insert(std::move(raw->name_entry_));
    } else {
        by_name_.emplace(raw->name_, raw);
    }
    note_child_name(raw->name_, true);
    mark_order_dirty();
    if (index < 0 || index >= child_count()) {
        children_.push_back(std::move(child));
        child_view_.push_back(raw);
    } else {
        children_.insert(children_.begin() + index, std::move(child));
        child_view_.insert(child_view_.begin() + index, raw);
    }
    if (tree_) {
        raw->enter_tree(tree_);
        raw->run_ready();
        child_entered.emit(raw);
    }
    return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() != child) continue;
        if (child->tree_) child->exit_tree();
        mark_order_dirty();
        std::unique_ptr<Node> out = std::move(children_[i]);
        children_.erase(children_.begin() + int64_t(i));
        child_view_.erase(child_view_.begin() + int64_t(i));
        out->name_entry_ = by_name_.extract(out->name_);
        note_child_name(out->name_, false);
        out->parent_ = nullptr;
        return out;
    }
    return nullptr;
}

void Node::move_child(Node* child, int index) {
    int from = child ? child->get_index() : -1;
    if (from < 0 || child->parent_ != this) return;
    int n = child_count();
    if (index < 0) index += n;
    index = std::clamp(index, 0, n - 1);
    std::unique_ptr<Node> holder = std::move(children_[size_t(from)]);
    children_.erase(children_.begin() + from);
    children_.insert(children_.begin() + index, std::move(holder));
    rebuild_view();
    mark_order_dirty();
    if (tree_) tree_->_reordered();
}

int Node::get_index() const {
    if (!parent_) return -1;
    const auto& v = parent_->child_view_;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == this) return int(i);
    return -1;
}

Node* Node::named_child(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

Node* Node::find_child(std::string_view name, bool recursive) const {
    if (Node* c = named_child(name)) return c;
    if (recursive)
        for (Node* c : child_view_)
            if (Node* f = c->find_child(name, true)) return f;
    return nullptr;
}

Node* Node::get_node(std::string_view path) const {
    const Node* at = this;
    if (!path.empty() && path.front() == '/') {
        while (at->parent_) at = at->parent_;
        path.remove_prefix(1);
        // "/root/X": the first component names the root itself.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        if (first != at->name_) return nullptr;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            at = at->parent_;
            continue;
        }
        at = at->named_child(part);
    }
    return const_cast<Node*>(at);
}

bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->parent_ : nullptr; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

std::string Node::path() const {
    if (!parent_) return "/" + name_;
    return parent_->path() + "/" + name_;
}

void Node::add_to_group(const std::string& group) {
    if (left_group_ && left_group_->entry && left_group_->entry.value() == group) {
        if (group_set_.contains(group)) return;
        group_set_.insert(std::move(left_group_->entry));
        groups_.push_back(std::move(left_group_->name));
    } else {
        if (!group_set_.insert(group).second) return;
        groups_.push_back(group);
    }
    if (!tree_) return;
    tree_->_register_group(this, group);
    ++g_group_changes;
}

void Node::remove_from_group(const std::string& group) {
    auto entry = group_set_.extract(group);
    if (!entry) return;
    if (!left_group_) left_group_ = std::make_unique<LeftGroup>();
    left_group_->entry = std::move(entry);
    // `group` may be the node's own copy of the name, moved away here: the kept one is read.
    const auto it = std::find(groups_.begin(), groups_.end(), left_group_->entry.value());
    left_group_->name = std::move(*it);
    groups_.erase(it);
    if (!tree_) return;
    tree_->_unregister_group(this, left_group_->name);
    ++g_group_changes;
}

bool Node::is_in_group(const std::string& group) const { return group_set_.contains(group); }

void Node::queue_free() {
    if (queued_free_) return;
    queued_free_ = true;
    if (tree_) {
        tree_->_queue_free(this);
        return;
    }
    // Outside a tree there is no frame end to wait for: a parentless node is the
    // caller's to destroy, a parented one is detached and destroyed now.
    if (parent_) parent_->remove_child(this);
}

void Node::start(Task task) {
    if (!task.valid()) return;
    SceneTree* t = tree_ ? tree_ : SceneTree::current();
    if (!t) return;
    uint64_t id = t->_start_task(this, std::move(task));
    if (id) tasks_.push_back(id);
}

std::shared_ptr<Tween> Node::create_tween() {
    auto tw = std::make_shared<Tween>(id_);
    SceneTree* t = tree_ ? tree_ : SceneTree::current();
    if (t) t->_add_tween(tw);
    return tw;
}

void Node::set_paused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    paused ? ++g_paused_nodes : --g_paused_nodes;
}

bool Node::is_paused() const {
    if (g_paused_nodes == 0) return false;
    for (const Node* n = this; n; n = n->parent_)
        if (n->paused_) return true;
    return false;
}

namespace {

// The copies of a child list that entering, readying and leaving walk, borrowed so that a
// body freed or added mid-fight makes none once the lists have grown to the tree's depth.
// Room for a body's depth and width is made once, so the first body freed is no exception.
template <class T>
ScratchLists<T> kid_lists() {
    ScratchLists<T> lists;
    lists.reserve(16, 64);
    return lists;
}
thread_local ScratchLists<NodeRef<Node>> t_kid_refs = kid_lists<NodeRef<Node>>();
thread_local ScratchLists<Node*> t_kids = kid_lists<Node*>();

}  // namespace

void Node::enter_tree(SceneTree* tree) {
    tree_ = tree;
    tree->_order_changed();
    for (const std::string& g : groups_) {
        tree->_register_group(this, g);
        ++g_group_changes;
    }
    _enter_tree();
    tree_entered.emit();
    tree->node_added.emit(this);
    // Children may be added or removed while entering: walk a copy.
    auto kids = t_kid_refs.lease();
    kids->assign(child_view_.begin(), child_view_.end());
    for (const NodeRef<Node>& k : *kids)
        if (Node* c = k.get(); c && c->parent_ == this && !c->tree_) c->enter_tree(tree);
}

void Node::run_ready() {
    auto kids = t_kid_refs.lease();
    kids->assign(child_view_.begin(), child_view_.end());
    for (const NodeRef<Node>& k : *kids)
        if (Node* c = k.get(); c && c->parent_ == this && c->tree_ && !c->ready_done_) c->run_ready();
    if (!tree_ || ready_done_) return;
    ready_done_ = true;
    _ready();
    ready_signal.emit();
}

void Node::exit_tree() {
    SceneTree* t = tree_;
    t->_order_changed();
    tree_exiting.emit();
    {
        auto kids = t_kids.lease();
        kids->assign(child_view_.begin(), child_view_.end());
        for (Node* c : *kids)
            if (c->tree_) c->exit_tree();
    }
    _exit_tree();
    t->node_removed.emit(this);
    for (const std::string& g : groups_) {
        t->_unregister_group(this, g);
        ++g_group_changes;
    }
    if (!tasks_.empty()) {
        t->_end_tasks(tasks_);
        tasks_.clear();
    }
    tree_ = nullptr;
    t->_order_changed();
    // Godot-style: a node that re-enters runs _ready again only if asked; ours does once.
}

}  // namespace eng
