#pragma once
// What a portal crossing or a teleport leaves for the next scene: the deep-forest cell
// it opens at, whether an arrival point waits and where, and until when portals ignore
// the player who just arrived. Class-level state of the portals; the portal nodes
// themselves join this module with the world scenes.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

namespace game::scene_portal {

/// The deep-forest cell the next deep-forest scene opens at; empty when none.
const std::string& pending_cell();
void set_pending_cell(std::string cell);
/// A portal arrival point waits for the next scene.
bool has_pending_arrival();
void set_has_pending_arrival(bool waiting);
/// Where the next scene's driver places the player; keeps its last value, only the flag
/// says whether it counts.
glm::vec3 pending_arrival();
void set_pending_arrival(const glm::vec3& point);
/// Until this time (milliseconds of the game's clock) the player's contacts with portals are ignored.
int64_t arrival_suppress_ms();
/// Ignores the player's portal contacts for `duration_ms` from now.
void suppress_arrival(int64_t duration_ms = 2000);
/// Every field back to its start value.
void reset();

}  // namespace game::scene_portal
