#pragma once
// The random teleport's table against the scene files: the scene-checker rule that keeps
// each scene's portals and its row of the portal registry point for point the same, and
// every place the teleport may set the player down outside every portal and clear of the
// scene's bodies.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace game::registry_layout {

/// Matched within this, on the ground plane.
constexpr float POINT_TOLERANCE = 0.01f;

/// Registry points whose portal comes with a place not built yet (none now). Their
/// landings are still checked.
struct AwaitedPortal {
    std::string_view scene;
    float x, z;
};
constexpr std::array<AwaitedPortal, 0> AWAITED = {};

void check_registry_row(const eng::Node& root, const std::string& scene_path, std::vector<std::string>& problems);
void register_rules();

}  // namespace game::registry_layout
