#pragma once
// The scene tree's node: owned by its parent, ordered children (drawing and
// input order), groups, metadata, deferred freeing and owned coroutine tasks.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/node_registry.h"
#include "engine/core/signal.h"
#include "engine/core/var.h"

namespace eng {

class Node;
class SceneTree;
class Tween;
class Task;
struct InputEvent;

/// Which of the per-frame hooks a node's class overrides, so the tree's passes call only those.
enum NodeHook : uint8_t {
    HOOK_PROCESS = 1,
    HOOK_PHYSICS = 2,
    HOOK_INPUT = 4,
    HOOK_UNHANDLED_INPUT = 8,
    HOOK_NOTIFICATION = 16,
};

/// One node of the tree's order, as the tree's passes go over it.
struct OrderEntry {
    Node* node;
    NodeId id;
    uint8_t hooks;  // NodeHook bits
};

/// What the application tells every node of the tree (`Node::_notification`).
enum class AppNotice {
    /// The window lost focus, or the system sent the application to the background.
    FocusOut,
    /// Closing the window was asked for; the tree quits once that frame is over.
    CloseRequest,
};

class Node {
public:
    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeId id() const { return id_; }
    const std::string& name() const { return name_; }
    /// Renames; a sibling with the same name makes this one unique with a number suffix.
    /// @note Siblings' names are indexed: a rename, like adding a child, costs no walk over the siblings.
    void set_name(std::string name);
    /// The node's kind name (the scene file's `kind`); subclasses override.
    virtual const char* kind() const { return "Node"; }

    // ---- hierarchy ----
    Node* parent() const { return parent_; }
    const std::vector<Node*>& children() const { return child_view_; }
    int child_count() const { return int(children_.size()); }
    Node* child(int index) const;
    /// Adds a child at the end (or at `index`); enters the tree when this node is in it.
    /// Null when there is no child or it already has a parent.
    /// @note Constant time on average at the end for a name no sibling has; a taken
    ///       name gets the first free number suffix from the child count on.
    Node* add_child(std::unique_ptr<Node> child, int index = -1);
    /// The same, handing the child back as its own type.
    template <class T>
        requires(std::derived_from<T, Node> && !std::same_as<T, Node>)
    T* add_child(std::unique_ptr<T> child, int index = -1) {
        return static_cast<T*>(add_child(std::unique_ptr<Node>(std::move(child)), index));
    }
    template <class T, class... A>
    T* make_child(A&&... args) {
        return add_child(std::make_unique<T>(std::forward<A>(args)...));
    }
    /// Detaches a child (leaving the tree) and hands ownership back.
    std::unique_ptr<Node> remove_child(Node* child);
    /// Moves a child to a new position among its siblings (negative counts from the end).
    void move_child(Node* child, int index);
    /// Position among the siblings, -1 without a parent.
    int get_index() const;
    /// A descendant by name (children first, then deeper in tree order).
    Node* find_child(std::string_view name, bool recursive = true) const;
    /// A node by path: "A/B", "../X", ".", or "/root/..." from the tree root.
    Node* get_node(std::string_view path) const;
    bool is_ancestor_of(const Node* other) const;
    template <class T>
    T* find_child_of(bool recursive = true) const {
        for (Node* c : child_view_) {
            if (auto* t = dynamic_cast<T*>(c)) return t;
            if (recursive)
                if (auto* t = c->find_child_of<T>(true)) return t;
        }
        return nullptr;
    }
    template <class T>
    T* find_parent_of() const {
        for (Node* p = parent_; p; p = p->parent_)
            if (auto* t = dynamic_cast<T*>(p)) return t;
        return nullptr;
    }
    /// The path from the tree root, such as "/root/Main/Player".
    std::string path() const;

    // ---- tree ----
    bool is_inside_tree() const { return tree_ != nullptr; }
    SceneTree* tree() const { return tree_; }
    bool is_ready() const { return ready_done_; }

    // ---- groups (member order is join order) ----
    void add_to_group(const std::string& group);
    void remove_from_group(const std::string& group);
    bool is_in_group(const std::string& group) const;
    const std::vector<std::string>& groups() const { return groups_; }
    /// Counts every change of group membership in any tree (a join, a leave, a node with
    /// groups entering or leaving its tree): a list made from groups is current while the
    /// count is the one it was made at.
    static uint64_t group_changes();

    // ---- metadata ----
    void set_meta(const std::string& key, Var value) { meta_.set(key, std::move(value)); }
    Var get_meta(const std::string& key, const Var& fallback = Var()) const { return meta_.get(key, fallback); }
    bool has_meta(const std::string& key) const { return meta_.has(key); }
    void remove_meta(const std::string& key) { meta_.erase(key); }

