#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/area_3d.h"
#include "engine/physics/bullet_world.h"

namespace eng {

btTransform to_bt(const Transform3D& t) {
    const glm::mat3& m = t.basis;
    btMatrix3x3 b(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
    return btTransform(b, to_bt(t.origin));
}

Transform3D to_transform(const btTransform& t) {
    const btMatrix3x3& b = t.getBasis();
    glm::mat3 m;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[c][r] = b[r][c];
    return {m, to_glm(t.getOrigin())};
}

std::unique_ptr<btConvexShape> make_bt_shape(const Shape& s) {
    // Bullet keeps a box's or cylinder's margin inside its extents; a thin margin keeps
    // their edges sharp, which step edges and wall corners need.
    constexpr float THIN_MARGIN = 0.01f;
    switch (s.type) {
    case ShapeType::Box: {
        auto box = std::make_unique<btBoxShape>(to_bt(s.size * 0.5f));
        box->setMargin(std::min(THIN_MARGIN, 0.25f * std::min({s.size.x, s.size.y, s.size.z})));
        return box;
    }
    case ShapeType::Cylinder: {
        auto cyl = std::make_unique<btCylinderShape>(btVector3(s.radius, s.height * 0.5f, s.radius));
        cyl->setMargin(std::min(THIN_MARGIN, 0.25f * std::min(s.radius, s.height)));
        return cyl;
    }
    case ShapeType::Sphere: return std::make_unique<btSphereShape>(s.radius);
    case ShapeType::Capsule:
        return std::make_unique<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2.0f * s.radius));
    }
    return nullptr;
}

bool filter_passes(const QueryFilter& f, const CollisionObject3D* o) {
    if (!o) return false;
    if (o->is_area() ? !f.areas : !f.bodies) return false;
    if ((o->collision_layer() & f.mask) == 0) return false;
    return std::find(f.exclude.begin(), f.exclude.end(), o) == f.exclude.end();
}

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    const QueryFilter& filter;
    const btCollisionObject* hit = nullptr;
    btVector3 normal{0, 0, 0};

    explicit RayCallback(const QueryFilter& f) : filter(f) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter_passes(filter, owner_of(static_cast<btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = r.m_collisionObject;
        normal = normal_in_world ? r.m_hitNormalLocal
                                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    const QueryFilter& filter;
    const btCollisionObject* self;
    std::vector<CollisionObject3D*> found;

    OverlapCallback(const QueryFilter& f, const btCollisionObject* s) : filter(f), self(s) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter_passes(filter, owner_of(static_cast<btCollisionObject*>(proxy->m_clientObject)));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (cp.getDistance() >= -OVERLAP_TOLERANCE) return 0;
        const btCollisionObject* other = a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
        CollisionObject3D* o = owner_of(other);
        if (o && std::find(found.begin(), found.end(), o) == found.end()) found.push_back(o);
        return 0;
    }
};

struct AabbCollector : btBroadphaseAabbCallback {
    std::vector<CollisionObject3D*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        if (auto* o = owner_of(static_cast<btCollisionObject*>(proxy->m_clientObject))) found.push_back(o);
        return true;
    }
};

void sort_by_join(std::vector<CollisionObject3D*>& v) {
    std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->_join_order() < b->_join_order(); });
}

}  // namespace

PhysicsWorld::PhysicsWorld(SceneTree& tree) : in_(std::make_unique<Internals>(tree)) {}

PhysicsWorld::~PhysicsWorld() {
    // Objects still registered (a tree torn down without exits) must not point here.
    for (CollisionObject3D* o : in_->objects) {
        if (o->in_bullet_) in_->world.removeCollisionObject(o->object_.get());
        o->in_bullet_ = false;
        o->world_ = nullptr;
    }
}

PhysicsWorld* PhysicsWorld::of(const Node* node) {
    if (!node || !node->is_inside_tree()) return nullptr;
    return &node->tree()->service<PhysicsWorld>();
}

int PhysicsWorld::object_count() const { return int(in_->objects.size()); }

void PhysicsWorld::_add(CollisionObject3D* o) {
    if (o->world_ == this) return;
    o->world_ = this;
    o->join_order_ = in_->next_join++;
    in_->objects.push_back(o);
    if (o->is_area()) in_->areas.push_back(o->id());
    o->rebuild_shapes();
    o->_world_changed();
}

