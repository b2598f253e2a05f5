/*
 * Keeps each bone's pose relative to its parent and derives poses in skeleton space only when
 * asked. The setters just store a value and mark the cache dirty; compute rebuilds it in one
 * forward pass, which relies on parents standing before their children. Attachments don't move
 * when a pose is set: update_pose has to be called after the changes to carry them along.
 */
#include "engine/render/skeleton3d.h"

namespace eng {

namespace {

// Scaling the columns of the rotation applies the scale first, along the bone's own axes, and then
// the turn.
Transform3D trs(const glm::vec3& p, const glm::quat& q, const glm::vec3& s) {
    glm::mat3 b = glm::mat3_cast(glm::normalize(q));
    b[0] *= s.x;
    b[1] *= s.y;
    b[2] *= s.z;
    return {b, p};
}

// Lives as long as the program, so get_bone_name can return a reference for a bad index.
const std::string EMPTY;

}  // namespace

int Skeleton3D::add_bone(const std::string& name, int parent, const glm::vec3& position, const glm::quat& rotation,
                         const glm::vec3& scale) {
    Bone b;
    b.name = name;
    // Only a bone already in the list can be a parent. With two bones present, 0 and 1 are
    // accepted, while 2 turns the new bone into a root.
    b.parent = parent >= 0 && parent < int(bones_.size()) ? parent : -1;
    b.rest = trs(position, rotation, scale);
    b.position = position;
    b.rotation = rotation;
    b.scale = scale;
    bones_.push_back(b);
    dirty_ = true;
    return int(bones_.size()) - 1;
}

// Where names repeat, the lowest index wins.
int Skeleton3D::find_bone(const std::string& name) const {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return int(i);
    return -1;
}

// The reference points into the bone list, so add_bone may invalidate it.
const std::string& Skeleton3D::get_bone_name(int bone) const {
    return bone >= 0 && bone < int(bones_.size()) ? bones_[size_t(bone)].name : EMPTY;
}

int Skeleton3D::get_bone_parent(int bone) const {
    return bone >= 0 && bone < int(bones_.size()) ? bones_[size_t(bone)].parent : -1;
}

Transform3D Skeleton3D::get_bone_rest(int bone) const {
    return bone >= 0 && bone < int(bones_.size()) ? bones_[size_t(bone)].rest : Transform3D();
}

void Skeleton3D::set_bone_pose_position(int bone, const glm::vec3& p) {
    if (bone < 0 || bone >= int(bones_.size())) return;
    bones_[size_t(bone)].position = p;
    dirty_ = true;
}

void Skeleton3D::set_bone_pose_rotation(int bone, const glm::quat& q) {
    if (bone < 0 || bone >= int(bones_.size())) return;
    bones_[size_t(bone)].rotation = q;
    dirty_ = true;
}

void Skeleton3D::set_bone_pose_scale(int bone, const glm::vec3& s) {
    if (bone < 0 || bone >= int(bones_.size())) return;
    bones_[size_t(bone)].scale = s;
    dirty_ = true;
}

Transform3D Skeleton3D::get_bone_pose(int bone) const {
    if (bone < 0 || bone >= int(bones_.size())) return {};
    const Bone& b = bones_[size_t(bone)];
    return trs(b.position, b.rotation, b.scale);
}

void Skeleton3D::reset_bone_poses() {
    for (Bone& b : bones_) {
        b.position = b.rest.origin;
        // The rest is kept only as a transform, so scale and rotation are taken back out of its
        // basis.
        glm::vec3 s = b.rest.scale();
        b.scale = s;
        b.rotation = glm::quat_cast(b.rest.orthonormal_basis());
    }
    dirty_ = true;
}

// The size test catches bones added since the last pass. For unturned, unscaled bones, a parent at
// height 1 and a child 2 above it give the child a global height of 3.
void Skeleton3D::compute() const {
    if (!dirty_ && globals_.size() == bones_.size()) return;
    globals_.resize(bones_.size());
    for (size_t i = 0; i < bones_.size(); ++i) {
        Transform3D local = get_bone_pose(int(i));
        int p = bones_[i].parent;
        globals_[i] = p >= 0 && p < int(i) ? globals_[size_t(p)] * local : local;
    }
    dirty_ = false;
}

Transform3D Skeleton3D::get_bone_global_pose(int bone) const {
    compute();
    return bone >= 0 && bone < int(globals_.size()) ? globals_[size_t(bone)] : Transform3D();
}

void Skeleton3D::update_pose() {
    compute();
    // Goes up on each call, whether or not a pose changed.
    ++pose_version_;
    // Only direct children are looked at; an attachment deeper in the tree is not moved from here.
    for (Node* c : children())
        if (auto* a = dynamic_cast<BoneAttachment3D*>(c)) a->follow_on(*this);
}

void BoneAttachment3D::follow() {
    if (auto* skel = dynamic_cast<Skeleton3D*>(parent())) follow_on(*skel);
}

void BoneAttachment3D::follow_on(Skeleton3D& skeleton) {
    Skeleton3D* skel = &skeleton;
    // Posed every frame: the bone found last time is asked first, the list searched only
    // when the name or the skeleton changed.
    int bone = bone_hint_;
    if (hint_skeleton_ != skel->id() || bone < 0 || bone >= skel->get_bone_count() ||
        skel->get_bone_name(bone) != bone_name) {
        bone = skel->find_bone(bone_name);
        hint_skeleton_ = skel->id();
        // A failed search stores -1, so the next call searches again and finds a bone added in the
        // meantime.
        bone_hint_ = bone;
    }
    // With no such bone the node keeps the transform it had.
    if (bone < 0) return;
    set_transform(skel->get_bone_global_pose(bone));
}

void BoneAttachment3D::_enter_tree() {
    Node3D::_enter_tree();
    follow();
}

}  // namespace eng
