/*
 * Holds one shape and tells the parent object to rebuild whenever the shape, its switch, its
 * placement or its attachment changes; under any other kind of parent the notice goes nowhere.
 */
#include "engine/physics/collision_shape_3d.h"

#include "engine/physics/collision_object_3d.h"

namespace eng {

CollisionShape3D::CollisionShape3D(std::string name) : Node3D(std::move(name)) {}

CollisionShape3D::CollisionShape3D(const Shape& shape, std::string name) : Node3D(std::move(name)), shape_(shape) {}

void CollisionShape3D::set_shape(const Shape& shape) {
    shape_ = shape;
    notify_owner();
}

void CollisionShape3D::set_disabled(bool disabled) {
    if (disabled_ == disabled) return;
    disabled_ = disabled;
    notify_owner();
}

CollisionObject3D* CollisionShape3D::owner_object() const { return dynamic_cast<CollisionObject3D*>(parent()); }

void CollisionShape3D::_enter_tree() {
    Node3D::_enter_tree();
    attached_ = true;
    notify_owner();
}

void CollisionShape3D::_exit_tree() {
    // Cleared before the notice, since the owner's rebuild asks is_active() and would otherwise
    // take this departing shape in again.
    attached_ = false;
    notify_owner();
    Node3D::_exit_tree();
}

void CollisionShape3D::_local_transform_changed() {
    // Only a move relative to the owner changes its shapes; the owner's own moves it handles itself.
    if (attached_) notify_owner();
}

void CollisionShape3D::notify_owner() {
    if (CollisionObject3D* o = owner_object()) o->_shapes_changed();
}

}  // namespace eng
