#pragma once
// What a portal crossing leaves for the next scene: the deep-forest cell it opens
// at and whether an arrival point waits. Class-level state of the portals; the
// portal nodes themselves join this module with the world scenes.

#include <string>

namespace game::scene_portal {

/// The deep-forest cell the next deep-forest scene opens at; empty when none.
const std::string& pending_cell();
void set_pending_cell(std::string cell);
/// A portal arrival point waits for the next scene.
bool has_pending_arrival();
void set_has_pending_arrival(bool waiting);
/// Both back to their start values.
void reset();

}  // namespace game::scene_portal
