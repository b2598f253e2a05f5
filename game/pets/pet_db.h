#pragma once
// The pet-type catalogue (data/pet_types.json): its member `types` maps every pet
// type id to its entry. Read once through the data loader and kept. The module is
// also the one maker of new pets: a pet entry (the record of one owned pet that the
// player's roster keeps) is born here with its uid, birth variances, aptitude and
// skill slots, and its combat power is read from it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::pet_db {

constexpr std::string_view PET_TYPES_PATH = "data/pet_types.json";
/// Types that hatch only from their own eggs, never from a random one.
constexpr std::array<std::string_view, 2> DEDICATED_EGG_TYPES = {"slime", "platformer"};
constexpr int SKILL_SLOT_COUNT = 9;
/// Bounds of the number of empty skill slots locked at birth.
constexpr int SLOT_LOCK_MIN = 5;
constexpr int SLOT_LOCK_MAX = 8;

/// The catalogue, kept after the first success; when the file gives no object, logs the
/// error and returns an empty one (and asks again next time).
eng::Dict load_pet_config();
/// The type's entry under `types`; empty when the catalogue lacks it.
eng::Dict get_pet_entry(std::string_view type_id);
/// Every type id in catalogue order, the dedicated egg types included.
eng::Array get_all_pet_ids();
/// Every type id but the dedicated egg types, in catalogue order.
eng::Array random_pet_pool();
/// One id of the pool, each equally likely (eng::random); "" when the pool is empty.
std::string random_pet_id();
/// "pet_<unix seconds>_<n>", n growing by one with every call of the run.
std::string new_pet_uid();

/// A new pet entry of the type at the level (at least 1); empty for a type the
/// catalogue lacks. Keys: uid, type, level, name, stat_variance, growth_variance,
/// base_bonus, growth_bonus, synth_count, aptitude, skill_slots, skill_slot_locked.
/// @note Draws from eng::random: the variances, the random birth skills, the aptitude
///       (only when the type fixes none) and the lock count.
eng::Dict make_warehouse_entry(std::string_view type_id, int64_t level = 1);
/// Nine skill ids: the type's birth skills, then its rolled random skills, then "".
eng::Array roll_birth_skill_slots(const eng::Dict& type_entry);
/// Nine flags: 5 to 8 of the empty slots, the last ones first, are locked.
eng::Array roll_birth_skill_locks(const eng::Array& slots);

/// A level-0 stat of an entry: max(0, catalogue base × birth factor + synthesis bonus).
double base_value_of(const eng::Dict& entry, std::string_view key);
/// The growth per level of a stat, read the same way from `growth`.
double growth_value_of(const eng::Dict& entry, std::string_view key);
/// The pet's combat power, a whole number; 0 for a type the catalogue lacks.
/// @note Level × 4 + (attack + magic attack) × 2.2 + (defence + magic resist) × 1.4 + HP × 0.25,
///       each stat at the entry's level; gear does not count.
int64_t pet_power(const eng::Dict& entry);

/// Forgets the catalogue (tests). The uid counter runs on for the whole program.
void reset();

}  // namespace game::pet_db
