#include "engine/scene/node3d.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

namespace eng {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

}  // namespace

Node3D::Node3D(std::string name) : Node(std::move(name)) {}
Node3D::~Node3D() = default;

void Node3D::set_position(const glm::vec3& p) {
    position_ = p;
    local_changed();
}

void Node3D::set_rotation(const glm::vec3& radians) {
    rotation_ = radians;
    local_changed();
}

glm::vec3 Node3D::rotation_degrees() const { return rotation_ / DEG; }

void Node3D::set_rotation_degrees(const glm::vec3& degrees) { set_rotation(degrees * DEG); }

void Node3D::set_scale(const glm::vec3& s) {
    scale_ = s;
    local_changed();
}

glm::mat3 Node3D::basis() const {
    glm::mat3 b = basis_from_euler(rotation_);
    b[0] *= scale_.x;
    b[1] *= scale_.y;
    b[2] *= scale_.z;
    return b;
}

void Node3D::set_basis(const glm::mat3& b) {
    Transform3D t(b, glm::vec3(0.0f));
    glm::mat3 ortho = t.orthonormal_basis();
    glm::vec3 s = t.scale();
    // A mirrored basis keeps its handedness in the scale, so the rotation stays proper.
    if (glm::determinant(ortho) < 0.0f) {
        ortho = -ortho;
        s = -s;
    }
    scale_ = s;
    rotation_ = euler_from_basis(ortho);
    local_changed();
}

glm::quat Node3D::quaternion() const { return glm::quat_cast(basis_from_euler(rotation_)); }

void Node3D::set_quaternion(const glm::quat& q) {
    rotation_ = euler_from_basis(glm::mat3_cast(glm::normalize(q)));
    local_changed();
}

void Node3D::set_transform(const Transform3D& t) {
    position_ = t.origin;
    set_basis(t.basis);
}

const Transform3D& Node3D::global_transform() const {
    // Off the tree a parent can be attached without notice, so nothing is cached there.
    if (global_dirty_ || !is_inside_tree()) {
        Transform3D local = transform();
        Node3D* p = parent_3d();
        global_ = p ? p->global_transform() * local : local;
        global_dirty_ = false;
    }
    return global_;
}

void Node3D::set_global_transform(const Transform3D& t) {
    Node3D* p = parent_3d();
    set_transform(p ? p->global_transform().inverse() * t : t);
}

void Node3D::set_global_position(const glm::vec3& pos) {
    Node3D* p = parent_3d();
    set_position(p ? p->global_transform().xform_inv(pos) : pos);
}

void Node3D::look_at(const glm::vec3& target, const glm::vec3& up) {
    Transform3D g = global_transform();
    glm::vec3 forward = target - g.origin;
    if (glm::length(forward) < 1e-6f) return;
    glm::vec3 s = g.scale();
    glm::mat3 b = basis_looking_at(forward, up);
    b[0] *= s.x;
    b[1] *= s.y;
    b[2] *= s.z;
    set_global_transform(Transform3D(b, g.origin));
}

void Node3D::look_at_from_position(const glm::vec3& position, const glm::vec3& target, const glm::vec3& up) {
    set_global_position(position);
    look_at(target, up);
}

void Node3D::rotate_y(float radians) {
    glm::mat3 r = basis_from_euler(glm::vec3(0.0f, radians, 0.0f));
    set_basis(r * basis());
}

void Node3D::set_visible(bool v) {
    if (visible_ == v) return;
    visible_ = v;
    propagate_visibility();
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = n->parent_3d()) {
        if (!n->visible_) return false;
    }
    return true;
}

Node3D* Node3D::parent_3d() const { return dynamic_cast<Node3D*>(parent()); }

void Node3D::_enter_tree() {
    // A new parent means a new global transform for this whole branch.
    propagate_transform_dirty();
    propagate_visibility();
}

void Node3D::_exit_tree() {}

void Node3D::local_changed() {
    _local_transform_changed();
    propagate_transform_dirty();
}

void Node3D::propagate_transform_dirty() {
    global_dirty_ = true;
    _transform_changed();
    if (watcher_) watcher_->placement_changed(*this, watch_tag_);
    for (auto& child : children()) {
        // A child already marked is skipped with its branch: a global transform is cleaned only
        // after its parent's, so everything below a marked node is marked too, and each of them
        // was told (its physics body, its watcher) when it was marked and has not been read
        // since. A crowd's bodies move, turn and pose their bones several times a step.
        auto* c = dynamic_cast<Node3D*>(&*child);
        if (c && !c->global_dirty_) c->propagate_transform_dirty();
    }
}

void Node3D::propagate_visibility() {
    _visibility_changed();
    for (auto& child : children()) {
        if (auto* c = dynamic_cast<Node3D*>(&*child)) c->propagate_visibility();
    }
}

}  // namespace eng
