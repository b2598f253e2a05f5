#pragma once
// The town's citizens in the scenes they call home, and what happens to them when their
// house or their whole city goes.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game::citizen_system {

static constexpr const char* HOUSE_LOST_NOTICE = "房屋已拆，%d 位城民回到主城成为流民";
static constexpr const char* CITY_EXILED_NOTICE = "城池回收，%d 位城民已被流放";

/// Spawns every citizen whose home is `scene_path` and who is not in the tree yet; the bodies spawned.
/// @note Nobody yet: citizens come with the town's people.
std::vector<eng::Node*> rebuild_for_scene(eng::Node* scene_root, eng::Node* player, std::string_view scene_path);

/// The house is gone: its citizens leave the record (their beds emptied, the companion
/// slot let go) and the player (a NoticeTarget) is told how many. The removed records.
/// @note Their town-store stacks stay. Refugees they become again come with the town's people.
eng::Array dismiss_house(const eng::SceneTree* tree, std::string_view house_uid, eng::Node* player);

/// The whole city is taken back: every citizen recorded in the scene is exiled for good
/// (bed, companion slot, store stacks), with one notice; how many.
int64_t exile_citizens_in_scene(const eng::SceneTree* tree, std::string_view scene_path, eng::Node* player);

}  // namespace game::citizen_system
