#pragma once
// Where a dropped item lands: on the ground near the wanted point, not inside a
// boulder, a wall or a building, and not inside a zone the scene closes to drops.
// The ground search, the free test and the world lookup also serve the building
// placer, the siege battle and the world-boss spawners.

#include <glm/glm.hpp>

#include "engine/physics/physics_world.h"

namespace game::drop_placement {

constexpr float GROUND_LIFT = 0.3f;  ///< the ground search starts this far above the reference height
constexpr float PROBE_DOWN = 8.0f;   ///< and ends this far below it
constexpr float CLEAR_R = 0.75f;     ///< half width (x and z) of the free-test box
constexpr float CLEAR_H = 2.0f;      ///< height of the free-test box
constexpr float CLEAR_LIFT = 0.1f;   ///< gap between the ground point and the box's bottom
constexpr float RING_STEP = 0.7f;    ///< radius of the first ring and the step between rings
constexpr int RING_DIRS = 8;         ///< candidates per ring
constexpr float MAX_R = 4.2f;        ///< radius of the last ring
constexpr float MAX_DROP = 3.0f;     ///< largest height difference between a candidate's ground and the home ground
constexpr int CLEAR_MAX_RESULTS = 8;
constexpr const char* AVOID_GROUP = "drop_avoid";
/// Metadata on an avoid-zone marker: [half extent along x, half extent along z].
constexpr const char* AVOID_HALF_META = "drop_avoid_half";

/// The placed point for a drop wanted at `want`, near `node` (any node of the scene).
/// @note without a physics world `want` comes back unchanged; with no free spot within
///       `MAX_R` the home point (the wanted point on its ground) comes back.
glm::vec3 resolve(const eng::Node* node, const glm::vec3& want);

/// Height of the first static body below (x, ref_y + 0.3, z) down to ref_y - 8, looking
/// through walking bodies and pickups; negative infinity when there is none.
float _ground_y(const eng::PhysicsWorld& space, float x, float z, float ref_y);

/// Whether no static body lies in the free-test box standing 0.1 above `p`.
bool _is_free(const eng::PhysicsWorld& space, const glm::vec3& p);

/// Whether the point's x and z lie inside (edges included) any avoid zone of the node's tree.
bool _in_avoid_zone(const eng::Node* node, const glm::vec3& p);

/// The physics world of the node's tree, or null when the node is missing or outside a tree.
eng::PhysicsWorld* _space_of(const eng::Node* node);

}  // namespace game::drop_placement
