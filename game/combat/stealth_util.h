#pragma once
// Stealth as every attacker sees it: whether a body is stealthed (a stealthed unit cannot
// be targeted, aimed at, locked onto or hit), and the translucent look of a stealthed
// player's model. Characters and pets hide their whole node instead.

#include <string_view>

namespace eng {
class Node;
}

namespace game::stealth_util {

/// The alpha of a stealthed player's model.
constexpr float STEALTH_ALPHA = 0.35f;
/// An alpha at or above this restores the untinted materials.
constexpr float RESTORE_ALPHA = 0.999f;

/// True when the unit is a combat unit whose stealth runs; false for a missing unit or
/// one that cannot hide (buildings, the training dummy).
bool is_stealthed(const eng::Node* unit);
/// Tints every mesh surface under `root` (itself included) to `alpha` through a copy of
/// its material kept as the surface's override; at RESTORE_ALPHA or above puts back
/// exactly the materials that were there before the first tint.
/// @note A repeated tint reuses its copy; the untinted material is never changed; a
///       missing root is ignored.
void apply_alpha(eng::Node* root, float alpha);
/// Forgets the untinted materials kept for tinted meshes (tests, a new game).
void reset();

}  // namespace game::stealth_util
