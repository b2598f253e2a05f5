#pragma once
// A model as CPU data, the form both glTF files and stand-in models take before
// they become nodes: a node hierarchy with meshes, skeletons with their bind
// poses, and animation libraries. One ModelData is shared by every instance.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/render/animation.h"
#include "engine/render/mesh.h"

namespace eng {

struct ModelBone {
    std::string name;
    int parent = -1;  ///< index in the skeleton, -1 for a root bone
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
};

struct ModelSkeleton {
    std::string name = "Skeleton3D";
    std::vector<ModelBone> bones;
    int find_bone(const std::string& name) const;
};

/// How a skinned mesh maps its vertex bone numbers onto skeleton bones.
struct ModelSkin {
    int skeleton = -1;
    std::vector<int> joints;                 ///< vertex bone number -> skeleton bone
    std::vector<glm::mat4> inverse_binds;    ///< per joint, mesh space -> bone space at bind
};

struct ModelNode {
    std::string name;
    int parent = -1;  ///< index into `nodes`, -1 for children of the model root
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    glm::vec3 scale{1.0f};
    MeshPtr mesh;
    /// What the mesh draws with on this node instead of its own (a part mesh shared by
    /// several models keeps each model's colour here); null: the mesh's own.
    std::shared_ptr<Material> material;
    /// The mesh is a unit shape drawn stretched by this to the part's size (a box of size
    /// 1, a sphere of radius 1…), so parts of every size share it. Only the mesh is
    /// stretched: the node's transform and its children do not carry it.
    glm::vec3 mesh_scale{1.0f};
    int skin = -1;       ///< index into `skins` for skinned meshes
    int skeleton = -1;   ///< this node stands for skeleton `skeleton` (its bones live inside it)
    std::string attach_bone;  ///< under a skeleton node: the bone this rigid part rides on
};

struct ModelData {
    std::string path;
    std::string root_name = "Model";
    std::vector<ModelNode> nodes;
    std::vector<ModelSkeleton> skeletons;
    std::vector<ModelSkin> skins;
    /// Libraries by name in order; "" is the default library.
    std::vector<std::pair<std::string, AnimationLibraryPtr>> libraries;
    bool stand_in = false;  ///< built from primitives because no file exists

    int add_node(ModelNode node);
    /// The default library, made on first use.
    AnimationLibrary& library(const std::string& name = {});
    /// Path from the model root to node `index` ("Armature/Skeleton3D").
    std::string node_path(int index) const;
};

using ModelDataPtr = std::shared_ptr<const ModelData>;

/// Reads a glTF binary (.glb) or text (.gltf) file; null with the reason on failure.
std::shared_ptr<ModelData> load_gltf(const std::string& path, std::string* error = nullptr);
/// The same from the file's bytes; `path` names the model, external buffers and images are read under `base_dir`.
std::shared_ptr<ModelData> load_gltf_bytes(std::string_view bytes, const std::string& path, const std::string& base_dir,
                                           std::string* error = nullptr);

}  // namespace eng
