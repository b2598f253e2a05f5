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

/// The whole table, kept after the first success; empty (and asked again next time) when
/// the file gives no object. The data loader reports a missing or broken file.
eng::Dict load_npc_config();
/// The model files to load ahead of play for these types: each type's `model`, then the
/// equipment model of each of its `random_items`, each only when the file exists.
/// @note Ids not in the table, entries without a model and files that are missing are
///       skipped; a model shared by two types is listed twice.
std::vector<std::string> warm_model_paths(std::span<const std::string_view> type_ids);
/// Forgets the table (tests).
void reset();

}  // namespace game::npc
