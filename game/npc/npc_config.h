#pragma once
// The character-type table (data/npc_types.json): its member `types` maps every
// character type id to its entry. Read once through the data loader and kept; the
// spawners, the daily quests and the warm-up look types up here.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace game::npc {

constexpr std::string_view NPC_TYPES_PATH = "data/npc_types.json";
/// The scenes of the body kinds.
constexpr std::string_view NPC_SCENE = "scenes/NPC";
constexpr std::string_view MONSTER_SCENE = "scenes/Monster";
constexpr std::string_view MONSTER_FLYING_SCENE = "scenes/MonsterFlying";
constexpr std::string_view MONSTER_HUMANOID_SCENE = "scenes/MonsterHumanoid";
constexpr std::string_view MONSTER_BOSS_SCENE = "scenes/MonsterBoss";
constexpr std::string_view EXP_CHICK_SCENE = "scenes/ExpChick";
/// Models of the monster pack live under this folder.
constexpr std::string_view MONSTER_MODEL_FOLDER = "glb/";

/// The whole table, kept after the first success; empty (and asked again next time) when
/// the file gives no object. The data loader reports a missing or broken file.
eng::Dict load_npc_config();
/// The model files to load ahead of play for these types: each type's `model`, then the
/// equipment model of each of its `random_items`, each only when the file exists.
/// @note Ids not in the table, entries without a model and files that are missing are
///       skipped; a model shared by two types is listed twice.
std::vector<std::string> warm_model_paths(std::span<const std::string_view> type_ids);
/// An item entry of a type (an item type id, or an object with `type` and `count`) as
/// {type: text, empty when missing; count: a whole number of at least 1}.
eng::Dict _normalize_item_entry(const eng::Var& item);
/// The scene of the body a type is spawned as: its `monster_class` ("flying", "humanoid",
/// "boss", "chick") chooses a monster body, a model of the monster pack (under "glb/")
/// the plain monster body, anything else the plain character body.
/// @note An unknown type gets the plain character body (its configuration then reports it).
std::string body_scene_for(std::string_view type_id);
/// Forgets the table (tests).
void reset();

}  // namespace game::npc
