#pragma once
// What attacks a city and how strong each side is: the wave rolled when a warning begins
// (how many monsters, of which types, at which level), the plain unit records the
// offline simulation fights with and the live battle sums experience from, and the
// character scene each wave type is spawned from. Keeps no state; reads the character
// table through the data loader and the citizens of the town record it is given.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game {
class BuildState;
}

namespace game::siege_roster {

constexpr std::string_view NPC_TYPES_PATH = "data/npc_types.json";
/// The character type of a citizen without a `template`.
constexpr std::string_view DEFAULT_TEMPLATE = "refugee_breeder";
/// Stands in for an empty pool and for a wave type the table lacks.
constexpr std::string_view DEFAULT_MONSTER = "green_blob";
constexpr int64_t LEVEL_BONUS = 5;
constexpr int64_t WAVE_MULTIPLIER = 2;
constexpr int64_t WAVE_MIN = 3;
constexpr int64_t WAVE_CAP = 40;
/// The only type of a welfare wave, never in a plain one.
constexpr std::string_view WELFARE_MONSTER = "exp_chick";
/// Shares of a plain wave, in tenths: plain, big, elite.
constexpr int64_t RATIO_PLAIN = 6;
constexpr int64_t RATIO_BIG = 3;
constexpr int64_t RATIO_ELITE = 1;
/// The stats a unit record carries (hp as `max_hp`).
constexpr std::string_view STAT_KEYS[] = {"hp",           "attack",       "defense",      "crit",
                                          "crit_damage",  "attack_speed", "magic_attack", "magic_resist"};

/// Citizens' average level, halves away from zero; a record's level counts at least 1,
/// a missing or odd one as 1; 0 without citizens. Entries that are not records are skipped.
int64_t citizen_level_average(const eng::Array& citizens);
/// A new wave of { type, level }: clamp(citizens × 2, 3, 40) entries at average + 5
/// (at least 1); all "exp_chick" for a welfare wave, else plain, big and elite drawn from
/// the pools in shares 6:3:1 and shuffled.
/// @note Drawn by a local generator seeded with `seed`: equal arguments give an equal
///       wave, and the game-wide sequence is not touched.
eng::Array roll_wave(int64_t average_level, int64_t citizen_count, bool welfare, int64_t seed);
/// { plain, big, elite }: the table's aggressive, non-unique, non-human monster types
/// in table order, without bosses, world bosses, demon lords, refugees and the chick.
eng::Dict siege_type_pools();

/// Unit records of the town's citizens of that scene (all citizens for an empty path);
/// [] without a town record.
eng::Array citizen_units(const BuildState* town, std::string_view scene_path = {});
/// { uid, name, profession, level, hp, max_hp, attack, …, is_guard } of a citizen: its
/// template's stats at its level plus what it wears, and the wounds of its last siege.
eng::Dict citizen_unit(const eng::Dict& citizen);
/// { type, level, hp, max_hp, attack, …, kill_exp_value } per wave entry that is an object;
/// a type the table lacks fights with "green_blob"'s numbers and keeps its id.
eng::Array monster_units(const eng::Array& wave);
/// The type's birth stats plus the character growth from level 1 to `level`, no variance.
eng::Dict unit_stats(const eng::Dict& entry, int64_t level);
/// The type's entry, or an empty dictionary.
eng::Dict type_entry(std::string_view type_id);
/// The character scene that spawns the type, by its `monster_class` and model folder.
std::string scene_path_for_type(std::string_view type_id);

}  // namespace game::siege_roster
