/*
 * Decides whether a deposited item could have come out of the game, by recomputing the largest
 * value each stat could reach and comparing. `load` turns the catalogue into one rule set per
 * type, and `check` and `kind` then only read that table, so loading has to finish before other
 * threads call them. Within `check` the order matters: level, affixes, sockets and gems come first
 * because the stat bounds are built from them, then the enhancement log is replayed, and last the
 * item's remaining members are held against the result. The first rule broken ends the check with
 * its code.
 */
#include "tools/game_server/item_check.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "game/combat/element_system.h"
#include "game/combat/level_system.h"
#include "game/items/forge_system.h"

namespace game_server {

namespace {

using json = nlohmann::json;
namespace item_db = game::item_db;
namespace forge = game::forge_system;

constexpr std::string_view THORNS_RESIST = "thorns_resist";

// Thorns resistance is accepted beside the element keys but has its own, separate maximum for
// affixes and gems.
bool is_element_key(std::string_view key) {
    const auto& keys = game::element_system::ELEM_STAT_KEYS;
    return key == THORNS_RESIST || std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Nothing for a non-number or an infinity, so the range comparisons that follow never meet a NaN.
std::optional<double> finite(const json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

/// A whole number however it is printed (3 or 3.0), within [lo, hi].
std::optional<int64_t> whole_in(const json& v, int64_t lo, int64_t hi) {
    // Going through double lets 3.0 pass as 3 while 3.5 is refused; the bounds are tested before
    // the cast, which would be undefined for a value too large for int64_t.
    const std::optional<double> d = finite(v);
    if (!d || *d != std::floor(*d) || *d < double(lo) || *d > double(hi)) return std::nullopt;
    return int64_t(*d);
}

/// What a rolled value of the stat can reach, then `boosts` enhancement steps on top, each
/// +10 % and rounded for a whole-number stat (which can add half a unit a step).
double reach(double rolled, int64_t boosts, bool whole) {
    // With a bonus of 0.1, a whole-number stat rolled at 10 reaches 10 * 1.1 + 0.5 = 11.5 after
    // one step and 11.5 * 1.1 + 0.5 = 13.15 after two. The loop stops early once the value
    // overflows to infinity.
    double b = rolled;
    for (int64_t i = 0; i < boosts && std::isfinite(b); ++i) b = b * (1.0 + forge::ENHANCE_STAT_BONUS) + (whole ? 0.5 : 0.0);
    return b;
}

// The slack absorbs floating-point rounding and grows with the bounds: 1e-9 for bounds up to 1,
// 1e-6 for a bound of 1000.
bool within(double value, double lo, double hi) {
    const double slack = 1e-9 * std::max({1.0, std::fabs(lo), std::fabs(hi)});
    return value >= lo - slack && value <= hi + slack;
}

// Thrown inside `check` to leave its nested lambdas and loops at once; `code` points to a string
// literal, so it outlives the throw.
struct Refused {
    const char* code;
};

}  // namespace

bool ItemRules::load() {
    types_.clear();
    const eng::Dict catalogue = item_db::load_equip_config();
    for (const auto& [id, held] : catalogue) {
        if (!held.is_dict() || !id.is_text()) continue;
        const std::string type = id.as_text();
        const eng::Dict entry = held.as_dict();
        const std::string slot = eng::text(entry, "slot");
        // The name is tested before the slot, so a type starting with "pet_" is a PetItem even
        // when it sits in the consumable slot.
        Type t;
        // Eggs, pet scrolls and pet potions belong to the pet roster, not the market.
        if (type.starts_with("pet_") || type.ends_with("_egg") || type.find("_egg_") != std::string::npos)
            t.kind = Kind::PetItem;
        else if (slot == item_db::SLOT_CONSUME)
            t.kind = Kind::Consumable;
        else
            t.kind = Kind::Tradable;
        t.stackable = eng::flag(entry, "stackable");
        t.gear = item_db::is_gear_slot(slot);
        // Ammunition and consumables take no sockets or enhancement; `check` refuses a count above
        // zero of either on them.
        t.forgeable = !slot.empty() && slot != item_db::SLOT_CONSUME && slot != item_db::SLOT_AMMO;
        const eng::Dict growth = eng::dict_of(entry, "growth");
        for (const auto& [key, value] : eng::dict_of(entry, "base")) {
            Stat s;
            const std::string k = key.as_text();
            if (value.is_text()) {
                s.text = true;
                s.text_value = value.as_text();
            } else if (value.is_num()) {
                s.whole = std::find(item_db::INTEGER_STATS.begin(), item_db::INTEGER_STATS.end(), k) !=
                          item_db::INTEGER_STATS.end();
                // A stat without a growth entry gets a growth of 0.
                s.curve = item_db::stat_curve(type, k, value.as_real(), eng::num(growth, k, 0.0));
            } else {
                // A base member that is neither text nor number gets no rule, so `check` treats
                // its key as one the catalogue does not list.
                continue;
            }
            t.stats.emplace(k, s);
        }
        types_.emplace(type, std::move(t));
    }
    return !types_.empty();
}

ItemRules::Kind ItemRules::kind(std::string_view type) const {
    const auto it = types_.find(type);
    return it == types_.end() ? Kind::Unknown : it->second.kind;
}

std::string ItemRules::check(const std::string& type, const json& stats, int64_t qty) const {
    const auto found = types_.find(type);
    if (found == types_.end()) return "unknown_item_type";
    const Type& t = found->second;
    if (!stats.is_object()) return "bad_stats";
    if (!t.stackable && qty != 1) return "bad_qty";
    try {
        // The pointer refers into `stats`, and null means the member is absent, which the optional
        // members below accept.
        auto member = [&](std::string_view key) -> const json* {
            const auto it = stats.find(key);
            return it == stats.end() ? nullptr : &*it;
        };
        // The bookkeeping first: the level, the forge's record and what affixes and gems add.
        int64_t level = 1;
        if (const json* v = member(item_db::STAT_LEVEL_KEY)) {
            const std::optional<double> d = finite(*v);
            // A fractional level is cut down, not refused: 3.7 counts as level 3. The upper test
            // is therefore against the limit plus one.
            if (!d || *d < 1.0 || *d >= double(game::level_system::MAX_LEVEL_LIMIT) + 1.0) throw Refused{"bad_stats"};
            level = int64_t(*d);
        }
        if (const json* v = member("type"); v && (!v->is_string() || v->get<std::string>() != type))
            throw Refused{"bad_stats"};
        if (const json* v = member(item_db::STAT_LOCKED_KEY); v && !v->is_boolean()) throw Refused{"bad_stats"};

        std::map<std::string, double, std::less<>> added;  // element key -> what affixes and gems add
        // Checks each bonus against its own maximum, then sums by key, so two affixes of 5 and 3
        // on one element widen that stat's range by 8.
        auto take_bonuses = [&](std::string_view list_key, size_t most, double element_max, double thorns_max) {
            const json* list = member(list_key);
            if (!list) return;
            if (!list->is_array() || list->size() > most) throw Refused{"bad_stats"};
            for (const json& b : *list) {
                if (!b.is_object() || !b.contains("key") || !b["key"].is_string()) throw Refused{"bad_stats"};
                const std::string key = b["key"].get<std::string>();
                const std::optional<double> value = b.contains("value") ? finite(b["value"]) : std::nullopt;
                if (!is_element_key(key) || !value) throw Refused{"bad_stats"};
                if (!within(*value, 0.0, key == THORNS_RESIST ? thorns_max : element_max))
                    throw Refused{"stat_out_of_range"};
                added[key] += *value;
            }
        };
        int64_t sockets = 0;
        if (const json* v = member(forge::STAT_SOCKETS_KEY)) {
            const std::optional<int64_t> n = whole_in(*v, 0, INT32_MAX);
            if (!n || (*n > 0 && !t.forgeable)) throw Refused{"bad_stats"};
            sockets = *n;
        }
        if (member("affixes") && !t.gear) throw Refused{"bad_stats"};
        take_bonuses("affixes", size_t(item_db::AFFIX_MAX_COUNT), item_db::AFFIX_ELEMENT_MAX,
                     item_db::AFFIX_THORNS_RESIST_MAX);
        // The socket count caps the gem list, so it must be read first; an item without sockets
        // can carry only an empty list.
        take_bonuses(forge::STAT_GEMS_KEY, size_t(sockets), forge::GEM_VALUE_MAX, forge::GEM_THORNS_RESIST_MAX);

        int64_t enhance = 0;
        if (const json* v = member(forge::STAT_ENHANCE_KEY)) {
            const std::optional<int64_t> n = whole_in(*v, 0, INT32_MAX);
            if (!n || (*n > 0 && !t.forgeable)) throw Refused{"bad_stats"};
            enhance = *n;
        }
        // A step's stat, and what the stat held before it, within what the steps before allowed.
        auto bound = [&](const std::string& key, const Stat& s, int64_t boosts) {
            const auto extra = added.find(key);
            // Bonuses join the roll before the enhancement steps, so they are boosted too. Were
            // the variation 0.2, a whole stat with a curve value of 20 would roll up to 24.5; a
            // bonus of 5 makes 29.5, and one 10 % step 32.95.
            const double rolled = (1.0 + item_db::STAT_VARIATION) * std::fabs(s.curve.at(level)) + (s.whole ? 0.5 : 0.0);
            return reach(rolled + (extra == added.end() ? 0.0 : extra->second), boosts, s.whole);
        };
        auto in_range = [&](const std::string& key, const Stat& s, double value, int64_t boosts) {
            const double hi = bound(key, s, boosts);
            // A stat whose curve is negative at this level ranges from -hi to 0, since `bound`
            // works on the magnitude.
            return s.curve.at(level) < 0.0 ? within(value, -hi, 0.0) : within(value, 0.0, hi);
        };
        std::map<std::string, int64_t, std::less<>> boosts;
        std::vector<std::string> taught;
        // An absent log counts as empty, which fits only an enhancement level of 0. The match also
        // ties the number of boosts to entries really sent, not to a bare claimed number.
        const json* log = member(forge::STAT_ENH_LOG_KEY);
        // Every step of the forge writes one entry and every failure takes the newest back.
        if ((log && !log->is_array()) || (log ? int64_t(log->size()) : 0) != enhance) throw Refused{"bad_stats"};
        for (const json& step : log ? *log : json::array()) {
            if (!step.is_object()) throw Refused{"bad_stats"};
            const std::string key = step.contains("key") && step["key"].is_string() ? step["key"].get<std::string>() : "";
            if (step.contains("skill")) {
                if (!step["skill"].is_string()) throw Refused{"bad_stats"};
                if (!step["skill"].get<std::string>().empty()) taught.push_back(step["skill"].get<std::string>());
            }
            // A step that names no stat still counts towards the enhancement level but widens no
            // range.
            if (key.empty()) continue;
            const auto s = t.stats.find(key);
            const std::optional<double> before = step.contains("before") ? finite(step["before"]) : std::nullopt;
            if (s == t.stats.end() || s->second.text || !before) throw Refused{"bad_stats"};
            // A failed step puts `before` back: it must be a value the stat could hold.
            if (!in_range(key, s->second, *before, boosts[key])) throw Refused{"stat_out_of_range"};
            // Counted after the test above, so a stat's first step is judged with 0 boosts and its
            // second with 1; the totals serve the final values below.
            ++boosts[key];
        }
        // A forged skill must be named by some step of the log, so the log has to be read before
        // this list.
        if (const json* v = member(forge::STAT_FORGE_SKILLS_KEY)) {
            if (!v->is_array()) throw Refused{"bad_stats"};
            for (const json& skill : *v)
                if (!skill.is_string() || std::find(taught.begin(), taught.end(), skill.get<std::string>()) == taught.end())
                    throw Refused{"bad_stats"};
        }

        for (const auto& [key, value] : stats.items()) {
            if (key == "type" || key == item_db::STAT_LEVEL_KEY || key == item_db::STAT_LOCKED_KEY || key == "affixes" ||
                key == forge::STAT_SOCKETS_KEY || key == forge::STAT_GEMS_KEY || key == forge::STAT_ENHANCE_KEY ||
                key == forge::STAT_ENH_LOG_KEY || key == forge::STAT_FORGE_SKILLS_KEY)
                continue;
            // Members already checked above are skipped; what is left must be a catalogue stat or
            // an element key.
            const auto s = t.stats.find(key);
            if (s != t.stats.end() && s->second.text) {
                if (!value.is_string() || value.get<std::string>() != s->second.text_value) throw Refused{"bad_stats"};
                continue;
            }
            const std::optional<double> number = finite(value);
            if (!number) throw Refused{"bad_stats"};
            if (s != t.stats.end()) {
                if (!in_range(key, s->second, *number, boosts[key])) throw Refused{"stat_out_of_range"};
                continue;
            }
            // Not grown from the catalogue: only what affixes and gems put there.
            if (!is_element_key(key)) throw Refused{"bad_stats"};
            const auto extra = added.find(key);
            // With no affix or gem on this element the upper bound is 0, so only a zero passes.
            if (!within(*number, 0.0, extra == added.end() ? 0.0 : extra->second)) throw Refused{"stat_out_of_range"};
        }
    } catch (const Refused& r) {
        return r.code;
    }
    return {};
}

}  // namespace game_server
