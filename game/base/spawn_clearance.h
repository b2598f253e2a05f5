#pragma once
// Moving a freshly placed body out of overlapping geometry: the scene drivers call
// `ensure_clear_position` at the end of the frame in which they placed the body.

#include <optional>

#include <glm/glm.hpp>

#include "engine/physics/character_body_3d.h"
#include "engine/physics/physics_world.h"

namespace game::spawn_clearance {

constexpr float CLEAR_CAPSULE_RADIUS = 0.3f;
constexpr float CLEAR_CAPSULE_HEIGHT = 0.9f;  ///< total; the capsule spans 0.10 to 1.00 above the point
constexpr float CLEAR_CAPSULE_LIFT = 0.55f;   ///< its centre above the tested point
constexpr float CLEAR_RING_STEP = 0.7f;
constexpr int CLEAR_RINGS = 5;                ///< radii 0.7 to 3.5
constexpr int CLEAR_RING_POINTS = 16;
constexpr float CLEAR_UP_STEP = 0.5f;
constexpr int CLEAR_UP_STEPS = 8;             ///< 0.5 to 4.0 straight up

/// Whether the test capsule standing on `point` overlaps anything on any layer but `self`.
bool _spawn_pos_blocked(const eng::PhysicsWorld& space, const glm::vec3& point, const eng::CollisionObject3D* self);

/// `base` when free; else the first free point of the rings (16 points each, from +x toward +z),
/// then straight up; empty when none is free.
std::optional<glm::vec3> find_clear_position(const eng::PhysicsWorld& space, const glm::vec3& base,
                                             const eng::CollisionObject3D* self);

/// Two physics steps from now, moves the body to the nearest free spot (velocity zeroed) or,
/// when there is none within reach, logs a warning and leaves it. Nothing happens when the
/// body has left its tree by then.
void ensure_clear_position(eng::CharacterBody3D* body);

}  // namespace game::spawn_clearance
