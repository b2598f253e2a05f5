/*
 * Finds a resting point on static ground near a wanted position, clear of static bodies and of
 * marked avoid zones. resolve tries the spot straight below first, then rings of growing radius,
 * and passes every candidate through the same ground, clearance and zone checks.
 */
#include "game/base/drop_placement.h"

#include <cmath>
#include <limits>

#include "engine/core/random.h"
#include "engine/physics/collision_object_3d.h"

namespace game::drop_placement {

namespace {

constexpr float NO_GROUND = -std::numeric_limits<float>::infinity();
constexpr float TWO_PI = 6.28318530717958647692f;
constexpr float RING_TWIST = 0.7f;  // each ring turns a further 0.7 rad per metre, so rings stagger

// ref_y is where the ground search starts, base_y the height the result is compared with; out is
// written only on success.
bool usable(const eng::PhysicsWorld& space, float x, float z, float ref_y, float base_y, glm::vec3* out) {
    float gy = _ground_y(space, x, z, ref_y);
    if (gy == NO_GROUND || std::abs(gy - base_y) > MAX_DROP) return false;
    *out = {x, gy, z};
    return true;
}

}  // namespace

eng::PhysicsWorld* _space_of(const eng::Node* node) { return eng::PhysicsWorld::of(node); }

float _ground_y(const eng::PhysicsWorld& space, float x, float z, float ref_y) {
    float from = ref_y + GROUND_LIFT;
    const float bottom = ref_y - PROBE_DOWN;
    // Each pass restarts 1 cm under the non-static body it hit, so stacked bodies are passed one
    // by one until static ground or the bottom is reached.
    while (from > bottom) {
        auto hit = space.cast_ray({{x, from, z}, {x, bottom, z}});
        if (!hit) return NO_GROUND;
        if (hit->collider->is_static_body()) return hit->point.y;
        // A character or a pickup: look again from just below it.
        from = hit->point.y - 0.01f;
    }
    return NO_GROUND;
}

bool _is_free(const eng::PhysicsWorld& space, const glm::vec3& p) {
    // The box's underside sits CLEAR_LIFT above the point, so the flat ground it rests on is not
    // taken for an obstacle.
    eng::ShapeQuery q{eng::Shape::box({CLEAR_R * 2.0f, CLEAR_H, CLEAR_R * 2.0f}),
                      eng::Transform3D(glm::vec3(p.x, p.y + CLEAR_LIFT + CLEAR_H * 0.5f, p.z))};
    q.max_results = CLEAR_MAX_RESULTS;
    for (eng::CollisionObject3D* o : space.intersect_shape(q))
        if (o->is_static_body()) return false;
    return true;
}

bool _in_avoid_zone(const eng::Node* node, const glm::vec3& p) {
    if (!node || !node->is_inside_tree()) return false;
    for (eng::Node* member : node->tree()->get_nodes_in_group(AVOID_GROUP)) {
        auto* marker = dynamic_cast<eng::Node3D*>(member);
        if (!marker || !marker->has_meta(AVOID_HALF_META)) continue;
        eng::Var half = marker->get_meta(AVOID_HALF_META);
        if (!half.is_array() || half.as_array().size() < 2) continue;
        float hx = float(half.as_array()[0].as_real());
        float hz = float(half.as_array()[1].as_real());
        glm::vec3 c = marker->global_position();
        // Zones are aligned to the world axes and ignore height and the marker's rotation: a half
        // width of 2 at x = 10 covers 8 to 12, edges included.
        if (std::abs(p.x - c.x) <= hx && std::abs(p.z - c.z) <= hz) return true;
    }
    return false;
}

glm::vec3 resolve(const eng::Node* node, const glm::vec3& want) {
    eng::PhysicsWorld* space = _space_of(node);
    if (!space) return want;

    float base_y = _ground_y(*space, want.x, want.z, want.y);
    // Without ground the wanted height stands in, which keeps the later height comparison finite.
    if (base_y == NO_GROUND) base_y = want.y;

    glm::vec3 home(want.x, base_y, want.z);
    if (_is_free(*space, home) && !_in_avoid_zone(node, home)) return home;

    // A random start angle varies which direction is tried first, so repeated calls for one
    // blocked point can give different results.
    float phase = float(eng::random::randf()) * TWO_PI;
    // The small tolerance keeps the outermost ring when repeated float additions land just above
    // MAX_R.
    for (float r = RING_STEP; r <= MAX_R + 0.001f; r += RING_STEP) {
        for (int k = 0; k < RING_DIRS; ++k) {
            float angle = phase + TWO_PI * float(k) / float(RING_DIRS) + RING_TWIST * r;
            glm::vec3 candidate;
            // The candidate's ground is searched from the wanted height, not the home ground.
            if (!usable(*space, want.x + std::cos(angle) * r, want.z + std::sin(angle) * r, want.y, base_y, &candidate))
                continue;
            if (_is_free(*space, candidate) && !_in_avoid_zone(node, candidate)) return candidate;
        }
    }
    // With no candidate left the home point is returned even though it failed a check, so callers
    // must not assume it is free.
    return home;
}

}  // namespace game::drop_placement
