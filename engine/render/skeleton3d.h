#pragma once
// Skeletons (bones with rest and pose) and bone attachments, which follow one
// bone's pose so weapons and hats ride on hands and heads.

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/node3d.h"

namespace eng {

class Skeleton3D : public Node3D {
public:
    explicit Skeleton3D(std::string name = "Skeleton3D") : Node3D(std::move(name)) {}
    const char* kind() const override { return "Skeleton3D"; }

    struct Bone {
        std::string name;
        int parent = -1;
        Transform3D rest;
        glm::vec3 position{0.0f};
        glm::quat rotation{1, 0, 0, 0};
        glm::vec3 scale{1.0f};
    };

    /// Adds a bone at its rest pose; returns its index. Parents must come first.
    int add_bone(const std::string& name, int parent, const glm::vec3& position, const glm::quat& rotation,
                 const glm::vec3& scale = glm::vec3(1.0f));
    int get_bone_count() const { return int(bones_.size()); }
    int find_bone(const std::string& name) const;  ///< -1 when absent
    const std::string& get_bone_name(int bone) const;
    int get_bone_parent(int bone) const;
    Transform3D get_bone_rest(int bone) const;

    void set_bone_pose_position(int bone, const glm::vec3& p);
    void set_bone_pose_rotation(int bone, const glm::quat& q);
    void set_bone_pose_scale(int bone, const glm::vec3& s);
    Transform3D get_bone_pose(int bone) const;
    /// Back to the rest pose.
    void reset_bone_poses();
    /// The bone's pose in the skeleton's space.
    Transform3D get_bone_global_pose(int bone) const;

    /// Recomputes the poses and moves every bone attachment child onto its bone.
    void update_pose();
    uint64_t pose_version() const { return pose_version_; }

protected:
    void _ready() override { update_pose(); }

private:
    void compute() const;
    std::vector<Bone> bones_;
    mutable std::vector<Transform3D> globals_;
    mutable bool dirty_ = true;
    uint64_t pose_version_ = 1;
};

/// Follows one bone of the skeleton it is a child of; with no such bone it stays on the skeleton.
class BoneAttachment3D : public Node3D {
public:
    explicit BoneAttachment3D(std::string name = "BoneAttachment3D", std::string bone = {})
        : Node3D(std::move(name)), bone_name(std::move(bone)) {}
    const char* kind() const override { return "BoneAttachment3D"; }
    std::string bone_name;
    /// Moves onto the bone's current pose.
    void follow();

protected:
    void _enter_tree() override;

private:
    friend class Skeleton3D;
    /// follow() on the skeleton that is this node's parent.
    void follow_on(Skeleton3D& skeleton);
    // Where the bone was last found, in which skeleton: checked by name before use.
    NodeId hint_skeleton_ = 0;
    int bone_hint_ = -1;
};

}  // namespace eng
