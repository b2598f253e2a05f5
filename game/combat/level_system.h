#pragma once
// The level rules every levelled unit shares (player, characters, pets, the siege
// simulation): the level cap and experience curve, kill experience, per-level growth,
// the split of a kill's experience, birth factors and the level label. Reads
// data/levels.json; decides no levels itself: each unit runs its own levelling loop
// with max_level and exp_to_next.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace game::level_system {

constexpr std::string_view LEVELS_PATH = "data/levels.json";
/// The highest level cap the table may set; a larger one (or one that is no number) logs a
/// line and the default cap holds.
constexpr int MAX_LEVEL_LIMIT = 999;

/// The stats a unit is born with and that its birth factors scale.
constexpr std::array<std::string_view, 30> BIRTH_STAT_KEYS = {
    "hp",            "mana",          "attack",         "defense",        "magic_attack",
    "magic_resist",  "mana_regen",    "hp_regen",       "attack_speed",   "speed",
    "crit",          "crit_resist",   "crit_damage",    "crit_reduce",    "lifesteal",
    "thorns",        "elem_amp_wind", "elem_amp_thunder", "elem_amp_water", "elem_amp_fire",
    "elem_amp_earth", "elem_amp_light", "elem_amp_dark", "elem_res_wind",  "elem_res_thunder",
    "elem_res_water", "elem_res_fire", "elem_res_earth", "elem_res_light", "elem_res_dark",
};
/// The growth stats that birth factors scale.
constexpr std::array<std::string_view, 7> BIRTH_GROWTH_KEYS = {
    "hp", "mana", "attack", "defense", "magic_attack", "magic_resist", "hp_regen",
};
/// Stats held as fractions (0.05 is 5 %).
constexpr std::array<std::string_view, 22> PERCENT_STAT_KEYS = {
    "crit",           "crit_resist",      "crit_damage",    "crit_reduce",   "lifesteal",
    "thorns",         "thorns_resist",    "attack_speed",   "elem_amp_wind", "elem_amp_thunder",
    "elem_amp_water", "elem_amp_fire",    "elem_amp_earth", "elem_amp_light", "elem_amp_dark",
    "elem_res_wind",  "elem_res_thunder", "elem_res_water", "elem_res_fire", "elem_res_earth",
    "elem_res_light", "elem_res_dark",
};
constexpr double BIRTH_VARIANCE_MIN = 0.5;
constexpr double BIRTH_VARIANCE_MAX = 1.5;

/// The levels table (kept for the run once non-empty), or an empty one when the file
/// is unusable; then every rule below works from its defaults.
eng::Dict load_config();
/// The level cap, at least 1.
int max_level();
/// Experience from `level` to `level` + 1: at least 1 below the cap, 0 at or above it.
/// @note Levels of 0 or below count as level 1.
int64_t exp_to_next(int level);
/// Experience from the start of level 1 to the start of `target_level`; 0 for 1 or less.
/// @note A target above the cap gives the total to the cap.
int64_t total_exp_to_level(int target_level);
/// Experience a kill of a unit of `level` is worth, at least 1.
/// @note A `kill_exp` member of `type_cfg` (whatever its sign) replaces the table's base.
int64_t kill_exp(int level, const eng::Dict& type_cfg = eng::Dict());
/// The same with the type's own base, when it has one, handed over as a number.
int64_t kill_exp(int level, std::optional<double> own_base);
/// Per-level growth of `kind` ("player" or "npc") with the non-null overrides applied.
/// @note A new dictionary every call.
eng::Dict growth_for(std::string_view kind, const eng::Dict& overrides = eng::Dict());
/// Growth gained from `from_level` to `to_level`: to − max(0, from) steps of growth_for.
/// @note Empty (not zeros) when there is no step: pets pass from 0 to carry L steps,
///       players and characters from 1 to carry L − 1.
eng::Dict growth_for_levels(std::string_view kind, int from_level, int to_level,
                            const eng::Dict& overrides = eng::Dict());
/// Splits `total` among entries { "node": any, "score": real } by score.
/// @return { "node", "exp" } for every entry, in input order, adding up to `total`;
///         empty when there are no entries, `total` <= 0 or no positive score.
/// @note Whole parts first; the points left go one by one to the largest fractions
///       (the earlier entry on a tie).
eng::Array split_exp(const eng::Array& entries, int64_t total);
/// The same split over plain scores: `exp` is given one share per score, in order, or is
/// left empty where `split_exp` gives no entries. Reuses `exp`'s storage.
void split_exp_shares(std::span<const double> scores, int64_t total, std::vector<int64_t>& exp);
/// Grows the split's working lists for `units` scores now, so a first split of up to that
/// many allocates nothing.
void reserve_exp_split(size_t units);
/// One independent factor in [BIRTH_VARIANCE_MIN, BIRTH_VARIANCE_MAX] per key.
eng::Dict roll_birth_variance(const eng::Array& keys);
/// As above, for the key lists of this module.
eng::Dict roll_birth_variance(std::span<const std::string_view> keys);
/// Every BIRTH_STAT_KEYS stat of a unit type's entry: from a non-empty `base_stats`
/// (missing 0, negatives 0), else from the older flat keys (`max_hp`, ...).
eng::Dict birth_stats_of(const eng::Dict& entry);
/// "Lv.<level> <name>".
std::string format_level_name(int level, std::string_view unit_name);

/// Forgets the kept levels table (tests).
void reset();

}  // namespace game::level_system
