#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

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

// ---- rays ----
// Rays are worked out exactly against the four shape kinds, with Bullet's broadphase only
// choosing the candidates. Bullet's own ray test against convex shapes is approximate, and
// its error grows with the shape (a ray onto a 1 km ground box lands up to 0.17 m off the
// top; its GJK variant misses such a box altogether far from its centre), while walking
// bodies read floor heights to the centimetre.

struct Interval {
    double enter = -std::numeric_limits<double>::infinity();
    double exit = std::numeric_limits<double>::infinity();
    glm::dvec3 normal{0.0};  ///< outward normal of the surface crossed at `enter`
};

// Narrows `in` to where o + t·d lies within |axis component| <= half; false when empty.
bool clip_slab(Interval& in, double o, double d, double half, const glm::dvec3& axis) {
    if (std::abs(d) < 1e-300) return std::abs(o) <= half;
    double t0 = (-half - o) / d, t1 = (half - o) / d;
    glm::dvec3 n = -axis;  // entering through the low face
    if (t0 > t1) {
        std::swap(t0, t1);
        n = axis;
    }
    if (t0 > in.enter) {
        in.enter = t0;
        in.normal = n;
    }
    in.exit = std::min(in.exit, t1);
    return in.enter <= in.exit;
}

// Narrows `in` to where o + t·d lies within `r` of the y axis (an endless upright cylinder).
bool clip_round(Interval& in, const glm::dvec3& o, const glm::dvec3& d, double r) {
    double a = d.x * d.x + d.z * d.z;
    double c = o.x * o.x + o.z * o.z - r * r;
    if (a < 1e-300) return c <= 0.0;
    double b = o.x * d.x + o.z * d.z;
    double disc = b * b - a * c;
    if (disc < 0.0) return false;
    double root = std::sqrt(disc);
    double t0 = (-b - root) / a, t1 = (-b + root) / a;
    if (t0 > in.enter) {
        in.enter = t0;
        glm::dvec3 p = o + d * t0;
        in.normal = glm::dvec3(p.x, 0.0, p.z) / r;
    }
    in.exit = std::min(in.exit, t1);
    return in.enter <= in.exit;
}

// Where o + t·d passes through a sphere of radius r around c.
bool ball(Interval& in, const glm::dvec3& o, const glm::dvec3& d, const glm::dvec3& c, double r) {
    glm::dvec3 m = o - c;
    double a = glm::dot(d, d), b = glm::dot(m, d), cc = glm::dot(m, m) - r * r;
    double disc = b * b - a * cc;
    if (a < 1e-300 || disc < 0.0) return false;
    double root = std::sqrt(disc);
    in.enter = (-b - root) / a;
    in.exit = (-b + root) / a;
    in.normal = (m + d * in.enter) / r;
    return true;
}

// Where the segment o + t·d (t in 0..1, shape space) enters the shape from outside. A start
// within `tol` (in t) of the surface counts as on it: a ray cast down from exactly a floor's
// top finds that floor, and one cast away from it does not.
std::optional<std::pair<double, glm::dvec3>> ray_enter(const Shape& s, const glm::dvec3& o, const glm::dvec3& d,
                                                       double tol) {
    auto starts_inside = [&](const Interval& in) { return in.enter < -tol && in.exit > tol; };
    auto accept = [&](const Interval& in) -> std::optional<std::pair<double, glm::dvec3>> {
        // A start inside is no hit: the ray looks through what it starts in.
        if (in.enter > in.exit || in.enter > 1.0 || in.enter < -tol || in.exit <= tol) return std::nullopt;
        return std::make_pair(std::max(0.0, in.enter), in.normal);
    };
    switch (s.type) {
    case ShapeType::Box: {
        Interval in;
        glm::dvec3 h = glm::dvec3(s.size) * 0.5;
        if (!clip_slab(in, o.x, d.x, h.x, {1, 0, 0}) || !clip_slab(in, o.y, d.y, h.y, {0, 1, 0}) ||
            !clip_slab(in, o.z, d.z, h.z, {0, 0, 1}))
            return std::nullopt;
        return accept(in);
    }
    case ShapeType::Cylinder: {
        Interval in;
        if (!clip_slab(in, o.y, d.y, s.height * 0.5, {0, 1, 0}) || !clip_round(in, o, d, s.radius)) return std::nullopt;
        return accept(in);
    }
    case ShapeType::Sphere: {
        Interval in;
        if (!ball(in, o, d, glm::dvec3(0.0), s.radius)) return std::nullopt;
        return accept(in);
    }
    case ShapeType::Capsule: {
        // The union of its round middle and its two end balls: the first entry into a part is
        // the capsule's, unless the ray starts inside one of them.
        double core = std::max(0.0, s.height * 0.5 - double(s.radius));
        Interval parts[3];
        bool crossed[3] = {clip_slab(parts[0], o.y, d.y, core, {0, 1, 0}) && clip_round(parts[0], o, d, s.radius),
                           ball(parts[1], o, d, {0.0, core, 0.0}, s.radius),
                           ball(parts[2], o, d, {0.0, -core, 0.0}, s.radius)};
        std::optional<std::pair<double, glm::dvec3>> best;
        for (int i = 0; i < 3; ++i) {
            if (!crossed[i]) continue;
            if (starts_inside(parts[i])) return std::nullopt;
            auto hit = accept(parts[i]);
            if (hit && (!best || hit->first < best->first)) best = hit;
        }
        return best;
    }
    }
    return std::nullopt;
}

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

