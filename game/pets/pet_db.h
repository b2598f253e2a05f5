#pragma once
// The pet-type catalogue (data/pet_types.json): its member `types` maps every pet
// type id to its entry. Read once through the data loader and kept.

#include <string_view>

#include "engine/core/var.h"

namespace game::pet_db {

constexpr std::string_view PET_TYPES_PATH = "data/pet_types.json";

/// The catalogue, kept after the first success; when the file gives no object, logs the
/// error and returns an empty one (and asks again next time).
eng::Dict load_pet_config();
/// Forgets the catalogue (tests).
void reset();

}  // namespace game::pet_db
