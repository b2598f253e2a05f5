/*
 * Swaps a translucent material onto an obstacle and puts the old look back later. apply() records
 * what it changes in saved_, hidden_ and copies_, and clear() undoes it from those lists, so a new
 * obstacle is faded only after clear() has emptied them.
 */
#include "game/world/camera_occluder.h"

#include "engine/render/mesh_instance.h"

namespace game {

void CameraOccluder::apply(eng::Node* collider) {
    if (!collider || collider->is_queued_for_deletion()) {
        clear();
        return;
    }
    if (collider_.get() == collider) return;  // the common case: the same obstacle step after step
    clear();
    collider_ = eng::NodeRef<eng::Node>(collider);
    material_ = std::make_shared<eng::StandardMaterial>();
    material_->unshaded = true;
    material_->transparency = eng::StandardMaterial::Transparency::Alpha;
    material_->cull_mode = eng::StandardMaterial::Cull::Disabled;
    material_->albedo_color = glm::vec4(FADE_COLOR, FADE_ALPHA);

    std::vector<eng::Node*> stack{collider};
    while (!stack.empty()) {
        eng::Node* n = stack.back();
        stack.pop_back();
        if (auto* mi = dynamic_cast<eng::MeshInstance3D*>(n)) {
            // Keyed by id, not by pointer, so clear() can look the mesh up again and pass over one
            // that has gone in the meantime.
            saved_[mi->id()] = mi->material_override;
            mi->material_override = material_;
        }
        for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(*it);
    }

    if (!static_batch::is_collision_object(collider)) return;
    hidden_ = static_batch::fade_hide_instances(collider);
    for (const static_batch::FadeHandle& h : hidden_) {
        eng::MultiMeshInstance3D* holder = h.holder.get();
        // A holder that no longer exists gets no copy; its handle stays in hidden_ and still goes
        // to fade_restore_instances().
        if (!holder) continue;
        auto copy = std::make_unique<eng::MeshInstance3D>("FadeCopy");
        copy->mesh = h.mesh;
        copy->cast_shadow = h.shadow;
        copy->material_override = material_;
        copy->set_transform(eng::Transform3D::from_mat4(h.xform));
        copies_.emplace_back(holder->add_child(std::move(copy)));
    }
}

void CameraOccluder::clear() {
    // Tests the stored id rather than get(), so an obstacle freed while faded still has its hidden
    // instances restored and its copies removed.
    if (!collider_.id()) return;
    for (const auto& [id, material] : saved_)
        if (auto* mi = dynamic_cast<eng::MeshInstance3D*>(eng::node_from_id(id))) mi->material_override = material;
    saved_.clear();
    static_batch::fade_restore_instances(hidden_);
    hidden_.clear();
    for (const auto& ref : copies_)
        if (eng::Node* n = ref.get()) n->queue_free();
    copies_.clear();
    collider_.reset();
    material_.reset();
}

std::vector<eng::Node*> CameraOccluder::temporary_copies() const {
    std::vector<eng::Node*> out;
    for (const auto& ref : copies_) out.push_back(ref.get());
    return out;
}

}  // namespace game
