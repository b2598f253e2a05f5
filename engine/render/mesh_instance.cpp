/*
 * Picks the material a mesh instance draws a surface with, computes its skinning matrices, and
 * sets overlay or transparency over a whole node tree. A material for the whole node wins over a
 * surface override, which wins over the mesh's own.
 */
#include "engine/render/mesh_instance.h"

#include "engine/render/model_data.h"
#include "engine/render/skeleton3d.h"

namespace eng {

MaterialPtr MeshInstance3D::get_surface_override_material(int surface) const {
    if (surface < 0 || size_t(surface) >= surface_overrides_.size()) return nullptr;
    return surface_overrides_[size_t(surface)];
}

void MeshInstance3D::set_surface_override_material(int surface, MaterialPtr material) {
    if (surface < 0) return;
    // Grows only as far as needed; skipped surfaces hold null, which `get_active_material` treats
    // as no override.
    if (size_t(surface) >= surface_overrides_.size()) surface_overrides_.resize(size_t(surface) + 1);
    surface_overrides_[size_t(surface)] = std::move(material);
}

MaterialPtr MeshInstance3D::get_active_material(int surface) const {
    if (material_override) return material_override;
    if (MaterialPtr m = get_surface_override_material(surface)) return m;
    if (mesh && surface >= 0 && surface < mesh->surface_count()) return mesh->surface_material(surface);
    return nullptr;
}

void MeshInstance3D::set_skin(Skeleton3D* skeleton, std::shared_ptr<const ModelSkin> skin) {
    skeleton_ = NodeRef<Skeleton3D>(skeleton);
    skin_ = std::move(skin);
}

Skeleton3D* MeshInstance3D::skeleton() const { return skeleton_.get(); }

const std::vector<glm::mat4>& MeshInstance3D::skin_matrices() const {
    // The same vector is refilled on each call, so a returned reference shows the latest result.
    // It stays empty without a skeleton or skin.
    skin_matrices_.clear();
    Skeleton3D* skel = skeleton_.get();
    if (!skel || !skin_) return skin_matrices_;
    // Mesh space -> bone at bind -> posed bone in the skeleton -> back into this node's space.
    glm::mat4 to_mesh = global_transform().inverse().to_mat4() * skel->global_transform().to_mat4();
    for (size_t j = 0; j < skin_->joints.size(); ++j) {
        int bone = skin_->joints[j];
        // A joint with no matching bone still gets a matrix, with an identity pose, so that entry
        // `j` keeps belonging to joint `j`.
        glm::mat4 pose = bone >= 0 && bone < skel->get_bone_count() ? skel->get_bone_global_pose(bone).to_mat4()
                                                                   : glm::mat4(1.0f);
        glm::mat4 inv = j < skin_->inverse_binds.size() ? skin_->inverse_binds[j] : glm::mat4(1.0f);
        skin_matrices_.push_back(to_mesh * pose * inv);
    }
    return skin_matrices_;
}

namespace {

template <class F>
void for_each_geometry(Node* root, const F& fn) {
    if (!root) return;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (auto* g = dynamic_cast<GeometryInstance3D*>(n)) fn(*g);
        // Children are followed below nodes that are not geometry too, so geometry nested under
        // plain nodes is reached.
        for (Node* c : n->children()) stack.push_back(c);
    }
}

}  // namespace

void set_overlay_recursive(Node* root, const MaterialPtr& material) {
    for_each_geometry(root, [&](GeometryInstance3D& g) { g.material_overlay = material; });
}

void set_transparency_recursive(Node* root, float transparency) {
    for_each_geometry(root, [&](GeometryInstance3D& g) { g.transparency = transparency; });
}

}  // namespace eng
