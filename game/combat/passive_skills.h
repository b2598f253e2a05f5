#pragma once
// Passive skills: which skills count for a unit, the flat stats and factors they give
// their holder, the auras they spread to friendly units around it, and the levels they
// take off the holder's equipment requirement. Read on every stat total of every unit,
// so both heavy answers are cached per unit (by node id): the holder's own stats until
// its passive list changes, an aura result for AURA_REFRESH seconds.
//
// Results are shared dictionaries; callers only read them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::passive_skills {

/// How long an aura result is reused, in seconds.
constexpr double AURA_REFRESH = 0.25;
/// No aura reaches farther than this, whatever its radius.
constexpr double AURA_GATHER_RANGE = 64.0;
/// Beyond this many aura records, those older than AURA_PRUNE_AGE seconds are dropped, in
/// one sweep at most every AURA_PRUNE_AGE seconds.
constexpr int AURA_PRUNE_COUNT = 256;
constexpr double AURA_PRUNE_AGE = 5.0;

/// The entry's `passive` flag.
bool is_passive(const eng::Dict& entry);
/// The unit's passive list: its loadout once that is an array (the player), else its
/// skill repository; empty for a missing unit. It may hold active skills and "".
eng::Array active_skills(const eng::Node* unit);
/// The passive entries of the unit's passive list, in list order (a passive listed
/// twice counts twice); read afresh on every call.
std::vector<eng::Dict> passive_entries(const eng::Node* unit);
/// The same written into `out` (its contents replaced, its room reused).
void passive_entries(const eng::Node* unit, std::vector<eng::Dict>& out);
/// Stat key -> the sum of `passive_stats` over the passive entries of the list (a passive
/// listed twice counts twice).
eng::Dict self_stats(const eng::Array& skills);
/// Stat key -> the product of `passive_mult` over the passive entries of the list.
eng::Dict self_mult(const eng::Array& skills);
/// `self_stats` / `self_mult` of the unit's passive list, recomputed whenever the list
/// differs from the one they were made from (also after a change made in place).
eng::Dict self_stats_cached(const eng::Node* unit);
eng::Dict self_mult_cached(const eng::Node* unit);
/// The unit's passive factor for the key, 1.0 when no passive names it.
double self_mult_of(const eng::Node* unit, std::string_view key);
/// Stat key -> the sum of every aura reaching the unit (its own included), at most
/// AURA_REFRESH seconds old.
/// @note Only living sources within AURA_GATHER_RANGE and their aura's radius count, and
///       only those whose aura reaches the receiver (`_aura_reaches`).
/// @return a table of the caller's own (the record's table is kept to be gathered into).
eng::Dict aura_stats(const eng::Node* unit);
/// One stat of `aura_stats` (the fallback when no aura gives it), read without a copy of
/// the table: what the stat totals ask.
double aura_stat(const eng::Node* unit, const eng::Var& key, double fallback = 0.0);
/// Whether a source's aura reaches a receiver: itself, its party, and any unit that does
/// not count the source as an enemy.
bool _aura_reaches(const eng::Node* source, const eng::Node* receiver);
/// Empties both caches; the next reads recompute (after a change of the passive loadout).
void clear_caches();
/// The sum of `equip_level_reduce` over the unit's passive entries.
int64_t equip_level_reduce(const eng::Node* unit);

}  // namespace game::passive_skills
