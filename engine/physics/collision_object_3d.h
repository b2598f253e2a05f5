#pragma once
// What static bodies, walking bodies and trigger areas share: a place in the
// collision world, a layer and a mask, shapes taken from their CollisionShape3D
// children, and pairwise exceptions.

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/physics/layers.h"
#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

class btCollisionObject;
class btCompoundShape;
class btConvexShape;

namespace eng {

class PhysicsWorld;
class CollisionShape3D;

enum class BodyKind { Static, Character, Area };

class CollisionObject3D : public Node3D {
public:
    ~CollisionObject3D() override;

    BodyKind body_kind() const { return body_kind_; }
    bool is_static_body() const { return body_kind_ == BodyKind::Static; }
    bool is_area() const { return body_kind_ == BodyKind::Area; }

    /// The layers this object is on (32 bits, the game's numbers). Takes effect at once.
    uint32_t collision_layer() const { return layer_; }
    void set_collision_layer(uint32_t layer);
    /// The layers this object looks at (what a walking body collides with, what an area detects).
    uint32_t collision_mask() const { return mask_; }
    void set_collision_mask(uint32_t mask);

    /// This object and `other` ignore each other from now on (both directions).
    void add_collision_exception_with(CollisionObject3D* other);
    void remove_collision_exception_with(CollisionObject3D* other);
    bool has_collision_exception_with(const CollisionObject3D* other) const;

    /// Whether this object's mask selects `other` and no exception stands between them.
    bool collides_with(const CollisionObject3D& other) const;
    /// Whether the object is in its tree's collision world with at least one active shape.
    bool in_world() const;

    /// One active shape as the world sees it: scaled, placed relative to the object's origin.
    struct ShapeInstance {
        CollisionShape3D* node;
        Shape shape;           ///< after the object's and the shape node's scale
        Transform3D local;     ///< orthonormal placement in the object's unscaled frame
    };
    const std::vector<ShapeInstance>& shape_instances() const { return shapes_; }

    // ---- for the world and the shape nodes ----
    void _shapes_changed();
    btCollisionObject* _bt_object() const { return object_.get(); }
    /// The Bullet shape of active shape `index` (for sweeps), null when out of range.
    btConvexShape* _bt_convex(size_t index) const;
    /// The orthonormal global placement Bullet uses (the node's scale lives in the shapes).
    Transform3D _world_placement() const;
    uint64_t _join_order() const { return join_order_; }

protected:
    CollisionObject3D(BodyKind kind, std::string name);

    void _enter_tree() override;
    void _exit_tree() override;
    void _transform_changed() override;
    /// The object joined or left the world (areas start and stop their monitoring here).
    virtual void _world_changed() {}

    PhysicsWorld* world_ = nullptr;

private:
    friend class PhysicsWorld;
    void rebuild_shapes();
    void sync_placement();

    BodyKind body_kind_;
    uint32_t layer_ = 1;
    uint32_t mask_ = 1;
    std::unordered_set<NodeId> exceptions_;
    std::vector<ShapeInstance> shapes_;
    std::vector<std::unique_ptr<btConvexShape>> bt_shapes_;
    std::unique_ptr<btCompoundShape> compound_;
    std::unique_ptr<btCollisionObject> object_;
    glm::vec3 built_scale_{1.0f};
    bool in_bullet_ = false;
    uint64_t join_order_ = 0;
};

}  // namespace eng
