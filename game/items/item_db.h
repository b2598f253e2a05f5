#pragma once
// The equipment catalogue (data/equipment.json): item type id -> entry. Read once
// through the data loader and kept.

#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::item_db {

constexpr std::string_view EQUIPMENT_PATH = "data/equipment.json";

/// The catalogue, kept after the first success; empty (and asked again next time) when the file gives no object.
eng::Dict load_equip_config();
/// The type's `name`, or the type id itself.
std::string get_equip_name(std::string_view type_id);
/// The type's `model` path, or empty when it has none.
std::string get_equip_model(std::string_view type_id);
/// Forgets the catalogue (tests).
void reset();

}  // namespace game::item_db
