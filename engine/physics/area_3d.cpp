/*
 * Keeps the ids of the bodies inside an area and turns changes to that list into enter and exit
 * signals. Each path alters the list before it emits, so handlers that query the area see the new
 * state. Handlers may free bodies or the area itself: bodies are looked up again from their ids,
 * and the loops stop once the area is gone.
 */
#include "engine/physics/area_3d.h"

#include <algorithm>

namespace eng {

Area3D::Area3D(std::string name) : CollisionObject3D(BodyKind::Area, std::move(name)) {}

// Emits no exits: destruction drops the list silently.
Area3D::~Area3D() { overlapping_.clear(); }

void Area3D::set_monitoring(bool on) {
    if (monitoring_ == on) return;
    monitoring_ = on;
    if (!on) clear_overlaps();
}

std::vector<CollisionObject3D*> Area3D::get_overlapping_bodies() const {
    std::vector<CollisionObject3D*> out;
    // Ids that no longer lead to a collision object are skipped, so the result can be shorter than
    // the stored list.
    for (NodeId id : overlapping_)
        if (auto* b = dynamic_cast<CollisionObject3D*>(node_from_id(id))) out.push_back(b);
    return out;
}

bool Area3D::overlaps_body(const CollisionObject3D* body) const {
    return body && std::find(overlapping_.begin(), overlapping_.end(), body->id()) != overlapping_.end();
}

void Area3D::_update_overlaps(const std::vector<CollisionObject3D*>& now) {
    // Most steps nobody comes or goes: that is found without making a list.
    auto inside_now = [&](NodeId id) {
        return std::any_of(now.begin(), now.end(), [id](const CollisionObject3D* b) { return b->id() == id; });
    };
    auto was_inside = [&](NodeId id) { return std::find(overlapping_.begin(), overlapping_.end(), id) != overlapping_.end(); };
    // With equal sizes, one membership pass is enough: nobody can have left unless somebody new
    // came.
    const bool changed = now.size() != overlapping_.size() ||
                         !std::all_of(now.begin(), now.end(), [&](const CollisionObject3D* b) { return was_inside(b->id()); });
    if (!changed) return;

    // With A, B, C stored and C, D, A in `now`, B has left and D has entered; the list becomes A,
    // C, D, and B's exit is emitted before D's entry.
    std::vector<NodeId> left, entered;
    for (NodeId id : overlapping_)
        if (!inside_now(id)) left.push_back(id);
    for (const CollisionObject3D* b : now)
        if (!was_inside(b->id())) entered.push_back(b->id());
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
    // Erased before the signal, so the next update does not report the same exit again.
    overlapping_.erase(it);
    body_exited.emit(body);
}

void Area3D::_world_changed() {
    if (!in_world() && !world_) clear_overlaps();
}

void Area3D::clear_overlaps() {
    std::vector<NodeId> left;
    // Swapping into a local empties the member first and keeps the loop valid if a handler changes
    // the list or frees the area.
    left.swap(overlapping_);
    NodeRef<Area3D> self(this);
    for (NodeId id : left) {
        if (auto* b = dynamic_cast<CollisionObject3D*>(node_from_id(id))) body_exited.emit(b);
        if (!self.get()) return;
    }
}

}  // namespace eng
