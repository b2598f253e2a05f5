#pragma once
// The stealth test characters ask of any unit they might target.

namespace eng {
class Node;
}

namespace game::stealth_util {

/// True when the unit is a combat unit whose stealth runs; false for a missing unit or
/// one that cannot hide.
bool is_stealthed(const eng::Node* unit);

}  // namespace game::stealth_util
