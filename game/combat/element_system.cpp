/*
 * Turns stat totals and skill entries into damage, duration and heal factors, and element stats
 * into coloured text. Ids and stat keys are reduced to an index shared by ELEMENTS, ELEMENT_CN,
 * ELEM_HEX and TEXT_COLORS, so those tables must keep the same order. The damage and duration
 * factors read one amplification per element, floor each factor and average them. The text
 * functions gather {key, value} records in ELEM_STAT_KEYS order and format each through stat_text.
 * Nothing is remembered between calls.
 */
#include "game/combat/element_system.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "engine/core/format.h"
#include "game/base/combat_unit.h"
#include "game/combat/skill_db.h"

namespace game::element_system {

namespace {

// Both prefixes must match the spelling in ELEM_STAT_KEYS: they build the keys for stat lookups
// and also take keys apart for labels and colours.
constexpr std::string_view AMP_PREFIX = "elem_amp_";
constexpr std::string_view RES_PREFIX = "elem_res_";

/// The text colours, in element order: the hex colours to three decimals.
const std::array<glm::vec3, 7> TEXT_COLORS = {
    glm::vec3(0.086f, 0.753f, 0.753f), glm::vec3(0.608f, 0.349f, 0.714f), glm::vec3(0.18f, 0.561f, 0.839f),
    glm::vec3(0.878f, 0.325f, 0.169f), glm::vec3(0.663f, 0.455f, 0.227f), glm::vec3(0.851f, 0.706f, 0.231f),
    glm::vec3(0.678f, 0.678f, 0.678f)};

/// The element's place in the table, or -1.
int element_index(std::string_view element) {
    for (size_t i = 0; i < ELEMENTS.size(); ++i)
        if (ELEMENTS[i] == element) return int(i);
    return -1;
}

/// The element a stat key names, "" for a key of no element.
std::string_view element_of_key(std::string_view key) {
    // The part after the prefix is not checked here: "elem_amp_ice" gives "ice", which
    // element_index then turns into -1. The result is a view into the key, so it must not outlive
    // the key's text.
    if (key.starts_with(AMP_PREFIX)) return key.substr(AMP_PREFIX.size());
    if (key.starts_with(RES_PREFIX)) return key.substr(RES_PREFIX.size());
    return {};
}

double unit_stat(const eng::Node* unit, const std::string& key) {
    const CombatUnit* u = combat_unit_of(unit);
    return u ? u->_total_stat(key) : 0.0;
}

/// The geometric mean of the factors.
double geometric_mean(const std::vector<double>& factors) {
    // Factors 1.5 and 0.6 give a product of 0.9 and a mean of about 0.95, so a second element
    // balances the first instead of stacking on it. Callers return 1.0 for an empty list
    // beforehand and pass only floored, positive factors, which keeps the root defined.
    double product = 1.0;
    for (double f : factors) product *= f;
    return std::pow(product, 1.0 / double(factors.size()));
}

}  // namespace

std::string amp_key(std::string_view element) { return std::string(AMP_PREFIX) + std::string(element); }
std::string res_key(std::string_view element) { return std::string(RES_PREFIX) + std::string(element); }

std::string stat_label(std::string_view key) {
    // Tested first because this key has neither element prefix and would otherwise end in the
    // empty label.
    if (key == "thorns_resist") return "反伤抗性";
    const int i = element_index(element_of_key(key));
    if (i < 0) return {};
    // A valid index means one of the two prefixes matched, so a key that is no amplification must
    // be a resistance.
    return std::string(ELEMENT_CN[size_t(i)]) + (key.starts_with(AMP_PREFIX) ? "增幅" : "抗性");
}

glm::vec3 text_color(std::string_view element) {
    const int i = element_index(element);
    return i < 0 ? glm::vec3(0.0f) : TEXT_COLORS[size_t(i)];
}

glm::vec3 stat_color(std::string_view key) { return text_color(element_of_key(key)); }

std::vector<std::string> skill_elements(const eng::Dict& entry) {
    std::vector<std::string> out;
    if (entry.empty()) return out;
    if (const eng::Var* list = entry.find("elements"); list && list->is_array()) {
        for (const eng::Var& v : list->as_array()) {
            std::string id = v.as_text();
            // Repeats are dropped because each id becomes one factor of the mean: fire listed
            // twice beside water would weigh two to one.
            if (!id.empty() && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
        }
        return out;
    }
    std::string legacy = eng::text(entry, "element");
    if (!legacy.empty()) out.push_back(std::move(legacy));
    return out;
}

std::vector<std::string> elements_of_skill(std::string_view skill_id) {
    if (skill_id.empty()) return {};
    return skill_elements(skill_db::get_skill_entry(skill_id));
}

double get_amp(const eng::Node* unit, std::string_view element) { return unit_stat(unit, amp_key(element)); }
double get_res(const eng::Node* unit, std::string_view element) { return unit_stat(unit, res_key(element)); }

double damage_multiplier(const eng::Node* attacker, const eng::Node* target,
                         const std::vector<std::string>& elements) {
    if (elements.empty()) return 1.0;
    std::vector<double> factors;
    factors.reserve(elements.size());
    // An amplification of 0.5 against a resistance of 0.2 gives 1.3; no amplification against 1.6
    // gives -0.6, raised to 0.1. Without the floor two negative factors would multiply into a
    // positive one, and a negative product of two elements would make the root NaN.
    for (const std::string& e : elements)
        factors.push_back(std::max(MIN_MULT, 1.0 + get_amp(attacker, e) - get_res(target, e)));
    return geometric_mean(factors);
}

double duration_multiplier(const eng::Node* caster, const std::vector<std::string>& elements) {
    if (elements.empty()) return 1.0;
    std::vector<double> factors;
    factors.reserve(elements.size());
    // Floored like the damage factor: an amplification of -1 or less would otherwise give
    // zero, negative or undefined durations.
    for (const std::string& e : elements) factors.push_back(std::max(MIN_MULT, 1.0 + get_amp(caster, e)));
    return geometric_mean(factors);
}

double heal_multiplier(const eng::Node* caster, const std::vector<std::string>& elements) {
    if (std::find(elements.begin(), elements.end(), "light") == elements.end()) return 1.0;
    // Light is taken alone, not averaged with the other elements, so a fire and light heal grows
    // as much as a pure light one.
    return std::max(MIN_MULT, 1.0 + get_amp(caster, "light"));
}

eng::Array elem_entries(const eng::Dict& stats) {
    eng::Array out;
    for (std::string_view key : ELEM_STAT_KEYS) {
        // A missing key reads as 0 and falls under the threshold, so absent and zero stats are
        // treated alike, while negative values are kept.
        const double value = eng::num(stats, key, 0.0);
        if (std::abs(value) > 0.0001) out.push_back(eng::Dict{{"key", key}, {"value", value}});
    }
    return out;
}

std::string stat_text(std::string_view key, double value) {
    // 0.12 becomes "12.0" and then "12", while 0.125 stays "12.5".
    std::string number = eng::format("%.1f", value * 100.0);
    if (number.ends_with(".0")) number.resize(number.size() - 2);
    // Has to follow the trimming: -0.0004 formats as "-0.0", is cut to "-0", and only then can
    // lose its sign.
    if (number == "-0") number = "0";
    return eng::format("%s +%s%%", stat_label(key), number);
}

namespace {

std::string hex_of(std::string_view key) {
    const int i = element_index(element_of_key(key));
    return i < 0 ? std::string("#ffffff") : std::string(ELEM_HEX[size_t(i)]);
}

std::vector<std::string> bbcode_of(const eng::Array& entries) {
    std::vector<std::string> out;
    for (const eng::Var& e : entries) {
        const eng::Dict rec = e.as_dict();
        const std::string key = eng::text(rec, "key");
        out.push_back(eng::format("[color=%s]%s[/color]", hex_of(key), stat_text(key, eng::num(rec, "value"))));
    }
    return out;
}

}  // namespace

std::vector<std::string> elem_bbcode_list(const eng::Dict& stats) { return bbcode_of(elem_entries(stats)); }

eng::Array affix_entries(const eng::Dict& item_stats) {
    eng::Array out;
    const eng::Var* affixes = item_stats.find("affixes");
    if (!affixes || !affixes->is_array()) return out;
    // Equal keys add up before the threshold is applied: 0.05 and 0.07 give one record of 0.12,
    // while 0.05 and -0.05 cancel and give none. The map has no fixed order, so the later walk
    // over ELEM_STAT_KEYS sets the order and leaves out sums of other keys.
    std::unordered_map<std::string, double> sums;
    for (const eng::Var& a : affixes->as_array()) {
        if (!a.is_dict()) continue;
        const eng::Dict rec = a.as_dict();
        const std::string key = eng::text(rec, "key");
        if (key.empty()) continue;
        sums[key] += eng::num(rec, "value", 0.0);
    }
    for (std::string_view key : ELEM_STAT_KEYS) {
        auto it = sums.find(std::string(key));
        if (it != sums.end() && std::abs(it->second) > 0.0001)
            out.push_back(eng::Dict{{"key", key}, {"value", it->second}});
    }
    return out;
}

std::vector<std::string> affix_bbcode_list(const eng::Dict& item_stats) {
    return bbcode_of(affix_entries(item_stats));
}

std::string stat_bbcode(std::string_view text, std::string_view key) {
    const int i = element_index(element_of_key(key));
    if (i < 0) return std::string(text);
    // Drops the leading '#', which the format string below puts back.
    std::string hex(ELEM_HEX[size_t(i)].substr(1));
    for (char& c : hex) c = char(std::tolower(static_cast<unsigned char>(c)));
    return eng::format("[color=#%s]%s[/color]", hex, text);
}

std::string elem_plain_text(const eng::Dict& stats) {
    std::string out;
    for (const eng::Var& e : elem_entries(stats)) {
        const eng::Dict rec = e.as_dict();
        if (!out.empty()) out += ' ';
        out += stat_text(eng::text(rec, "key"), eng::num(rec, "value"));
    }
    return out;
}

std::string skill_elem_inline(const eng::Dict& entry) {
    const std::vector<std::string> elements = skill_elements(entry);
    if (elements.empty()) return {};
    std::string out;
    for (const std::string& e : elements) {
        const int i = element_index(e);
        const std::string hex = i < 0 ? std::string("#ffffff") : std::string(ELEM_HEX[size_t(i)]);
        const std::string name = i < 0 ? e : std::string(ELEMENT_CN[size_t(i)]);
        // The space precedes each badge, the first included, so the result can be appended
        // straight to a name.
        out += ' ';
        out += eng::format("[color=%s]【%s】[/color]", hex, name);
    }
    return out;
}

}  // namespace game::element_system
