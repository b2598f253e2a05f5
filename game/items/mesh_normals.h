#pragma once
// Normal repair for equipment models whose surfaces come without normals (each
// source mesh is repaired once and the copy shared), and the item's material
// settings (colour, metallic, roughness) applied as per-node overrides.

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/render/mesh.h"

namespace game::mesh_normals {

/// Repairs normals under `node`, then applies `material_config` when it is not empty.
/// @note `model_path` does not change the result; callers pass it for their own logs.
void fix(eng::Node* node, const std::string& model_path = {}, const eng::Dict& material_config = {});
/// Repairs normals under `node` (array meshes only; primitives are left alone).
void ensure(eng::Node* node);
/// Per-node copies of the standard materials with "albedo", "remove_texture", "metallic", "roughness".
void _apply_material(eng::Node* node, const eng::Dict& config);
/// Whether any surface lacks normals.
bool _needs_normals(const eng::Mesh& mesh);
/// A new array mesh with smooth normals where a surface had none; null when nothing could be built.
std::shared_ptr<eng::Mesh> _rebuild(const eng::Mesh& mesh);
/// Number of repaired meshes kept (tests).
int cache_size();
/// Forgets the repaired meshes (tests).
void reset();

}  // namespace game::mesh_normals
