#include "engine/core/node.h"

#include <map>
#include <optional>
#include <unordered_map>

#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/core/tween.h"

namespace eng {

namespace {

/// Every join or leave of a group by a node in a tree, entering and leaving with groups included.
uint64_t g_group_changes = 0;

std::unordered_map<NodeId, Node*>& registry() {
    static std::unordered_map<NodeId, Node*> nodes;
    return nodes;
}

NodeId next_id() {
    static NodeId next = 1;
    return next++;
}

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

Node* node_from_id(NodeId id) {
    auto it = registry().find(id);
    return it == registry().end() ? nullptr : it->second;
}

NodeId node_id_of(const Node* n) { return n ? n->id() : 0; }

uint64_t Node::group_changes() { return g_group_changes; }

Node::Node(std::string name) : id_(next_id()), name_(std::move(name)) {
    if (name_.empty()) name_ = "Node";
    registry()[id_] = this;
}

Node::~Node() {
    // Children go first, deepest first, the way a subtree is torn down.
    while (!children_.empty()) children_.pop_back();
    if (tree_ && !tasks_.empty()) tree_->_end_tasks(tasks_);
    registry().erase(id_);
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
    by_name_.emplace(raw->name_, raw);
    note_child_name(raw->name_, true);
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
        std::unique_ptr<Node> out = std::move(children_[i]);
        children_.erase(children_.begin() + int64_t(i));
        child_view_.erase(child_view_.begin() + int64_t(i));
        by_name_.erase(out->name_);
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
    if (!group_set_.insert(group).second) return;
    groups_.push_back(group);
    if (!tree_) return;
    tree_->_register_group(this, group);
    ++g_group_changes;
}

void Node::remove_from_group(const std::string& group) {
    if (group_set_.erase(group) == 0) return;
    groups_.erase(std::find(groups_.begin(), groups_.end(), group));
    if (!tree_) return;
    tree_->_unregister_group(this, group);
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

bool Node::is_paused() const {
    for (const Node* n = this; n; n = n->parent_)
        if (n->paused_) return true;
    return false;
}

void Node::enter_tree(SceneTree* tree) {
    tree_ = tree;
    for (const std::string& g : groups_) {
        tree->_register_group(this, g);
        ++g_group_changes;
    }
    _enter_tree();
    tree_entered.emit();
    tree->node_added.emit(this);
    // Children may be added or removed while entering: walk a copy.
    std::vector<NodeRef<Node>> kids(child_view_.begin(), child_view_.end());
    for (auto& k : kids)
        if (Node* c = k.get(); c && c->parent_ == this && !c->tree_) c->enter_tree(tree);
}

void Node::run_ready() {
    std::vector<NodeRef<Node>> kids(child_view_.begin(), child_view_.end());
    for (auto& k : kids)
        if (Node* c = k.get(); c && c->parent_ == this && c->tree_ && !c->ready_done_) c->run_ready();
    if (!tree_ || ready_done_) return;
    ready_done_ = true;
    _ready();
    ready_signal.emit();
}

void Node::exit_tree() {
    SceneTree* t = tree_;
    tree_exiting.emit();
    for (Node* c : std::vector<Node*>(child_view_))
        if (c->tree_) c->exit_tree();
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
    // Godot-style: a node that re-enters runs _ready again only if asked; ours does once.
}

}  // namespace eng
