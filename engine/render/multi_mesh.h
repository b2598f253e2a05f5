#pragma once
// A mesh drawn many times in one call, each instance with its own transform
// (relative to the node that draws it).

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/render/aabb.h"
#include "engine/render/mesh.h"

namespace eng {

class MultiMesh {
public:
    MultiMesh() = default;
    MultiMesh(const MultiMesh&) = delete;
    MultiMesh& operator=(const MultiMesh&) = delete;
    ~MultiMesh();

    MeshPtr mesh;

    int instance_count() const { return int(transforms_.size()); }
    /// Resizes the instance list; new instances get the identity transform.
    void set_instance_count(int count);
    void set_instance_transform(int index, const glm::mat4& xform);  ///< ignored out of range
    glm::mat4 get_instance_transform(int index) const;             ///< identity out of range
    const std::vector<glm::mat4>& transforms() const { return transforms_; }
    /// Bounds of every instance's mesh box, in the holder's space.
    Aabb aabb() const;

    /// Changes with every change of the instances; no two multi-meshes share a number.
    uint64_t version() const { return version_; }
    /// The GL buffer holding the transforms for the live context (uploads when changed).
    uint32_t gpu_buffer() const;

private:
    std::vector<glm::mat4> transforms_;
    static uint64_t next_version();
    uint64_t version_ = next_version();
    mutable uint32_t vbo_ = 0;
    mutable uint64_t generation_ = 0;
    mutable uint64_t uploaded_ = 0;
    mutable uint64_t aabb_version_ = 0;
    mutable uint64_t aabb_mesh_version_ = 0;
    mutable Aabb aabb_;
};

using MultiMeshPtr = std::shared_ptr<MultiMesh>;

/// An instance scaled to nothing at its holder's origin: hidden, as the obstacle fading does.
inline bool hidden_instance(const glm::mat4& m) {
    return m[0][0] == 0 && m[1][1] == 0 && m[2][2] == 0 && m[0][1] == 0;
}

}  // namespace eng
