#pragma once
// The equipment sets (data/equipment_sets.json): which item types belong together and
// what wearing two, three, four or five different pieces of one set gives (stats,
// skills and a line of text per tier).
//
// It never counts pieces: every wearer (player, characters, pets) counts the different
// worn types that a set lists, asks here for the tier that count reaches, and adds up
// the `base` of every tier from 2 to that tier itself. Entries, piece lists and tier
// objects are the catalogue's own shared objects: read them, never change them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace game::set_db {

constexpr std::string_view SET_CONFIG_PATH = "data/equipment_sets.json";
/// Logged, followed by the path, whenever a lookup finds no set file to read.
constexpr std::string_view LOAD_ERROR = "套装配置文件 JSON 解析失败: ";
/// A tier is the key "bonus_" followed by its number of pieces.
constexpr std::string_view BONUS_PREFIX = "bonus_";

/// The set catalogue, set id -> entry; empty (and asked for again next time) when the file gives no object.
eng::Dict load_set_config();
/// The set's entry; empty for an empty id or one the catalogue lacks.
eng::Dict get_set_entry(std::string_view set_id);
/// `name`, else the set id itself.
std::string get_set_name(std::string_view set_id);
/// `pieces` in file order (shared: copy before reordering), else empty.
eng::Array get_set_pieces(std::string_view set_id);
/// The tier object of that number of pieces; empty when the set has no such tier or it is no object.
eng::Dict get_set_bonus(std::string_view set_id, int64_t tier);
/// That one tier's `base` (not the lower tiers' with it), else empty.
eng::Dict get_set_bonus_stats(std::string_view set_id, int64_t tier);
/// That one tier's `skills`, else empty.
eng::Array get_set_bonus_skills(std::string_view set_id, int64_t tier);
/// That one tier's `desc`, else empty.
std::string get_set_bonus_desc(std::string_view set_id, int64_t tier);
/// The set's tier numbers above 0, ascending.
std::vector<int64_t> get_set_tiers(std::string_view set_id);
/// The highest tier number not above the piece count; 0 when none is reached.
int64_t get_set_active_bonus(std::string_view set_id, int64_t piece_count);
/// The skills of every tier up to the count, lower tiers first, without repeats or empty ids.
/// @note Empty for a count below 2: set skills start at two pieces.
eng::Array get_set_bonus_skills_upto(std::string_view set_id, int64_t piece_count);

/// How many different types of `worn_types` the set lists (a type worn twice counts once); 0 for an empty id.
int64_t count_worn_pieces(std::string_view set_id, const std::vector<std::string>& worn_types);
/// What a wearer gains from a set at its active tier: the `base` of every tier from 2 up to
/// that tier, added key by key (a higher tier adds to the lower ones, never replaces them).
eng::Dict get_set_bonus_stats_upto(std::string_view set_id, int64_t active_tier);

/// Forgets the catalogue, so the next use reads the file again (tests).
void reset();

}  // namespace game::set_db
