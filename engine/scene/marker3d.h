#pragma once
// A named position in a scene (spawn points, portal arrivals, zone centres); it has
// no behaviour of its own.

#include "engine/scene/node3d.h"

namespace eng {

class Marker3D : public Node3D {
public:
    explicit Marker3D(std::string name = "Marker3D") : Node3D(std::move(name)) {}
    const char* kind() const override { return "Marker3D"; }
};

}  // namespace eng
