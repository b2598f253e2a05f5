#pragma once
// A trigger area: reports the bodies (walking or static) on its mask that enter and
// leave it, once each per physics step, and lists what overlaps it now.

#include <vector>

#include "engine/core/signal.h"
#include "engine/physics/collision_object_3d.h"

namespace eng {

class Area3D : public CollisionObject3D {
public:
    explicit Area3D(std::string name = "Area3D");
    ~Area3D() override;
    const char* kind() const override { return "Area3D"; }

    /// Off: no reports and an empty overlap list; switching off reports every overlapping body as leaving.
    bool is_monitoring() const { return monitoring_; }
    void set_monitoring(bool on);

    /// The bodies overlapping the area as of the last physics step, in the order they entered.
    std::vector<CollisionObject3D*> get_overlapping_bodies() const;
    bool has_overlapping_bodies() const { return !overlapping_.empty(); }
    bool overlaps_body(const CollisionObject3D* body) const;

    /// A body started overlapping the area (reported in the physics step after it happened).
    Signal<CollisionObject3D*> body_entered;
    /// A body stopped overlapping, left the world, or the area stopped monitoring.
    Signal<CollisionObject3D*> body_exited;

    // ---- for the world ----
    /// Replaces the overlap set with `now` (in the world's order) and reports the changes.
    void _update_overlaps(const std::vector<CollisionObject3D*>& now);
    /// A body left the world: reported at once if it overlapped.
    void _forget_body(CollisionObject3D* body);

protected:
    void _world_changed() override;

private:
    void clear_overlaps();
    bool monitoring_ = true;
    std::vector<NodeId> overlapping_;
};

}  // namespace eng
