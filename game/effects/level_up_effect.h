#pragma once
// The level-up effect every levelled unit shows: two rising light columns, an
// expanding ring and the floating text with the new level, each piece freeing
// itself when it has faded. The level rules decide when a unit levels; this only
// shows it.

#include "engine/core/node.h"
#include "engine/scene/node3d.h"

namespace game::level_up_effect {

/// The floating text of the level-up effect, filled with the new level.
constexpr const char* LEVEL_UP_TEXT = "等级提升 Lv.%d";
/// The level-up effect's lowest height: shorter units get columns this tall.
constexpr double LEVEL_UP_MIN_HEIGHT = 0.8;
/// Adds the level-up effect under `unit`: two rising light columns, an expanding ring and
/// the text "等级提升 Lv.<level>" floating up; each piece frees itself when it has faded
/// (the text last, after 1.4 s). `height` is the unit's height (the player passes 2.4).
/// @note A missing, freed, dying or detached unit gets nothing. Effects of several
///       level-ups stack; they go with the unit if it is freed first.
void spawn_level_up_effect(const eng::NodeRef<eng::Node3D>& unit, int level, double height = 2.0);

}  // namespace game::level_up_effect
