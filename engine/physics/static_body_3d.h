#pragma once
// An immovable body of the static world (ground, walls, rocks, buildings). Only
// static bodies count as floor. It can still be placed again from code.

#include "engine/physics/collision_object_3d.h"

namespace eng {

class StaticBody3D : public CollisionObject3D {
public:
    explicit StaticBody3D(std::string name = "StaticBody3D") : CollisionObject3D(BodyKind::Static, std::move(name)) {}
    const char* kind() const override { return "StaticBody3D"; }
};

}  // namespace eng
