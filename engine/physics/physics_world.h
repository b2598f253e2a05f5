#pragma once
// The tree's collision world on Bullet: every static body, walking body and trigger
// area of the tree, the queries the game asks of them, and the areas' enter/exit
// reports once per physics step.

#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene_tree.h"
#include "engine/physics/layers.h"
#include "engine/physics/shape.h"
#include "engine/scene/transform3d.h"

namespace eng {

class CollisionObject3D;
class Area3D;

/// What a query may report: bodies (static and walking), trigger areas, or both.
struct QueryFilter {
    uint32_t mask = ALL_LAYERS;  ///< a collider counts when its layer shares a bit with this
    std::vector<const CollisionObject3D*> exclude;
    bool bodies = true;
    bool areas = false;
};

struct RayQuery {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    QueryFilter filter;
};

/// The first collider on a ray, worked out exactly. A ray that starts inside a shape does
/// not hit that shape; one that starts on its surface and runs into it does.
struct RayHit {
    CollisionObject3D* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;  ///< from the ray's start to the point
};

struct ShapeQuery {
    Shape shape;
    Transform3D transform;  ///< the shape's centre and orientation (its scale stretches the shape)
    QueryFilter filter;
    int max_results = 32;
};

struct PointQuery {
    glm::vec3 point{0.0f};
    uint32_t mask = ALL_LAYERS;
    std::vector<const CollisionObject3D*> exclude;
    bool bodies = false;
    bool areas = true;
    int max_results = 32;
};

class PhysicsWorld : public TreeService {
public:
    explicit PhysicsWorld(SceneTree& tree);
    ~PhysicsWorld() override;

    /// The world of the node's tree, or null for a missing node or one outside a tree.
    static PhysicsWorld* of(const Node* node);

    /// The nearest collider along the segment, if any.
    std::optional<RayHit> cast_ray(const RayQuery& query) const;
    /// Colliders overlapping the shape: each once, in the order they joined the world, at most `max_results`.
    std::vector<CollisionObject3D*> intersect_shape(const ShapeQuery& query) const;
    /// The same written into `out` (its contents replaced, its room reused).
    void intersect_shape(const ShapeQuery& query, std::vector<CollisionObject3D*>& out) const;
    /// Colliders whose shapes hold the point (areas only by default), in the order they joined the world.
    std::vector<CollisionObject3D*> intersect_point(const PointQuery& query) const;

    /// Updates the trigger areas' overlaps and reports who entered and left.
    void physics_step(double delta) override;
    /// Before every other service, so what they read this step is settled.
    int priority() const override { return -100; }

    int object_count() const;

    // ---- for the collision objects ----
    struct Internals;
    Internals& internals() const { return *in_; }
    void _add(CollisionObject3D* object);
    void _remove(CollisionObject3D* object);

private:
    std::unique_ptr<Internals> in_;
};

}  // namespace eng