    // ---- lifetime ----
    /// Frees the node (and its subtree) at the end of the frame; at once when outside a tree.
    void queue_free();
    bool is_queued_for_deletion() const { return queued_free_; }

    /// Runs a coroutine owned by this node: it is destroyed with the node.
    void start(Task task);
    /// A tween bound to this node: it stops when the node is freed.
    std::shared_ptr<Tween> create_tween();

    // ---- per-frame switches ----
    void set_process(bool on) { process_on_ = on; }
    void set_physics_process(bool on) { physics_on_ = on; }
    bool is_processing() const { return process_on_; }
    bool is_physics_processing() const { return physics_on_; }
    /// A paused subtree's nodes get no frame or physics steps.
    void set_paused(bool paused);
    bool is_paused() const;

    // ---- scene-file bookkeeping ----
    /// The resource path this node was instanced from, when it is a scene's root.
    std::string scene_file_path;
    /// The root of the scene file this node came from (null for nodes made in code).
    NodeId owner_scene = 0;
    /// True when the node came out of a model file rather than a scene file.
    bool from_model = false;
    /// The script path ("scripts/...") the scene file gave this node, empty for none.
    std::string script_path;

    Signal<> tree_entered;
    Signal<> tree_exiting;
    Signal<> ready_signal;
    Signal<Node*> child_entered;

    // ---- overridable hooks ----
    virtual void _enter_tree() {}
    virtual void _ready() {}
    virtual void _exit_tree() {}
    virtual void _process(double delta) {}
    virtual void _physics_process(double delta) {}
    virtual void _input(InputEvent& event) {}
    virtual void _unhandled_input(InputEvent& event) {}
    /// An application notice, delivered top-down at the start of the frame after it was posted.
    virtual void _notification(AppNotice what) {}

private:
    friend class SceneTree;
    void enter_tree(SceneTree* tree);
    void run_ready();
    void exit_tree();
    void rebuild_view();
    std::string unique_child_name(const std::string& wanted) const;
    /// Keeps the numbered-name index in step with a child name taken or given up.
    void note_child_name(std::string_view name, bool taken);
    Node* named_child(std::string_view name) const;
    /// The NodeHook bits of the hooks this node's class overrides (all of them where that
    /// cannot be told).
    uint8_t hooks() const;
    /// This node's children changed: its remembered order, and its ancestors', are stale.
    void mark_order_dirty();

    NodeId id_;
    std::string name_;
    Node* parent_ = nullptr;
    SceneTree* tree_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<Node*> child_view_;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // The children by name (names are unique among siblings).
    std::unordered_map<std::string, Node*, NameHash, std::equal_to<>> by_name_;
    // This node's entry in its last parent's table of children by name, kept while it is out
    // of a parent: a kept effect that leaves and joins again brings its own.
    std::unordered_map<std::string, Node*, NameHash, std::equal_to<>>::node_type name_entry_;
    // For each name that clashed among the children: the numbers taken after it, so that
    // the first free one is found without trying them in turn. Made on the first clash.
    struct NumberedNames;
    mutable std::unique_ptr<NumberedNames> numbered_;
    std::vector<std::string> groups_;
    std::unordered_set<std::string> group_set_;  // the same names, for membership at any count
    // The storage of the last group left, so a node that leaves a group and joins it again
    // (a kept effect hidden and shown) takes no new memory. Made on the first leave.
    struct LeftGroup {
        std::unordered_set<std::string>::node_type entry;
        std::string name;
    };
    std::unique_ptr<LeftGroup> left_group_;
    Dict meta_;
    std::vector<uint64_t> tasks_;
    bool queued_free_ = false;
    bool ready_done_ = false;
    bool process_on_ = true;
    bool physics_on_ = true;
    bool paused_ = false;
    // The tree's order of this subtree, remembered for big subtrees while it does not change.
    struct OrderSegment {
        std::vector<OrderEntry> entries;
        size_t nodes = 0;  // nodes of the subtree walked to make it
    };
    std::unique_ptr<OrderSegment> order_segment_;
    bool order_dirty_ = true;
    mutable uint8_t hooks_ = 0;  // 0: not worked out yet
};

/// A weak handle by id: answers null once the node is gone. Keep these, never raw pointers, across frames.
template <class T = Node>
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(const T* node) : id_(node ? node->id() : 0) {}
    T* get() const { return id_ ? dynamic_cast<T*>(node_from_id(id_)) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    NodeId id() const { return id_; }
    void reset() { id_ = 0; }
    bool operator==(const NodeRef& o) const { return id_ == o.id_; }

private:
    NodeId id_ = 0;
};

}  // namespace eng
