#include "engine/physics/character_body_3d.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/collision_shape_3d.h"

namespace eng {

namespace {

// What a walking body meets: bodies only (areas never block), on its mask, no exceptions.
bool blocks(const CharacterBody3D& self, const btBroadphaseProxy* proxy) {
    CollisionObject3D* o = owner_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return o && !o->is_area() && self.collides_with(*o);
}

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const CharacterBody3D& self;
    btVector3 motion;
    const btCollisionObject* hit = nullptr;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};

    SweepCallback(const CharacterBody3D& s, const btVector3& m) : self(s), motion(m) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return blocks(self, proxy); }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
        btVector3 n = normal_in_world ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Touching something the move leads away from (or along) is no hit: the body may leave it.
        if (n.dot(motion) >= 0) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit = r.m_hitCollisionObject;
        normal = n;
        point = r.m_hitPointLocal;
        return m_closestHitFraction;
    }
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    const CharacterBody3D& self;
    const btCollisionObject* probe;
    const btCollisionObject* other = nullptr;
    float depth = 0.0f;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};

    PenetrationCallback(const CharacterBody3D& s, const btCollisionObject* p) : self(s), probe(p) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return blocks(self, proxy); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        float d = -cp.getDistance();
        if (d <= OVERLAP_TOLERANCE || d <= depth) return 0;
        bool self_is_a = a->getCollisionObject() == probe;
        depth = d;
        // Bullet's normal points from B toward A; the push moves the body away from the other.
        normal = self_is_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        other = self_is_a ? b->getCollisionObject() : a->getCollisionObject();
        point = self_is_a ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        return 0;
    }
};

enum class ContactKind { Floor, FloorLike, Wall, Ceiling };

ContactKind classify(float floor_max_angle, const glm::vec3& n, const CollisionObject3D* collider) {
    float cos_max = std::cos(floor_max_angle + 0.01f);
    // Only the static world is floor; standing on a walking body is not.
    if (n.y >= cos_max) return collider && collider->is_static_body() ? ContactKind::Floor : ContactKind::FloorLike;
    if (-n.y >= cos_max) return ContactKind::Ceiling;
    return ContactKind::Wall;
}

}  // namespace

CharacterBody3D::CharacterBody3D(std::string name) : CollisionObject3D(BodyKind::Character, std::move(name)) {}

void CharacterBody3D::set_capsule(float radius, float height, const glm::vec3& centre_offset) {
    CollisionShape3D* shape = find_child_of<CollisionShape3D>(false);
    if (!shape) shape = make_child<CollisionShape3D>("CollisionShape3D");
    shape->set_shape(Shape::capsule(radius, height));
    shape->set_position(centre_offset);
}

float CharacterBody3D::capsule_radius() const {
    CollisionShape3D* shape = find_child_of<CollisionShape3D>(false);
    return shape && shape->shape().type == ShapeType::Capsule ? shape->shape().radius : 0.0f;
}

float CharacterBody3D::capsule_height() const {
    CollisionShape3D* shape = find_child_of<CollisionShape3D>(false);
    return shape && shape->shape().type == ShapeType::Capsule ? shape->shape().height : 0.0f;
}

