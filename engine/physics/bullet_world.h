#pragma once
// Bullet's side of the collision world, shared by the world, the collision objects
// and the walking body's slide move. Only engine/physics includes this.

#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "engine/core/scratch_lists.h"
#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_world.h"

namespace eng {

/// Contacts shallower than this are touching, not overlapping.
constexpr float OVERLAP_TOLERANCE = 1e-4f;

/// Bullet's pools for contact manifolds and pair checks. Its default (4,096 of each, about
/// 4 MB a world) is sized for simulations that keep every touching pair alive; here each
/// query makes and frees its own few, and one past the pool comes from the heap, as
/// Bullet does by default, with the same results.
inline btDefaultCollisionConstructionInfo query_pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 128;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 128;
    return info;
}

struct PhysicsWorld::Internals {
    explicit Internals(SceneTree& t) : tree(t) {}

    SceneTree& tree;
    btDefaultCollisionConfiguration config{query_pool_sizes()};
    btCollisionDispatcher dispatcher{&config};
    // Nothing here simulates, so the broadphase needs no pair bookkeeping.
    btNullPairCache pair_cache;
    btDbvtBroadphase broadphase{&pair_cache};
    btCollisionWorld world{&dispatcher, &broadphase, &config};

    std::vector<CollisionObject3D*> objects;  ///< in join order
    std::vector<NodeId> areas;                ///< in join order
    uint64_t next_join = 1;

    // Lists the queries and the step borrow, kept so a frame allocates nothing.
    ScratchLists<CollisionObject3D*> found_lists;
    ScratchLists<NodeId> area_lists;
    QueryFilter area_filter;  ///< the step's filter, refilled for each area
};

inline btVector3 to_bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
/// An orthonormal placement as Bullet's transform.
btTransform to_bt(const Transform3D& t);
Transform3D to_transform(const btTransform& t);

/// The collision object node behind a Bullet object (null for a query's own object).
inline CollisionObject3D* owner_of(const btCollisionObject* o) {
    return o ? static_cast<CollisionObject3D*>(o->getUserPointer()) : nullptr;
}

/// Bullet's shape for one of ours, at its size.
std::unique_ptr<btConvexShape> make_bt_shape(const Shape& shape);

/// Whether a query with this filter may report `object`.
bool filter_passes(const QueryFilter& filter, const CollisionObject3D* object);

}  // namespace eng
