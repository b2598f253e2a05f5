#pragma once
// The places a random teleport may reach: for every outdoor scene with a title (all but
// the deep forest) and every cave, the points where its portals stand. The random
// teleport scroll asks for one destination at a time and sets the player down just
// inside the chosen portal.

#include <array>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace game::portal_registry {

/// Every point of the table stands at this height.
constexpr float POINT_HEIGHT = 1.5f;
/// How far a chosen point is pulled toward the scene's middle.
constexpr float SAFE_OFFSET = 5.0f;
/// Scenes never chosen, whether the table holds them or not.
constexpr std::array<std::string_view, 1> FORBIDDEN = {"scenes/DungeonFloor"};

/// One row of the table: a scene file path and its portal points on the ground plane (x, z).
struct Row {
    std::string_view scene;
    int count;
    std::array<std::array<float, 2>, 4> points;
};
/// The 71 rows (51 outdoor scenes, then the 20 caves), 164 points in all.
extern const std::array<Row, 71> REGISTRY;

/// { scene, pos }: a scene of the table other than `exclude_scene` and the forbidden ones,
/// chosen uniformly, then one of its points, pulled inward; empty when no scene qualifies.
/// @note Draws from eng::random: the scene first, then the point, so a scene with more
///       portals is not chosen more often.
eng::Dict random_portal(std::string_view exclude_scene);
/// The inward pull: along the axis on which the point lies farther out (the depth axis on
/// a tie), SAFE_OFFSET toward 0; a coordinate of 0 stays.
glm::vec3 pulled_inward(const glm::vec3& point);

}  // namespace game::portal_registry
