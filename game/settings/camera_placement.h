#pragma once
// The third-person camera's placement arithmetic that every world scene driver
// shares: the offset for a yaw and pitch, the focus follow with its dead zones,
// and the obstacle between the hero's chest and the wanted camera position.
// These are the settings module's camera functions, in a file of their own beside
// the store because they read nothing from it.

#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/node.h"

namespace game::settings {

constexpr double CAMERA_DRAG_SENS = 0.006;     ///< radians of yaw per pixel of horizontal drag
constexpr double CAMERA_PITCH_SENS = 0.004;    ///< radians of pitch per pixel of vertical drag
constexpr double CAMERA_FOCUS_SNAP_DIST = 20.0;
constexpr uint32_t OBSTACLE_LAYER = 1;

/// The base offset turned by the yaw about the up axis, then by the pitch about the yaw's right axis.
/// @note Both camera modes give the same result; they differ in where the driver takes the yaw from.
glm::vec3 camera_offset_for(int mode, const glm::vec3& base_offset, double yaw, double pitch = 0.0);
/// The focus after one follow step: jumps beyond 20 m, else keeps the target inside the dead-zone cylinder.
glm::vec3 camera_focus_step(const glm::vec3& focus, const glm::vec3& target, double dead_zone, double vertical_dead_zone);

/// The first obstacle on the line from the eye to the wanted camera position.
struct OcclusionHit {
    eng::NodeRef<eng::Node> collider;
    glm::vec3 point{0.0f};
    double distance = 0.0;  ///< from the eye
};

/// One ray into the physics world of the tree `space` belongs to: the first collider between the two
/// points on `mask`, skipping `exclude`. The physics world's ray cast unless a test swaps in its own.
using RayCast = std::optional<OcclusionHit> (*)(const eng::Node* space, const glm::vec3& from, const glm::vec3& to,
                                                const std::vector<const eng::Node*>& exclude, uint32_t mask);
void set_ray_cast(RayCast cast);  ///< null: back to the physics world

/// `space` is any node of the scene whose physics world is asked.
/// Nothing (no space, eye on the wanted point, no hit, or a hit at or beyond it) or the hit.
std::optional<OcclusionHit> camera_occlusion_hit(const eng::Node* space, const glm::vec3& eye, const glm::vec3& desired,
                                                 const std::vector<const eng::Node*>& exclude,
                                                 uint32_t mask = OBSTACLE_LAYER);
/// The camera pulled in front of the obstacle: at max(hit distance − margin, least distance) from the eye.
glm::vec3 resolve_camera_occlusion(const eng::Node* space, const glm::vec3& eye, const glm::vec3& desired,
                                   const std::vector<const eng::Node*>& exclude, double margin = 0.4,
                                   double least_distance = 0.5, uint32_t mask = OBSTACLE_LAYER);

}  // namespace game::settings
