#pragma once
// Part meshes shared across models. Stand-in characters are built from many primitive
// parts, and different models (every hero look, every citizen) build parts of the same
// shape over and over, each its own mesh. Sharing one mesh per shape lets the renderer draw
// that part of every character in view in one instanced call; each node keeps its own
// material, so the colours stay as they were.

#include "engine/render/model_data.h"

namespace eng {

/// Gives every single-surface, unskinned mesh part of `model` the shared mesh of its shape
/// (same mesh class, same vertex arrays), and keeps the part's own material on its node.
void share_part_meshes(ModelData& model);
/// Forgets the shared meshes (with the model cache, for tests).
void clear_shared_parts();

}  // namespace eng
