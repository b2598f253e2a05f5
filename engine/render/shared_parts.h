#pragma once
// Part meshes shared across models. Stand-in characters are built from many primitive
// parts, and different models (every hero look, every citizen, every monster kind) build
// parts of the same shape over and over, each its own mesh. Sharing one mesh per shape lets
// the renderer draw that part of every character in view in one instanced call; each node
// keeps its own material, so the colours stay as they were. A primitive part becomes a
// unit shape stretched to its size on its node (ModelNode::mesh_scale), so a box, sphere or
// cylinder of any size shares one mesh; a capsule or a ring only scales evenly (its caps
// would stretch), so those share among parts of one proportion.

#include <glm/vec4.hpp>

#include "engine/render/model_data.h"

namespace eng {

/// Gives every single-surface, unskinned mesh part of `model` the shared mesh of its shape
/// (same mesh class, same vertex arrays; primitives as unit shapes stretched by the node's
/// `mesh_scale`), and keeps the part's own material on its node.
void share_part_meshes(ModelData& model);

/// The vertex attribute of a draw's stretch in the standard program (`a_stretch`). A draw
/// that is not stretched holds it at zero (GL's start value): it is context state.
inline constexpr unsigned STRETCH_ATTRIBUTE = 11;
/// What `a_stretch` carries for a mesh drawn stretched by `mesh_scale`: the stretch over
/// its largest axis, less one, or zero where it stretches evenly (normals keep their lean).
glm::vec4 stretch_attribute(const glm::vec3& mesh_scale);
/// Forgets the shared meshes (with the model cache, for tests).
void clear_shared_parts();

}  // namespace eng
