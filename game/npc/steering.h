#pragma once
// Wall steering: a walking direction that runs into a wall becomes a slide along it.
// A body keeps the side it first slid toward while it touches something, so it does not
// swing back and forth along a wall; it flips only when that side is blocked, as in a
// corner. Characters steer their chase with it, the automatic combat steers the player.

#include <glm/vec3.hpp>

namespace eng {
class CharacterBody3D;
}

namespace game::steering {

/// Weight of the slide direction added to the wanted one.
constexpr float SLIDE_WEIGHT = 1.8f;

/// The direction to walk this frame: a horizontal unit vector when it steers, `desired`
/// unchanged when it does not (no contact in the body's last slide, nothing facing
/// against the walk, a zero or vertical wish). Callers scale it by their own speed.
glm::vec3 avoid_wall(const eng::CharacterBody3D& body, const glm::vec3& desired);
/// The side a body slides toward (+1 or −1), 0 when it has none (tests).
int side_of(const eng::CharacterBody3D& body);
/// Forgets every body's side (tests, a new game).
void reset();

}  // namespace game::steering
