#pragma once
// A node with a place in 3D space: position, rotation, scale, a visibility flag,
// and a global transform composed through its 3D parents.

#include <glm/glm.hpp>

#include "engine/core/node.h"
#include "engine/scene/transform3d.h"

namespace eng {

class Node3D;

/// Keeps nodes' places in a lookup of its own (units filed by ground cell): told whenever the
/// global transform of a node it watches changes, with the tag it gave that node.
class PlacementWatcher {
public:
    virtual void placement_changed(Node3D& node, uint32_t tag) = 0;

protected:
    ~PlacementWatcher() = default;
};

class Node3D : public Node {
public:
    explicit Node3D(std::string name = "Node3D");
    ~Node3D() override;
    const char* kind() const override { return "Node3D"; }

    // ---- local placement (relative to the parent) ----
    glm::vec3 position() const { return position_; }
    void set_position(const glm::vec3& p);
    /// Euler angles in radians: x pitch, y yaw, z roll; applied yaw, then pitch, then roll. Yaw 0 faces -z.
    glm::vec3 rotation() const { return rotation_; }
    void set_rotation(const glm::vec3& radians);
    glm::vec3 rotation_degrees() const;
    void set_rotation_degrees(const glm::vec3& degrees);
    glm::vec3 scale() const { return scale_; }
    void set_scale(const glm::vec3& s);
    /// Rotation times scale; columns are the local x, y, z axes in the parent's space.
    glm::mat3 basis() const;
    /// Sets rotation and scale from a basis (its columns' lengths are the scale).
    void set_basis(const glm::mat3& b);
    glm::quat quaternion() const;
    void set_quaternion(const glm::quat& q);
    Transform3D transform() const { return {basis(), position_}; }
    void set_transform(const Transform3D& t);

    // ---- global placement ----
    /// Composed through the chain of 3D parents; a parent that is not a Node3D starts a new chain.
    const Transform3D& global_transform() const;
    void set_global_transform(const Transform3D& t);
    glm::vec3 global_position() const { return global_transform().origin; }
    void set_global_position(const glm::vec3& p);
    glm::mat3 global_basis() const { return global_transform().basis; }
    /// A point in this node's space, seen globally.
    glm::vec3 to_global(const glm::vec3& local) const { return global_transform().xform(local); }
    glm::vec3 to_local(const glm::vec3& global) const { return global_transform().xform_inv(global); }

    /// Turns the node so its -z axis points at `target` (global), keeping its scale.
    /// @note does nothing when the target is the node's own position.
    void look_at(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));
    /// Moves the node to `position` (global) and then looks at `target`.
    void look_at_from_position(const glm::vec3& position, const glm::vec3& target,
                               const glm::vec3& up = glm::vec3(0, 1, 0));
    /// Turns the node about the parent's y axis by `radians`.
    void rotate_y(float radians);
    /// Moves the node by `offset` in its parent's space.
    void translate(const glm::vec3& offset) { set_position(position_ + offset); }

    // ---- visibility ----
    bool is_visible() const { return visible_; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }
    /// Visible itself and every 3D parent up the chain is visible.
    bool is_visible_in_tree() const;

    /// The parent when it is a Node3D, else null: the node whose space this one's placement is in.
    Node3D* parent_3d() const;

    /// One watcher at most is told of every change of this node's global transform; null stops it.
    /// The watcher unsets itself before it goes.
    void set_placement_watcher(PlacementWatcher* watcher, uint32_t tag) {
        watcher_ = watcher;
        watch_tag_ = tag;
    }
    PlacementWatcher* placement_watcher() const { return watcher_; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    /// The global transform of this node changed (its own placement, a parent's, or a new parent).
    virtual void _transform_changed() {}
    /// This node's own placement relative to its parent was set (runs before `_transform_changed`).
    virtual void _local_transform_changed() {}
    /// The visibility in the tree may have changed.
    virtual void _visibility_changed() {}

private:
    void local_changed();
    void propagate_transform_dirty();
    void propagate_visibility();

    glm::vec3 position_{0.0f};
    glm::vec3 rotation_{0.0f};
    glm::vec3 scale_{1.0f};
    bool visible_ = true;
    mutable bool global_dirty_ = true;
    uint32_t watch_tag_ = 0;
    PlacementWatcher* watcher_ = nullptr;
    mutable Transform3D global_;
};

}  // namespace eng
