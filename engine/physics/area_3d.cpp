#include "engine/physics/area_3d.h"

#include <algorithm>

namespace eng {

Area3D::Area3D(std::string name) : CollisionObject3D(BodyKind::Area, std::move(name)) {}

Area3D::~Area3D() { overlapping_.clear(); }

void Area3D::set_monitoring(bool on) {
    if (monitoring_ == on) return;
    monitoring_ = on;
    if (!on) clear_overlaps();
}

std::vector<CollisionObject3D*> Area3D::get_overlapping_bodies() const {
    std::vector<CollisionObject3D*> out;
    for (NodeId id : overlapping_)
        if (auto* b = dynamic_cast<CollisionObject3D*>(node_from_id(id))) out.push_back(b);
    return out;
}

bool Area3D::overlaps_body(const CollisionObject3D* body) const {
    return body && std::find(overlapping_.begin(), overlapping_.end(), body->id()) != overlapping_.end();
}

void Area3D::_update_overlaps(const std::vector<CollisionObject3D*>& now) {
    std::vector<NodeId> now_ids;
    now_ids.reserve(now.size());
    for (CollisionObject3D* b : now) now_ids.push_back(b->id());

    std::vector<NodeId> left, entered;
    for (NodeId id : overlapping_)
        if (std::find(now_ids.begin(), now_ids.end(), id) == now_ids.end()) left.push_back(id);
    for (NodeId id : now_ids)
        if (std::find(overlapping_.begin(), overlapping_.end(), id) == overlapping_.end()) entered.push_back(id);
    if (left.empty() && entered.empty()) return;

    // The list keeps entry order: those still inside, then the newcomers.
    std::erase_if(overlapping_, [&](NodeId id) { return std::find(left.begin(), left.end(), id) != left.end(); });
    overlapping_.insert(overlapping_.end(), entered.begin(), entered.end());

    NodeRef<Area3D> self(this);
    for (NodeId id : left) {
        auto* b = dynamic_cast<CollisionObject3D*>(node_from_id(id));
        if (b) body_exited.emit(b);
        if (!self.get()) return;
    }
    for (NodeId id : entered) {
        // A handler may have freed or moved a later newcomer out already: report only who is still inside.
        if (!overlaps_body(dynamic_cast<CollisionObject3D*>(node_from_id(id)))) continue;
        body_entered.emit(static_cast<CollisionObject3D*>(node_from_id(id)));
        if (!self.get()) return;
    }
}

void Area3D::_forget_body(CollisionObject3D* body) {
    auto it = std::find(overlapping_.begin(), overlapping_.end(), body->id());
    if (it == overlapping_.end()) return;
    overlapping_.erase(it);
    body_exited.emit(body);
}

void Area3D::_world_changed() {
    if (!in_world() && !world_) clear_overlaps();
}

void Area3D::clear_overlaps() {
    std::vector<NodeId> left;
    left.swap(overlapping_);
    NodeRef<Area3D> self(this);
    for (NodeId id : left) {
        if (auto* b = dynamic_cast<CollisionObject3D*>(node_from_id(id))) body_exited.emit(b);
        if (!self.get()) return;
    }
}

}  // namespace eng
