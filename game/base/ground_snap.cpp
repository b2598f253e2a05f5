/*
 * Keeps a walking body on static floors and lifts it over low steps, using downward rays from one
 * shared probe. Before the slide move, apply turns the gap below the feet into a downward speed.
 * After it, step_up judges from the wall contact and real velocity the move left whether the body
 * was blocked, then passes the floor height to _try_lift, which sets the position directly.
 */
#include "game/base/ground_snap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game::ground_snap {

namespace {

// No finite height equals this, so callers can test for it with ==.
constexpr float NO_FLOOR = -std::numeric_limits<float>::infinity();
constexpr float MIN_STEP = 0.01f;         // a rise this small is the floor itself, not a step
constexpr float MIN_STEP_NORMAL_Y = 0.7f;  // step tops steeper than about 45.6 degrees are not climbed
constexpr float NUDGE_MATCH = 0.005f;
// Heights come from single-precision geometry: a rise built as exactly 0.2 may measure 0.2000001.
constexpr float STEP_TOLERANCE = 1e-4f;

bool is_static(const eng::CollisionObject3D* c) { return c && c->is_static_body(); }

}  // namespace

FloorHit _probe_floor(const eng::Node3D& body, const glm::vec3& xz, uint32_t mask) {
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(&body);
    if (!world) return std::nullopt;
    float y = body.global_position().y;
    // Every walker probes several times a step: the query (and its exclude list's room) is kept.
    static thread_local eng::RayQuery q;
    q.from = {xz.x, y + GROUND_PROBE_UP, xz.z};
    q.to = {xz.x, y - GROUND_PROBE_DOWN, xz.z};
    q.filter.mask = mask;
    // The query outlives the call: without this the bodies of earlier callers would stay excluded.
    q.filter.exclude.clear();
    if (auto* self = dynamic_cast<const eng::CollisionObject3D*>(&body)) q.filter.exclude.push_back(self);
    return world->cast_ray(q);
}

float ground_y(const eng::Node3D& body) {
    FloorHit hit = _probe_floor(body, body.global_position());
    if (!hit || !is_static(hit->collider)) return NO_FLOOR;
    return hit->point.y;
}

void apply(eng::CharacterBody3D& body, double delta) {
    if (body.is_on_floor()) {
        body.velocity.y = 0.0f;
        return;
    }
    float gy = ground_y(body);
    if (gy == NO_FLOOR) {
        body.velocity.y = 0.0f;
        return;
    }
    float gap = body.global_position().y - gy;
    if (gap > SUPPORT_GAP) {
        // At a delta of 1/60, a gap of 0.05 gives 3 m/s and closes in one step; a gap of 0.5 would
        // need 30 and is held to 8. The lower bound on delta prevents a division by zero.
        body.velocity.y = -std::min(FALL_SPEED, gap / float(std::max(delta, 0.0001)));
    } else {
        body.velocity.y = 0.0f;
    }
}

void step_up(eng::CharacterBody3D& body, const glm::vec3& move_dir) {
    glm::vec3 dir = move_dir;
    if (dir == glm::vec3(0.0f)) dir = glm::vec3(body.velocity.x, 0.0f, body.velocity.z);

    float wanted = glm::length(glm::vec2(dir.x, dir.z));
    if (wanted < 0.05f) return;

    float achieved = glm::length(glm::vec2(body.real_velocity().x, body.real_velocity().z));
    // Wanting 4 m/s and achieving 3.5 loses 0.5, more than the allowed 0.4, so it counts as
    // blocked. The move must therefore be given as a velocity, not a unit direction.
    bool blocked = body.is_on_wall() || wanted - achieved > 0.1f * wanted;
    if (!blocked) return;

    float gy0 = ground_y(body);
    if (gy0 == NO_FLOOR) gy0 = body.global_position().y;

    _try_lift(body, gy0, dir);
}

bool _try_lift(eng::CharacterBody3D& body, float gy0, const glm::vec3& move_dir) {
    if (glm::dot(move_dir, move_dir) < 0.0001f) return false;

    glm::vec3 dir = glm::normalize(move_dir);
    glm::vec3 hdir(dir.x, 0.0f, dir.z);
    glm::vec3 base = body.global_position();
    base.y = 0.0f;

    // Into the obstacle: against the first contact that faced the move, else along the move.
    glm::vec3 into = hdir;
    for (const eng::SlideCollision& c : body.slide_collisions()) {
        glm::vec3 nh(c.normal.x, 0.0f, c.normal.z);
        // The second test skips nearly vertical normals, such as a floor's, whose horizontal part
        // is too short to give a direction.
        if (glm::dot(c.normal, dir) < -0.2f && glm::dot(nh, nh) > 0.01f) {
            into = -glm::normalize(nh);
            break;
        }
    }

    const glm::vec3 probes[] = {
        base + into * (STEP_RADIUS + 0.25f),
        base + hdir * (STEP_RADIUS + 0.15f),
        base + hdir * (STEP_RADIUS + 0.55f),
    };
    const eng::CollisionObject3D* step_body = nullptr;
    float gy1 = 0.0f;
    for (const glm::vec3& p : probes) {
        FloorHit hit = _probe_floor(body, p, STEP_MASK);
        if (!hit || !is_static(hit->collider) || hit->normal.y < MIN_STEP_NORMAL_Y) continue;
        float step = hit->point.y - gy0;
        if (step > MIN_STEP + STEP_TOLERANCE && step <= STEP_HEIGHT + STEP_TOLERANCE) {
            step_body = hit->collider;
            gy1 = hit->point.y;
            break;
        }
    }
    if (!step_body) return false;

    glm::vec3 pos = body.global_position();
    // Adding the rise keeps the body's clearance: feet at 0.02 over a floor at 0 end at 0.22 on a
    // 0.2 step.
    pos.y += gy1 - gy0;
    body.set_global_position(pos);

    // Onto the step: the nearest point along `into` whose floor is that same step top.
    for (int i = 0; i < 9; ++i) {
        float d = 0.10f + 0.05f * float(i);
        // Tries 0.10 to 0.50 ahead of the old position; if no point matches, the body stays lifted
        // where it was.
        FloorHit hit = _probe_floor(body, base + into * d, STEP_MASK);
        if (!hit || hit->collider != step_body || hit->normal.y < MIN_STEP_NORMAL_Y) continue;
        if (std::abs(hit->point.y - gy1) > NUDGE_MATCH) continue;
        body.set_global_position({hit->point.x, pos.y, hit->point.z});
        break;
    }
    return true;
}

}  // namespace game::ground_snap
