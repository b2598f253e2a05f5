#pragma once
// Models as nodes: instancing model data (glTF or stand-in) into a subtree, the
// shared model cache that falls back to a stand-in for paths with no file, and
// the merged bounds of a model's meshes.

#include <memory>
#include <string>

#include "engine/render/aabb.h"
#include "engine/render/model_data.h"
#include "engine/scene/node3d.h"

namespace eng {

class AnimationPlayer;
class Skeleton3D;

/// A new subtree for the model: a Node3D root (carrying the model path) with its nodes,
/// skeletons, bone attachments, meshes and, when it has clips, an "AnimationPlayer".
std::unique_ptr<Node3D> instantiate_model(const ModelData& model);

/// The model for a path, loaded once and shared. A path whose file does not exist gets a
/// stand-in chosen by what the path names; a file that exists but cannot be read, or an
/// empty path, gives null with the reason.
ModelDataPtr load_model(const std::string& path, std::string* error = nullptr);
/// load_model + instantiate_model; null with the reason on failure.
std::unique_ptr<Node3D> instantiate_model_file(const std::string& path, std::string* error = nullptr);
/// Lets scene files place models (`"instance": "x.glb"`) through `instantiate_model_file`.
void install_model_instancer();
/// Whether missing files get stand-ins (on by default; tests of load failures turn it off).
void set_stand_ins_enabled(bool enabled);
/// Forgets every cached model (tests).
void clear_model_cache();

/// Which meshes `model_bounds` merges.
enum class BoundsOf {
    AllMeshes,
    /// Leaves out hidden meshes and everything under a hidden node (helper shapes a model
    /// carries switched off).
    VisibleMeshes,
};
/// The merged bounds of the meshes below `model_root`, in the root's own space (the root's transform excluded).
Aabb model_bounds(const Node* model_root, BoundsOf which = BoundsOf::AllMeshes);
/// The first node of the kind in a depth-first search that tests a node before its children.
AnimationPlayer* find_animation_player(Node* node);
Skeleton3D* find_skeleton(Node* node);

}  // namespace eng
