#pragma once
// Nodes whose behaviour comes with the renderer: meshes, models, lights, the
// environment and cameras. Here they exist in the tree and keep what the scene
// file says about them, so scenes load, instance and check before anything draws.

#include <string>

#include "engine/core/var.h"
#include "engine/scene/node3d.h"

namespace eng {

/// A 3D node that keeps its scene file's kind-specific properties as data.
class DataNode3D : public Node3D {
public:
    explicit DataNode3D(std::string name) : Node3D(std::move(name)) {}
    /// The file's `properties` object (a shared dictionary).
    const Dict& properties() const { return properties_; }
    void set_properties(Dict props) { properties_ = std::move(props); }

private:
    Dict properties_;
};

#define ENG_DATA_NODE(Kind)                                                     \
    class Kind : public DataNode3D {                                            \
    public:                                                                     \
        explicit Kind(std::string name = #Kind) : DataNode3D(std::move(name)) {} \
        const char* kind() const override { return #Kind; }                     \
    };

ENG_DATA_NODE(MeshInstance3D)
ENG_DATA_NODE(DirectionalLight3D)
ENG_DATA_NODE(OmniLight3D)
ENG_DATA_NODE(SpotLight3D)
ENG_DATA_NODE(WorldEnvironment)
ENG_DATA_NODE(Camera3D)

#undef ENG_DATA_NODE

/// The root of a model file placed in a scene (`"instance": "models/x.glb"`) until the
/// renderer builds the model's own nodes in its place.
class ModelInstance3D : public DataNode3D {
public:
    explicit ModelInstance3D(std::string name = "ModelInstance3D") : DataNode3D(std::move(name)) {}
    const char* kind() const override { return "ModelInstance3D"; }
};

}  // namespace eng