void PhysicsWorld::_remove(CollisionObject3D* o) {
    if (o->world_ != this) return;
    if (o->in_bullet_) in_->world.removeCollisionObject(o->object_.get());
    o->in_bullet_ = false;
    std::erase(in_->objects, o);
    std::erase(in_->areas, o->id());
    o->world_ = nullptr;
    o->_world_changed();
    if (!o->is_area()) {
        for (NodeId id : std::vector<NodeId>(in_->areas))
            if (auto* a = dynamic_cast<Area3D*>(node_from_id(id))) a->_forget_body(o);
    }
}

std::optional<RayHit> PhysicsWorld::cast_ray(const RayQuery& q) const {
    if (glm::length(q.to - q.from) < 1e-6f) return std::nullopt;
    RayCallback cb(q.filter);
    btVector3 from = to_bt(q.from), to = to_bt(q.to);
    in_->world.rayTest(from, to, cb);
    if (!cb.hit) return std::nullopt;
    RayHit hit;
    hit.collider = owner_of(cb.hit);
    hit.point = q.from + (q.to - q.from) * float(cb.m_closestHitFraction);
    glm::vec3 n = to_glm(cb.normal);
    float len = glm::length(n);
    hit.normal = len > 1e-6f ? n / len : glm::vec3(0.0f);
    hit.distance = glm::length(hit.point - q.from);
    return hit;
}

std::vector<CollisionObject3D*> PhysicsWorld::intersect_shape(const ShapeQuery& q) const {
    if (q.max_results <= 0) return {};
    Shape shape = q.shape.scaled(q.transform.scale());
    if (!shape.valid()) return {};
    std::unique_ptr<btConvexShape> bt_shape = make_bt_shape(shape);
    btCollisionObject probe;
    probe.setCollisionShape(bt_shape.get());
    probe.setWorldTransform(to_bt(Transform3D(q.transform.orthonormal_basis(), q.transform.origin)));
    OverlapCallback cb(q.filter, &probe);
    in_->world.contactTest(&probe, cb);
    sort_by_join(cb.found);
    if (int(cb.found.size()) > q.max_results) cb.found.resize(size_t(q.max_results));
    return cb.found;
}

std::vector<CollisionObject3D*> PhysicsWorld::intersect_point(const PointQuery& q) const {
    if (q.max_results <= 0) return {};
    AabbCollector cb;
    btVector3 p = to_bt(q.point), eps(1e-4f, 1e-4f, 1e-4f);
    in_->broadphase.aabbTest(p - eps, p + eps, cb);
    QueryFilter filter{q.mask, q.exclude, q.bodies, q.areas};
    std::vector<CollisionObject3D*> out;
    for (CollisionObject3D* o : cb.found) {
        if (!filter_passes(filter, o) || std::find(out.begin(), out.end(), o) != out.end()) continue;
        Transform3D placement = o->_world_placement();
        for (const auto& s : o->shape_instances()) {
            if (s.shape.contains((placement * s.local).xform_inv(q.point))) {
                out.push_back(o);
                break;
            }
        }
    }
    sort_by_join(out);
    if (int(out.size()) > q.max_results) out.resize(size_t(q.max_results));
    return out;
}

void PhysicsWorld::physics_step(double) {
    // Lets the broadphase rebalance its trees; no pairs are kept.
    in_->broadphase.calculateOverlappingPairs(&in_->dispatcher);

    for (NodeId id : std::vector<NodeId>(in_->areas)) {
        auto* area = dynamic_cast<Area3D*>(node_from_id(id));
        if (!area || area->world_ != this) continue;
        if (!area->is_monitoring() || !area->in_bullet_) {
            area->_update_overlaps({});
            continue;
        }
        QueryFilter filter{area->collision_mask(), {area}, true, false};
        OverlapCallback cb(filter, area->_bt_object());
        in_->world.contactTest(area->_bt_object(), cb);
        std::erase_if(cb.found, [&](CollisionObject3D* o) { return area->has_collision_exception_with(o); });
        sort_by_join(cb.found);
        area->_update_overlaps(cb.found);
    }
}

}  // namespace eng
