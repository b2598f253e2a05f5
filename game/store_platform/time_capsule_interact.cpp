/*
 * Runs a walk-in trigger that asks once per visit for a screen to be opened. `fit_to` may size and
 * place the box over a prop before or after the node is ready: the size is kept in `touch_size`,
 * from which `_ready` builds the shape. Body signals then drive one flag, `_armed`, cleared when a
 * request goes out and set again when a player body leaves.
 */
#include "game/store_platform/time_capsule_interact.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/physics/collision_shape_3d.h"
#include "engine/render/model_instance.h"

namespace game {

TimeCapsuleInteract::TimeCapsuleInteract() : eng::Area3D("TimeCapsuleTrigger") {
    set_collision_layer(0);
    set_collision_mask(1);
}

void TimeCapsuleInteract::_ready() {
    // Adds to the mask instead of replacing it: 1 | 4 gives 5.
    set_collision_mask(collision_mask() | NPC_LAYER);
    auto* shape = dynamic_cast<eng::CollisionShape3D*>(find_child("TouchShape", false));
    if (!shape) shape = make_child<eng::CollisionShape3D>(eng::Shape::box(touch_size), "TouchShape");
    shape->set_shape(eng::Shape::box(touch_size));
    body_entered.connect([this](eng::CollisionObject3D* b) { on_entered(b); }, this);
    body_exited.connect([this](eng::CollisionObject3D* b) { on_exited(b); }, this);
}

eng::Aabb TimeCapsuleInteract::local_visual_aabb(const eng::Node* root) {
    return root ? eng::model_bounds(root) : eng::Aabb();
}

void TimeCapsuleInteract::fit_to(const eng::Node* node) {
    const auto* target = dynamic_cast<const eng::Node3D*>(node);
    if (!target) return;
    const eng::Aabb bounds = local_visual_aabb(target);
    // A sliver of a model (a decal, a flat marker) gives no box to stand in.
    if (bounds.size.x <= MIN_FIT_WIDTH || bounds.size.z <= MIN_FIT_WIDTH) return;
    const glm::mat3 basis = target->global_transform().basis;
    // The lengths of the basis columns are the scale along each axis, whatever the rotation.
    const glm::vec3 scale(glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2]));
    const glm::vec3 size = bounds.size * scale;
    touch_size = {size.x + 0.7f, std::max(size.y, 1.2f), size.z + 0.7f};
    const glm::vec3 base_center = target->to_global(bounds.center() - glm::vec3(0.0f, bounds.size.y * 0.5f, 0.0f));
    // Lifts by half the final height, so a 0.5 high model raised to 1.2 keeps its bottom and grows
    // upwards only.
    set_global_position(base_center + glm::vec3(0.0f, touch_size.y * 0.5f, 0.0f));
    set_rotation(target->rotation());
    if (auto* shape = dynamic_cast<eng::CollisionShape3D*>(find_child("TouchShape", false)))
        shape->set_shape(eng::Shape::box(touch_size));
}

void TimeCapsuleInteract::on_entered(eng::CollisionObject3D* body) {
    if (!body || !body->is_in_group("player") || !_armed) return;
    if (panel_open && panel_open(body)) return;
    // Disarmed before the signal, so a listener that causes another entry gets no second request.
    _armed = false;
    open_requested.emit(body);
}

void TimeCapsuleInteract::on_exited(eng::CollisionObject3D* body) {
    if (body && body->is_in_group("player")) _armed = true;
}

}  // namespace game
