/*
 * Works out where the camera goes in three independent steps: turning an offset, moving the focus
 * towards its target, and pulling the camera in front of an obstacle. The last goes through a
 * replaceable ray function, which starts as the physics world's cast. The focus and offset
 * functions keep no state, so the caller must hold the focus and pass it back in for the next
 * step.
 */
#include "game/settings/camera_placement.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collision_object_3d.h"
#include "engine/physics/physics_world.h"

namespace game::settings {

namespace {

/// The physics world of the space's tree: one ray against the mask, bodies only.
std::optional<OcclusionHit> physics_ray(const eng::Node* space, const glm::vec3& from, const glm::vec3& to,
                                        const std::vector<const eng::Node*>& exclude, uint32_t mask) {
    eng::PhysicsWorld* world = eng::PhysicsWorld::of(space);
    if (!world) return std::nullopt;
    eng::RayQuery q;
    q.from = from;
    q.to = to;
    q.filter.mask = mask;
    // The camera casts every frame: the exclusion list's storage is kept.
    static std::vector<const eng::CollisionObject3D*> kept;
    q.filter.exclude.swap(kept);
    // Hands the list's storage back on each way out, including the return without a hit. Declared
    // after the query, it is destroyed first, so its reference is still valid then.
    struct GiveBack {
        std::vector<const eng::CollisionObject3D*>& used;
        ~GiveBack() {
            used.clear();
            used.swap(kept);
        }
    } give_back{q.filter.exclude};
    for (const eng::Node* n : exclude)
        if (auto* body = dynamic_cast<const eng::CollisionObject3D*>(n)) q.filter.exclude.push_back(body);
    std::optional<eng::RayHit> hit = world->cast_ray(q);
    if (!hit) return std::nullopt;
    OcclusionHit out;
    out.collider = eng::NodeRef<eng::Node>(hit->collider);
    out.point = hit->point;
    out.distance = hit->distance;
    return out;
}

RayCast g_ray_cast = physics_ray;

}  // namespace

void set_ray_cast(RayCast cast) { g_ray_cast = cast ? cast : physics_ray; }

glm::vec3 camera_offset_for(int mode, const glm::vec3& base_offset, double yaw, double pitch) {
    (void)mode;
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    glm::vec3 offset = glm::vec3(glm::rotate(glm::mat4(1.0f), float(yaw), up) * glm::vec4(base_offset, 0.0f));
    if (pitch != 0.0) {
        // This is the X axis turned by the same yaw: at 90 degrees it is (0, 0, -1). Pitching
        // about the unturned X axis would roll the view sideways at that yaw.
        glm::vec3 right(float(std::cos(yaw)), 0.0f, float(-std::sin(yaw)));
        offset = glm::vec3(glm::rotate(glm::mat4(1.0f), float(pitch), right) * glm::vec4(offset, 0.0f));
    }
    return offset;
}

glm::vec3 camera_focus_step(const glm::vec3& focus, const glm::vec3& target, double dead_zone, double vertical_dead_zone) {
    glm::vec3 d = target - focus;
    if (double(glm::dot(d, d)) > CAMERA_FOCUS_SNAP_DIST * CAMERA_FOCUS_SNAP_DIST) return target;
    // A dead zone below 0 (a bad scene setting) counts as none: taken as given it would divide by
    // the zero offset of a hero standing on the focus, and walk the focus away from a hero at rest.
    dead_zone = std::max(dead_zone, 0.0);
    vertical_dead_zone = std::max(vertical_dead_zone, 0.0);
    glm::vec3 out = focus;
    glm::vec2 flat(d.x, d.z);
    double len = glm::length(flat);
    if (len > dead_zone) {
        // Moves only by the part outside the dead zone, leaving the target on its edge: with flat
        // (3, 4), length 5 and a zone of 2, the step is (1.8, 2.4), 3 long. The zone is at least 0
        // here, so the length divided by is above 0.
        glm::vec2 step = flat / float(len) * float(len - dead_zone);
        out.x += step.x;
        out.z += step.y;
    }
    // Height follows the same rule on its own axis: 1.5 below with a zone of 0.5 lowers the focus
    // by 1.0.
    if (std::abs(d.y) > vertical_dead_zone) out.y += float((std::abs(d.y) - vertical_dead_zone) * (d.y > 0 ? 1 : -1));
    return out;
}

std::optional<OcclusionHit> camera_occlusion_hit(const eng::Node* space, const glm::vec3& eye, const glm::vec3& desired,
                                                 const std::vector<const eng::Node*>& exclude, uint32_t mask) {
    if (!space || !g_ray_cast) return std::nullopt;
    double full = glm::length(desired - eye);
    // Too short a line has no usable direction. A hit therefore implies a length of at least
    // 0.001, which the normalize in `resolve_camera_occlusion` relies on.
    if (full < 0.001) return std::nullopt;
    std::optional<OcclusionHit> hit = g_ray_cast(space, eye, desired, exclude, mask);
    if (!hit || hit->distance >= full) return std::nullopt;
    return hit;
}

glm::vec3 resolve_camera_occlusion(const eng::Node* space, const glm::vec3& eye, const glm::vec3& desired,
                                   const std::vector<const eng::Node*>& exclude, double margin, double least_distance,
                                   uint32_t mask) {
    std::optional<OcclusionHit> hit = camera_occlusion_hit(space, eye, desired, exclude, mask);
    if (!hit) return desired;
    glm::vec3 dir = glm::normalize(desired - eye);
    // With the default margin and least distance, a hit at 3.0 puts the camera at 2.6; a hit at
    // 0.6 would give 0.2, which is raised to 0.5.
    double d = std::max(hit->distance - margin, least_distance);
    return eye + dir * float(d);
}

}  // namespace game::settings