/// Lends a kept list's storage to a callback's own list for one query; the list goes back
/// empty when the query ends.
template <class T>
class Borrowed {
public:
    Borrowed(std::vector<T>& user, ScratchLists<T>& lists) : user_(user), kept_(lists.lease()) { user_.swap(*kept_); }
    ~Borrowed() {
        user_.clear();
        user_.swap(*kept_);
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

private:
    std::vector<T>& user_;
    typename ScratchLists<T>::Lease kept_;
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
        // An area's exit handler may add or remove areas: the walk goes over a borrowed copy.
        auto areas = in_->area_lists.lease();
        areas->assign(in_->areas.begin(), in_->areas.end());
        for (NodeId id : *areas)
            if (auto* a = dynamic_cast<Area3D*>(node_from_id(id))) a->_forget_body(o);
    }
}

std::optional<RayHit> PhysicsWorld::cast_ray(const RayQuery& q) const {
    auto finite_point = [](const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    const bool finite = finite_point(q.from) && finite_point(q.to);
    if (!finite || glm::length(q.to - q.from) < 1e-6f) return std::nullopt;
    AabbCollector cb;
    const Borrowed<CollisionObject3D*> storage(cb.found, in_->found_lists);
    const glm::vec3 pad(1e-4f);
    in_->broadphase.aabbTest(to_bt(glm::min(q.from, q.to) - pad), to_bt(glm::max(q.from, q.to) + pad), cb);
    sort_by_join(cb.found);  // equal distances go to the collider that joined first

    const glm::dvec3 from(q.from), to(q.to);
    std::optional<RayHit> best;
    double best_t = 2.0;
    for (CollisionObject3D* o : cb.found) {
        if (!filter_passes(q.filter, o)) continue;
        const Transform3D placement = o->_world_placement();
        for (const auto& s : o->shape_instances()) {
            const Transform3D t = placement * s.local;  // orthonormal: its inverse is its transpose
            const glm::dmat3 inv = glm::transpose(glm::dmat3(t.basis));
            const glm::dvec3 lo = inv * (from - glm::dvec3(t.origin));
            const glm::dvec3 ld = inv * (to - from);
            auto hit = ray_enter(s.shape, lo, ld, double(OVERLAP_TOLERANCE) / glm::length(ld));
            if (!hit || hit->first >= best_t) continue;
            best_t = hit->first;
            RayHit h;
            h.collider = o;
            h.point = glm::vec3(from + (to - from) * best_t);
            h.normal = glm::vec3(glm::normalize(glm::dmat3(t.basis) * hit->second));
            h.distance = float(glm::length(to - from) * best_t);
            best = h;
        }
    }
    return best;
}

std::vector<CollisionObject3D*> PhysicsWorld::intersect_shape(const ShapeQuery& q) const {
    std::vector<CollisionObject3D*> out;
    intersect_shape(q, out);
    return out;
}

void PhysicsWorld::intersect_shape(const ShapeQuery& q, std::vector<CollisionObject3D*>& out) const {
    out.clear();
    if (q.max_results <= 0) return;
    Shape shape = q.shape.scaled(q.transform.scale());
    if (!shape.valid()) return;
    std::unique_ptr<btConvexShape> bt_shape = make_bt_shape(shape);
    btCollisionObject probe;
    probe.setCollisionShape(bt_shape.get());
    probe.setWorldTransform(to_bt(Transform3D(q.transform.orthonormal_basis(), q.transform.origin)));
    OverlapCallback cb(q.filter, &probe);
    cb.found.swap(out);  // the caller's room holds the results
    in_->world.contactTest(&probe, cb);
    sort_by_join(cb.found);
    if (int(cb.found.size()) > q.max_results) cb.found.resize(size_t(q.max_results));
    cb.found.swap(out);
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

    // The areas as they were when the step began: a handler may add or remove areas.
    auto areas = in_->area_lists.lease();
    areas->assign(in_->areas.begin(), in_->areas.end());
    for (NodeId id : *areas) {
        auto* area = dynamic_cast<Area3D*>(node_from_id(id));
        if (!area || area->world_ != this) continue;
        if (!area->is_monitoring() || !area->in_bullet_) {
            area->_update_overlaps({});
            continue;
        }
        QueryFilter& filter = in_->area_filter;
        filter.mask = area->collision_mask();
        filter.exclude.assign(1, area);
        filter.bodies = true;
        filter.areas = false;
        OverlapCallback cb(filter, area->_bt_object());
        const Borrowed<CollisionObject3D*> storage(cb.found, in_->found_lists);
        in_->world.contactTest(area->_bt_object(), cb);
        std::erase_if(cb.found, [&](CollisionObject3D* o) { return area->has_collision_exception_with(o); });
        sort_by_join(cb.found);
        area->_update_overlaps(cb.found);
    }
}

}  // namespace eng
