#include "game/combat/element_system.h"

#include <cctype>
#include <cmath>

#include "engine/core/format.h"

namespace game::element_system {

namespace {

constexpr std::string_view AMP_PREFIX = "elem_amp_";
constexpr std::string_view RES_PREFIX = "elem_res_";

/// The index in ELEMENTS of the key's element, or -1 when the key has none.
int element_of_key(std::string_view key) {
    std::string_view rest;
    if (key.starts_with(AMP_PREFIX)) rest = key.substr(AMP_PREFIX.size());
    else if (key.starts_with(RES_PREFIX)) rest = key.substr(RES_PREFIX.size());
    else return -1;
    for (size_t i = 0; i < ELEMENTS.size(); ++i)
        if (ELEMENTS[i] == rest) return int(i);
    return -1;
}

}  // namespace

std::string amp_key(std::string_view element) { return std::string(AMP_PREFIX) + std::string(element); }
std::string res_key(std::string_view element) { return std::string(RES_PREFIX) + std::string(element); }

std::string stat_label(std::string_view key) {
    if (key == "thorns_resist") return "反伤抗性";
    const int e = element_of_key(key);
    if (e < 0) return {};
    return std::string(ELEMENT_CN[size_t(e)]) + (key.starts_with(AMP_PREFIX) ? "增幅" : "抗性");
}

std::string stat_text(std::string_view key, double value) {
    std::string number = eng::format("%.1f", value * 100.0);
    if (number.ends_with(".0")) number.resize(number.size() - 2);
    return eng::format("%s +%s%%", stat_label(key), number);
}

std::string stat_bbcode(std::string_view text, std::string_view key) {
    const int e = element_of_key(key);
    if (e < 0) return std::string(text);
    std::string hex(ELEM_HEX[size_t(e)].substr(1));
    for (char& c : hex) c = char(std::tolower(static_cast<unsigned char>(c)));
    return eng::format("[color=#%s]%s[/color]", hex, text);
}

std::string elem_plain_text(const eng::Dict& stats) {
    std::string out;
    for (std::string_view key : ELEM_STAT_KEYS) {
        const double value = eng::num(stats, key, 0.0);
        if (!(std::abs(value) > 0.0001)) continue;
        if (!out.empty()) out += ' ';
        out += stat_text(key, value);
    }
    return out;
}

}  // namespace game::element_system
