#pragma once
// Walking bodies have no general gravity: once per physics step, just before its
// slide move, a walking body calls `apply` to stay on (or be pulled down onto) the
// static floor below it; after the move it calls `step_up` to climb a low step
// (at most 0.2 m) that blocked it. Heights are measured from the body's origin,
// which sits at the bottom of its capsule.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "engine/physics/character_body_3d.h"
#include "engine/physics/physics_world.h"

namespace game::ground_snap {

constexpr float FALL_SPEED = 8.0f;          ///< highest downward speed `apply` sets (m/s)
constexpr float SUPPORT_GAP = 0.03f;        ///< feet at most this far above the floor count as standing
constexpr float GROUND_PROBE_UP = 0.6f;     ///< the floor ray starts this far above the origin
constexpr float GROUND_PROBE_DOWN = 30.0f;  ///< and ends this far below it
constexpr float STEP_HEIGHT = 0.2f;         ///< highest step `step_up` climbs
constexpr float STEP_RADIUS = 0.35f;        ///< body radius the step probes are placed by
constexpr uint32_t STEP_MASK = 1;           ///< the step probes see only the static world

/// The result of one downward floor ray: empty, or the collider, point and normal.
using FloorHit = std::optional<eng::RayHit>;

/// Height of the static floor under the body's origin; negative infinity when the first
/// thing below is not a static body, nothing is hit, or the body is outside a world.
float ground_y(const eng::Node3D& body);

/// Sets the body's vertical velocity for the slide move that follows.
/// @note 0 on floor contact, with no static floor below, or within `SUPPORT_GAP`; otherwise
///       the speed that closes the gap in this step, capped at `FALL_SPEED`.
void apply(eng::CharacterBody3D& body, double delta);

/// After the slide move: lifts the body onto a low step that blocked `move_dir` (the wanted
/// horizontal move; zero means the velocity the move left) and nudges it onto the step.
void step_up(eng::CharacterBody3D& body, const glm::vec3& move_dir = glm::vec3(0.0f));

/// A ray straight down at (xz.x, xz.z) from 0.6 above the body's height to 30 below it,
/// bodies only, the body itself excluded.
FloorHit _probe_floor(const eng::Node3D& body, const glm::vec3& xz, uint32_t mask = eng::ALL_LAYERS);

/// Looks for a step ahead and lifts the body onto it; whether it was lifted.
bool _try_lift(eng::CharacterBody3D& body, float gy0, const glm::vec3& move_dir);

}  // namespace game::ground_snap
