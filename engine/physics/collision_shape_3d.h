#pragma once
// One collision shape of the body or area it is a direct child of, placed by its
// own transform; it can be switched off at run time.

#include "engine/physics/shape.h"
#include "engine/scene/node3d.h"

namespace eng {

class CollisionObject3D;

class CollisionShape3D : public Node3D {
public:
    explicit CollisionShape3D(std::string name = "CollisionShape3D");
    explicit CollisionShape3D(const Shape& shape, std::string name = "CollisionShape3D");
    const char* kind() const override { return "CollisionShape3D"; }

    const Shape& shape() const { return shape_; }
    void set_shape(const Shape& shape);
    bool is_disabled() const { return disabled_; }
    void set_disabled(bool disabled);
    /// Counts for its owner: attached, switched on and with valid dimensions.
    bool is_active() const { return attached_ && !disabled_ && shape_.valid(); }

    /// The body or area this shape belongs to (its parent), or null.
    CollisionObject3D* owner_object() const;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _local_transform_changed() override;

private:
    void notify_owner();

    Shape shape_;
    bool disabled_ = false;
    bool attached_ = false;
};

}  // namespace eng
