#pragma once
// Scene-file kinds of the renderer: MeshInstance3D, MultiMeshInstance3D,
// DirectionalLight3D, OmniLight3D, WorldEnvironment, Camera3D, Label3D, Sprite3D
// and CPUParticles3D with their `properties` (primitive meshes and materials are
// described inline), and model files placed with `"instance": "....glb"`.

#include <string>

#include "engine/core/var.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace eng {

/// Registers the render kinds and the model instancer (stand-ins for model paths
/// with no file). Once is enough; repeating is harmless.
void register_render_node_kinds();

namespace render_kinds {

/// Largest segment and ring count a file may ask of a primitive mesh.
constexpr int MAX_SEGMENTS = 512;
/// Most particles one emitter of a file may hold.
constexpr int MAX_PARTICLES = 10000;
/// Most instances one multi-mesh of a file may hold.
constexpr int MAX_INSTANCES = 100000;

/// A primitive mesh from its file object (`{"type": "box", "size": [1, 2, 1]}`); null with the reason.
MeshPtr read_mesh(const Var& value, std::string* error);
/// A standard material, or a shader material when the object names a `shader`; null with the reason.
MaterialPtr read_material(const Var& value, std::string* error);

}  // namespace render_kinds

}  // namespace eng
