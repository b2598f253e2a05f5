#pragma once
// The town's citizens in the world: their bodies in the scene they call home (and the
// companion's beside the player anywhere), where each stands (before its house, spread by
// bed), the touch trigger that opens the citizen's card, and the ways a citizen leaves:
// the loss of its house (it goes back to its main city's refugees), exile (one, or the
// whole city's) and death (citizen_team::on_citizen_died).
//
// It keeps no state and saves nothing; bodies are made anew from the town record on
// every scene entry, and live bodies are found in the node group "npc".

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class Node;
class SceneTree;
}  // namespace eng

namespace game::citizen_system {

constexpr double DOOR_LIFT = 0.1;
constexpr double BED_SPACING = 1.6;
constexpr double BED_ROW_DEPTH = 1.1;
constexpr std::string_view CITIZEN_TYPE_PREFIX = "citizen_";
/// The template of a citizen whose own is missing or unknown.
constexpr std::string_view DEFAULT_TEMPLATE = "refugee_breeder";
/// Metres ahead of the player a companion is set down.
constexpr double COMPANION_GAP = 1.6;

static constexpr const char* HOUSE_LOST_NOTICE = "房屋已拆，%d 位城民回到主城成为流民";
static constexpr const char* HOUSE_LOST_NO_SLOT_NOTICE = "%d 位城民无处安置，已离开城池";
static constexpr const char* CITY_EXILED_NOTICE = "城池回收，%d 位城民已被流放";
static constexpr const char* EXILED_NOTICE = "城民 %s 已被流放";

/// The main city of a scene path: "Maple", "NorthWaste", "Frost" in the path, else GreenCity.
std::string _city_of_scene(std::string_view scene_path);

/// On every scene entry: prunes every citizen's gear, catches up production, then makes
/// the body of each citizen of the scene that has none in the tree yet. The bodies made.
/// @note Nothing without a root, a player or a path.
std::vector<eng::Node*> rebuild_for_scene(eng::Node* scene_root, eng::Node* player, std::string_view scene_path);
/// Right after a recruitment: the citizen's body at its stand point, when the player stands in its city.
eng::Node* create_from_refugee(const eng::Dict& citizen, eng::Node* player);
/// A teamed citizen 1.6 m ahead of the player, in any scene.
eng::Node* spawn_companion(eng::Node* scene_root, eng::Node* player, const eng::Dict& citizen);
/// Makes a citizen's body under the root: level, citizen flags, gear, following when teamed,
/// and its touch trigger; at `at`, else its stand point. Null when no body can be made.
eng::Node* _spawn(eng::Node* scene_root, eng::Node* player, const eng::Dict& citizen, std::optional<glm::vec3> at = {});

/// The house's door (its catalogue offset turned by its yaw), lifted 0.1; (0, 0.1, 0) without a house.
glm::vec3 door_world_pos(const eng::SceneTree* tree, std::string_view house_uid);
/// Bed 0 on the door; further beds in pairs 1.6 m to the right and left, each pair 1.1 m farther out.
glm::vec3 stand_world_pos(const eng::SceneTree* tree, std::string_view house_uid, int64_t bed_index);
glm::vec3 citizen_stand_pos(const eng::SceneTree* tree, const eng::Dict& citizen);
/// After a bed change: the citizen's live body to its new stand point. False for an unknown
/// uid, for the companion (it stays at the player's side) and when no body is in the tree.
bool relocate_citizen(const eng::SceneTree* tree, std::string_view uid);

/// The house is gone: its citizens leave the record (beds emptied, companion slot let go,
/// bodies removed) and go back to their main city's refugees while a slot is free; the
/// player (a NoticeTarget) is told how many came back and how many found no slot. The removed records.
/// @note Their town-store stacks stay.
eng::Array dismiss_house(const eng::SceneTree* tree, std::string_view house_uid, eng::Node* player);
/// One citizen is exiled for good (bed, companion slot, store stacks, body): the removed
/// record, or an empty one.
eng::Dict exile_citizen(const eng::SceneTree* tree, std::string_view uid, eng::Node* player);
/// The whole city is taken back: every citizen recorded in the scene is exiled, with one notice; how many.
int64_t exile_citizens_in_scene(const eng::SceneTree* tree, std::string_view scene_path, eng::Node* player);
/// Removes the bodies of the citizens whose records are listed, silently (no death handling).
void _despawn_nodes(const eng::SceneTree* tree, const eng::Array& records);
/// Writes the citizen into the first free or recruited slot of its main city as a new
/// refugee with a fresh chain, keeping its level, birth set and gear; false when every slot
/// holds a waiting refugee.
bool _put_back_to_pool(const eng::SceneTree* tree, const eng::Dict& citizen);

}  // namespace game::citizen_system