bool CharacterBody3D::move_and_slide() {
    const float delta = float(SceneTree::PHYSICS_DELTA);
    if (gravity > 0.0f && !on_floor_) velocity.y -= gravity * delta;

    on_floor_ = on_wall_ = on_ceiling_ = false;
    floor_normal_ = wall_normal_ = glm::vec3(0.0f);
    collisions_.clear();
    // At most four push-outs and one contact a slide: sized once, not grown on a busy step.
    const size_t most_contacts = 4 + size_t(std::max(max_slides, 0));
    if (collisions_.capacity() < most_contacts) collisions_.reserve(most_contacts);

    const Transform3D start = _world_placement();
    glm::vec3 pos = start.origin;
    glm::vec3 motion = velocity * delta;
    btConvexShape* convex = _bt_convex(0);
    if (!world_ || !in_world() || !convex) {
        set_global_position(pos + motion);
        real_velocity_ = velocity;
        return false;
    }
    btCollisionWorld& bw = world_->internals().world;
    const Transform3D shape_local = shape_instances().front().local;
    auto shape_at = [&](const glm::vec3& p) { return to_bt(Transform3D(start.basis, p) * shape_local); };

    auto record = [&](const btCollisionObject* other, const btVector3& point, const glm::vec3& n) {
        CollisionObject3D* collider = owner_of(other);
        ContactKind kind = classify(floor_max_angle, n, collider);
        switch (kind) {
        case ContactKind::Floor:
            on_floor_ = true;
            floor_normal_ = n;
            break;
        case ContactKind::Wall:
            on_wall_ = true;
            wall_normal_ = n;
            break;
        case ContactKind::Ceiling: on_ceiling_ = true; break;
        case ContactKind::FloorLike: break;
        }
        collisions_.push_back({NodeRef<CollisionObject3D>(collider), collider ? collider->id() : 0, to_glm(point), n});
        return kind;
    };

    // Out of whatever the body was placed in or pushed into, deepest overlap first.
    btCollisionObject probe;
    probe.setCollisionShape(convex);
    for (int i = 0; i < 4; ++i) {
        probe.setWorldTransform(shape_at(pos));
        PenetrationCallback cb(*this, &probe);
        bw.contactTest(&probe, cb);
        if (!cb.other) break;
        glm::vec3 n = glm::normalize(to_glm(cb.normal));
        pos += n * (cb.depth + safe_margin);
        record(cb.other, cb.point, n);
    }

    const glm::vec3 wanted = motion;
    for (int i = 0; i < max_slides && glm::length(motion) > 1e-6f; ++i) {
        SweepCallback cb(*this, to_bt(motion));
        bw.convexSweepTest(convex, shape_at(pos), shape_at(pos + motion), cb, 0.0f);
        if (!cb.hit) {
            pos += motion;
            break;
        }
        float f = float(cb.m_closestHitFraction);
        glm::vec3 n = glm::normalize(to_glm(cb.normal));
        // Stop short by the safe margin measured along the normal, so the gap never shrinks
        // below it (and the body never creeps away from what it leans on).
        float length = glm::length(motion);
        float approach = -glm::dot(motion / length, n);
        float advance = std::max(0.0f, f * length - safe_margin / std::max(approach, 0.05f));
        pos += motion * (advance / length);
        ContactKind kind = record(cb.hit, cb.point, n);
        f = advance / length;

        glm::vec3 rest = motion * (1.0f - f);
        if (kind == ContactKind::Floor || kind == ContactKind::FloorLike) {
            // Follow the floor at the same horizontal speed: ramps neither slow the walk
            // nor let a pull toward the floor slide the body down them.
            glm::vec3 h(rest.x, 0.0f, rest.z);
            h.y = -(n.x * h.x + n.z * h.z) / n.y;
            motion = h;
        } else {
            motion = rest - n * glm::dot(rest, n);
            if (kind == ContactKind::Wall && velocity.y <= 0.0f && motion.y > 0.0f &&
                glm::length(glm::vec2(n.x, n.z)) > 1e-4f) {
                // Sliding along a wall or a too-steep slope must not climb it: slide level instead.
                glm::vec3 nh = glm::normalize(glm::vec3(n.x, 0.0f, n.z));
                motion = rest - nh * glm::dot(rest, nh);
                motion.y = std::min(motion.y, 0.0f);
            }
        }
        // A slide that turns back against the wanted move only jitters in corners.
        if (glm::dot(motion, wanted) <= 0.0f) break;
    }

    // Stay on the floor below when not rising (down ramps, over small dips).
    if (!on_floor_ && velocity.y <= 0.0f && floor_snap_length > 0.0f) {
        glm::vec3 down(0.0f, -floor_snap_length, 0.0f);
        SweepCallback cb(*this, to_bt(down));
        bw.convexSweepTest(convex, shape_at(pos), shape_at(pos + down), cb, 0.0f);
        if (cb.hit) {
            glm::vec3 n = glm::normalize(to_glm(cb.normal));
            if (classify(floor_max_angle, n, owner_of(cb.hit)) == ContactKind::Floor) {
                float drop = std::max(0.0f, float(cb.m_closestHitFraction) * floor_snap_length - safe_margin / std::max(n.y, 0.05f));
                pos.y -= drop;
                on_floor_ = true;
                floor_normal_ = n;
            }
        }
    }

    real_velocity_ = (pos - start.origin) / delta;
    set_global_position(pos);
    return !collisions_.empty();
}

}  // namespace eng
