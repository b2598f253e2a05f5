/*
 * Starts a coroutine on the body that waits two physics frames, then probes with a capsule at the
 * body's position, on level rings around it and above it, and moves the body to the first free
 * probe. The search itself keeps no state and moves nothing, so it also works without the task.
 */
#include "game/base/spawn_clearance.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/task.h"

namespace game::spawn_clearance {

namespace {

constexpr float TWO_PI = 6.28318530717958647692f;

eng::Task clear_after_two_steps(eng::NodeRef<eng::CharacterBody3D> ref) {
    co_await eng::physics_frames(2);
    // The body can be freed during the wait, so the reference is resolved only now.
    eng::CharacterBody3D* body = ref.get();
    if (!body || !body->is_inside_tree()) co_return;
    eng::PhysicsWorld* space = eng::PhysicsWorld::of(body);
    if (!space) co_return;

    glm::vec3 base = body->global_position();
    std::optional<glm::vec3> spot = find_clear_position(*space, base, body);
    if (!spot) {
        eng::log::warning(eng::format("ensure_clear_position: 落点周围 3.5m 内无空位，保持原坐标 %s",
                                      eng::format("(%.2f, %.2f, %.2f)", base.x, base.y, base.z)));
        co_return;
    }
    // A free base comes back unchanged, so exact comparison holds and an unobstructed body keeps
    // its velocity.
    if (*spot == base) co_return;
    body->set_global_position(*spot);
    body->velocity = glm::vec3(0.0f);
}

}  // namespace

bool _spawn_pos_blocked(const eng::PhysicsWorld& space, const glm::vec3& point, const eng::CollisionObject3D* self) {
    // The lift keeps a level floor at the point's own height from counting as an obstacle.
    eng::ShapeQuery q{eng::Shape::capsule(CLEAR_CAPSULE_RADIUS, CLEAR_CAPSULE_HEIGHT),
                      eng::Transform3D(point + glm::vec3(0.0f, CLEAR_CAPSULE_LIFT, 0.0f))};
    if (self) q.filter.exclude.push_back(self);
    // One hit already settles the answer.
    q.max_results = 1;
    return !space.intersect_shape(q).empty();
}

std::optional<glm::vec3> find_clear_position(const eng::PhysicsWorld& space, const glm::vec3& base,
                                             const eng::CollisionObject3D* self) {
    if (!_spawn_pos_blocked(space, base, self)) return base;
    for (int ring = 1; ring <= CLEAR_RINGS; ++ring) {
        float r = CLEAR_RING_STEP * float(ring);
        for (int i = 0; i < CLEAR_RING_POINTS; ++i) {
            float a = TWO_PI * float(i) / float(CLEAR_RING_POINTS);
            // The height stays that of base. Ring 2 with i = 4 gives r = 1.4 and a = π/2, so p
            // lies 1.4 along +z.
            glm::vec3 p = base + glm::vec3(r * std::cos(a), 0.0f, r * std::sin(a));
            if (!_spawn_pos_blocked(space, p, self)) return p;
        }
    }
    for (int k = 1; k <= CLEAR_UP_STEPS; ++k) {
        glm::vec3 p = base + glm::vec3(0.0f, CLEAR_UP_STEP * float(k), 0.0f);
        if (!_spawn_pos_blocked(space, p, self)) return p;
    }
    return std::nullopt;
}

void ensure_clear_position(eng::CharacterBody3D* body) {
    if (!body || !body->is_inside_tree()) return;
    body->start(clear_after_two_steps(eng::NodeRef<eng::CharacterBody3D>(body)));
}

}  // namespace game::spawn_clearance
