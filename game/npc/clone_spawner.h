#pragma once
// The clone skill's summon: a plain character body turned into a weaker copy of its
// caster (the player or any character), placed beside it, fighting on its side for a
// limited time. Clones may cast clone skills themselves.

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::clone_spawner {

/// The character scene every clone is made from.
constexpr const char* NPC_SCENE_PATH = "scenes/NPC";
/// How far from the caster a clone stands.
constexpr double CLONE_OFFSET = 1.8;

/// A clone of the caster by the skill entry (`clone_duration` 30 s, `clone_scale` 0.5 by
/// default), added beside the caster; none when nothing was spawned.
/// @note Reports "无法加载 NPC 场景，分身术失败" when the character scene cannot be made and
///       "NPC 场景缺少 configure_as_clone，分身术失败" when its body cannot become a clone.
eng::Node* spawn_clone(eng::Node* caster, const eng::Dict& entry);

}  // namespace game::clone_spawner
