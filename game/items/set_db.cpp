/*
 * Reads the equipment set table and answers lookups by set id, by tier or by number of worn
 * pieces. Lookups narrow step by step: the kept table gives the set's entry, the entry gives the
 * tier object, and that gives its stats, skills or text. A missing or misshapen step yields an
 * empty value, so the next step needs no check of its own. The cumulative functions walk the
 * sorted tiers on top of these lookups.
 */
#include "game/items/set_db.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "game/base/data_loader.h"

namespace game::set_db {

namespace {

KeptTable g_table(SET_CONFIG_PATH, {}, [](std::string_view, std::string_view, eng::Var& row) { return row_is_object(row); });

/// The tier number of a "bonus_N" key: N in plain decimal digits without a leading zero,
/// as the tier lookups write it; none for any other key.
std::optional<int64_t> tier_of_key(std::string_view key) {
    if (!key.starts_with(BONUS_PREFIX)) return std::nullopt;
    const std::string_view digits = key.substr(BONUS_PREFIX.size());
    // "bonus_04" would parse as 4, but bonus_key(4) writes "bonus_4" and would not find it. A lone
    // "0" passes here, so the callers test for a tier above 0.
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // A number too large for int64_t sets ec, and trailing text as in "bonus_4x" leaves end short
    // of the key's end; both count as no tier.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

std::string bonus_key(int64_t tier) { return std::string(BONUS_PREFIX) + std::to_string(tier); }

}  // namespace

eng::Dict load_set_config() { return g_table.get(LOAD_ERROR); }

eng::Dict get_set_entry(std::string_view set_id) {
    if (set_id.empty()) return eng::Dict();
    const eng::Var entry = load_set_config().get(eng::Var(set_id));
    return entry.is_dict() ? entry.as_dict() : eng::Dict();
}

std::string get_set_name(std::string_view set_id) { return eng::text(get_set_entry(set_id), "name", set_id); }

eng::Array get_set_pieces(std::string_view set_id) { return eng::array_of(get_set_entry(set_id), "pieces"); }

eng::Dict get_set_bonus(std::string_view set_id, int64_t tier) {
    return eng::dict_of(get_set_entry(set_id), bonus_key(tier));
}

eng::Dict get_set_bonus_stats(std::string_view set_id, int64_t tier) {
    return eng::dict_of(get_set_bonus(set_id, tier), "base");
}

eng::Array get_set_bonus_skills(std::string_view set_id, int64_t tier) {
    return eng::array_of(get_set_bonus(set_id, tier), "skills");
}

std::string get_set_bonus_desc(std::string_view set_id, int64_t tier) {
    return eng::text(get_set_bonus(set_id, tier), "desc");
}

std::vector<int64_t> get_set_tiers(std::string_view set_id) {
    std::vector<int64_t> tiers;
    for (const auto& [key, value] : get_set_entry(set_id))
        if (const auto n = tier_of_key(key.as_text()); n && *n > 0) tiers.push_back(*n);
    std::sort(tiers.begin(), tiers.end());
    tiers.erase(std::unique(tiers.begin(), tiers.end()), tiers.end());
    return tiers;
}

int64_t get_set_active_bonus(std::string_view set_id, int64_t piece_count) {
    // With tiers 2 and 4, three pieces give 2, five give 4 and one gives 0. Each key is compared
    // with the best so far, so their order does not matter.
    int64_t best = 0;
    for (const auto& [key, value] : get_set_entry(set_id))
        if (const auto n = tier_of_key(key.as_text()); n && *n > 0 && *n <= piece_count && *n > best) best = *n;
    return best;
}

eng::Array get_set_bonus_skills_upto(std::string_view set_id, int64_t piece_count) {
    eng::Array skills;
    if (piece_count < 2) return skills;
    for (int64_t tier : get_set_tiers(set_id)) {
        if (tier > piece_count) continue;
        for (const eng::Var& skill : get_set_bonus_skills(set_id, tier)) {
            if (!skill.is_text()) continue;
            const std::string& id = skill.text_ref();
            if (!id.empty() && !skills.has(eng::Var(id))) skills.push_back(id);
        }
    }
    return skills;
}

int64_t count_worn_pieces(std::string_view set_id, const std::vector<std::string>& worn_types) {
    if (set_id.empty()) return 0;
    const eng::Array pieces = get_set_pieces(set_id);
    int64_t count = 0;
    for (size_t i = 0; i < worn_types.size(); ++i) {
        const std::string& type = worn_types[i];
        // Only the part before i is searched, so the first of equal types counts: ring, boots,
        // ring gives 2 when the set lists both.
        const bool repeat = std::find(worn_types.begin(), worn_types.begin() + long(i), type) != worn_types.begin() + long(i);
        if (!type.empty() && !repeat && pieces.has(eng::Var(type))) ++count;
    }
    return count;
}

eng::Dict get_set_bonus_stats_upto(std::string_view set_id, int64_t active_tier) {
    eng::Dict sum;
    for (int64_t tier : get_set_tiers(set_id)) {
        if (tier < 2 || tier > active_tier) continue;
        // With 5 of a stat at tier 2 and 10 at tier 4, active tier 4 sums to 15 and active tier 2
        // to 5. Values that are not numbers are skipped.
        for (const auto& [key, value] : get_set_bonus_stats(set_id, tier))
            if (value.is_num()) sum.set(key, eng::num(sum, key) + value.as_real());
    }
    return sum;
}

void reset() { g_table.reset(); }

}  // namespace game::set_db
