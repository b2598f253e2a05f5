/*
 * Mirrors a scene node into one Bullet collision object. Entering the tree registers the node with
 * the tree's PhysicsWorld, which sets world_ and has the shapes built. After that a shape or scale
 * change rebuilds all shapes, while a plain move only updates the placement. Without a world these
 * notifications do nothing, as joining builds everything anyway.
 */
#include "engine/physics/collision_object_3d.h"

#include "engine/physics/bullet_world.h"
#include "engine/physics/collision_shape_3d.h"

namespace eng {

CollisionObject3D::CollisionObject3D(BodyKind kind, std::string name)
    : Node3D(std::move(name)), body_kind_(kind), object_(std::make_unique<btCollisionObject>()) {
    object_->setUserPointer(this);
    int flags = object_->getCollisionFlags();
    switch (kind) {
    case BodyKind::Static: flags |= btCollisionObject::CF_STATIC_OBJECT; break;
    case BodyKind::Character: flags |= btCollisionObject::CF_KINEMATIC_OBJECT; break;
    case BodyKind::Area: flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE; break;
    }
    object_->setCollisionFlags(flags);
}

CollisionObject3D::~CollisionObject3D() {
    // The world keeps raw pointers to its objects, so one destroyed while still registered must be
    // taken out first.
    if (world_) world_->_remove(this);
}

void CollisionObject3D::set_collision_layer(uint32_t layer) { layer_ = layer; }
void CollisionObject3D::set_collision_mask(uint32_t mask) { mask_ = mask; }

void CollisionObject3D::add_collision_exception_with(CollisionObject3D* other) {
    if (!other || other == this) return;
    // Ids go into both sets, so a lookup from either object needs only its own set and holds no
    // pointer to the other.
    exceptions_.insert(other->id());
    other->exceptions_.insert(id());
}

void CollisionObject3D::remove_collision_exception_with(CollisionObject3D* other) {
    if (!other) return;
    exceptions_.erase(other->id());
    other->exceptions_.erase(id());
}

bool CollisionObject3D::has_collision_exception_with(const CollisionObject3D* other) const {
    return other && exceptions_.count(other->id()) > 0;
}

// The test is one-directional: with mask 4 this object selects another on layer 4, yet that one
// with mask 1 does not select this object on layer 2.
bool CollisionObject3D::collides_with(const CollisionObject3D& other) const {
    return &other != this && (mask_ & other.layer_) != 0 && !has_collision_exception_with(&other);
}

bool CollisionObject3D::in_world() const { return in_bullet_; }

btConvexShape* CollisionObject3D::_bt_convex(size_t index) const {
    return index < bt_shapes_.size() ? bt_shapes_[index].get() : nullptr;
}

Transform3D CollisionObject3D::_world_placement() const {
    const Transform3D& g = global_transform();
    return {g.orthonormal_basis(), g.origin};
}

void CollisionObject3D::_enter_tree() {
    Node3D::_enter_tree();
    tree()->service<PhysicsWorld>()._add(this);
}

void CollisionObject3D::_exit_tree() {
    if (world_) world_->_remove(this);
    Node3D::_exit_tree();
}

void CollisionObject3D::_transform_changed() {
    if (!world_) return;
    // The scale lives in the shapes' sizes, so a new scale means new shapes.
    glm::vec3 scale_change = glm::abs(global_transform().scale() - built_scale_);
    if (glm::any(glm::greaterThan(scale_change, glm::vec3(1e-5f)))) {
        rebuild_shapes();
        return;
    }
    sync_placement();
}

void CollisionObject3D::_shapes_changed() {
    if (world_) rebuild_shapes();
}

void CollisionObject3D::rebuild_shapes() {
    btCollisionWorld& bw = world_->internals().world;
    // Bullet must let go of the object before the shapes it refers to are destroyed below.
    if (in_bullet_) bw.removeCollisionObject(object_.get());
    in_bullet_ = false;

    shapes_.clear();
    bt_shapes_.clear();
    built_scale_ = global_transform().scale();
    compound_ = std::make_unique<btCompoundShape>(true, int(children().size()));
    for (Node* child : children()) {
        auto* cs = dynamic_cast<CollisionShape3D*>(child);
        if (!cs || !cs->is_active()) continue;
        Shape sized = cs->shape().scaled(built_scale_ * cs->scale());
        if (!sized.valid()) continue;
        Transform3D local = cs->transform();
        // The offset takes the owner's scale but not the child's own: at owner scale 2, a child at
        // x = 1.5 lands at x = 3.
        local = Transform3D(local.orthonormal_basis(), local.origin * built_scale_);
        shapes_.push_back({cs, sized, local});
        bt_shapes_.push_back(make_bt_shape(sized));
        compound_->addChildShape(to_bt(local), bt_shapes_.back().get());
    }
    // Set even when no shape is active, because the previous compound is already gone and the
    // object must not keep pointing to it.
    object_->setCollisionShape(compound_.get());
    if (shapes_.empty()) return;  // an object without shapes stays out of Bullet's world

    object_->setWorldTransform(to_bt(_world_placement()));
    // All group and mask bits are set, so Bullet filters nothing by layer and a changed layer or
    // mask needs no re-adding.
    bw.addCollisionObject(object_.get(), -1, -1);
    in_bullet_ = true;
}

void CollisionObject3D::sync_placement() {
    if (!in_bullet_) return;
    object_->setWorldTransform(to_bt(_world_placement()));
    world_->internals().world.updateSingleAabb(object_.get());
}

}  // namespace eng
