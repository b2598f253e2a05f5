#pragma once
// Characters and the player do not block each other through physics (characters collide
// with the obstacle layer only), so this keeps them apart: a soft push that removes the
// overlap of a character and the player, by each body's `push_radius`; and the reach
// between two bodies, measured between their collision surfaces (`reach_radius`), where a
// strike that stops short of its reach still lands. Either radius is taken times the
// absolute x scale of the body node itself.

#include <cstdint>

namespace eng {
class Node;
}

namespace game::unit_push {

/// The character's share of the push while the player moves; it takes all of it otherwise.
constexpr double NPC_RATIO = 0.7;
/// Clearance added to the two radii.
constexpr double MARGIN = 0.02;
/// A player whose horizontal speed is at most this counts as standing still (m/s).
constexpr double STILL_SPEED = 0.1;
/// Largest correction one call makes (m).
constexpr double OVERLAP_CAP = 2.0;
/// The radius of a body that has none.
constexpr double FALLBACK_R = 0.0;

/// A body's radius for pushing apart; FALLBACK_R for a missing node or one that is no combat
/// unit, never negative.
double radius_of(const eng::Node* unit);
/// The radius of a body's collision surface, from which reach is measured; FALLBACK_R for a
/// missing node or one that is no combat unit, never negative.
double reach_radius_of(const eng::Node* unit);
/// Moves the character and the player apart along the line between them when their bodies
/// overlap: the character alone when the player stands, else 7 parts to the player's 3.
/// Heights stay; neither is pushed through a wall.
/// @note Nothing when either is missing, the player is dead or either radius is 0.
void separate_from_player(eng::Node* unit, eng::Node* player);
/// The flat gap between the two bodies' collision surfaces, at least 0; the centre distance
/// when either has no radius; infinite when either is missing.
double reach_gap(const eng::Node* a, const eng::Node* b);

}  // namespace game::unit_push
