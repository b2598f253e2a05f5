#pragma once
// The seven elements: how a skill's damage is scaled between an attacker and a target,
// how much an elemental support skill's durations grow for its caster, how much a light
// heal grows, and the labels, colours and short texts the screens show element values
// with. Stateless; it reads skill entries from the skill table and units through their
// stat totals, and changes nothing.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/var.h"

namespace eng {
class Node;
}

namespace game::element_system {

/// Every element id, in the order every list of this module follows.
constexpr std::array<std::string_view, 7> ELEMENTS = {"wind", "thunder", "water", "fire", "earth", "light", "dark"};
/// Display names, in element order.
constexpr std::array<std::string_view, 7> ELEMENT_CN = {"风", "雷", "水", "火", "土", "光", "暗"};
/// Colours as "#RRGGBB", in element order (the dark one is a light grey).
constexpr std::array<std::string_view, 7> ELEM_HEX = {"#16C0C0", "#9B59B6", "#2E8FD6", "#E0532B",
                                                      "#A9743A", "#D9B43B", "#ADADAD"};
/// The fourteen element stat keys: the amplifications in element order, then the resistances.
constexpr std::array<std::string_view, 14> ELEM_STAT_KEYS = {
    "elem_amp_wind", "elem_amp_thunder", "elem_amp_water", "elem_amp_fire", "elem_amp_earth",
    "elem_amp_light", "elem_amp_dark", "elem_res_wind", "elem_res_thunder", "elem_res_water",
    "elem_res_fire", "elem_res_earth", "elem_res_light", "elem_res_dark"};
/// The floor of each element's factor: damage, and also duration and heal (see below).
constexpr double MIN_MULT = 0.1;

/// "elem_amp_" followed by the id.
std::string amp_key(std::string_view element);
/// "elem_res_" followed by the id.
std::string res_key(std::string_view element);
/// The label of an element stat key ("火增幅", "雷抗性"), "反伤抗性" for `thorns_resist`,
/// "" for any other key.
std::string stat_label(std::string_view key);
/// The element's text colour (its hex colour in 0..1 channels); black for any other id.
glm::vec3 text_color(std::string_view element);
/// The text colour of the key's element; black when the key has none.
glm::vec3 stat_color(std::string_view key);

/// The skill's element ids, each once, in entry order: the `elements` list when it is
/// one (even an empty one), else the single legacy `element`.
std::vector<std::string> skill_elements(const eng::Dict& entry);
/// `skill_elements` of the skill's entry; none for an unknown or empty id.
std::vector<std::string> elements_of_skill(std::string_view skill_id);

/// The unit's amplification / resistance for the element (its stat total); 0 for a
/// missing unit or one that is no combat unit.
double get_amp(const eng::Node* unit, std::string_view element);
double get_res(const eng::Node* unit, std::string_view element);

/// The factor on a skill's damage: the geometric mean over the elements of
/// (1 + attacker's amplification − target's resistance), each floored at MIN_MULT.
/// 1.0 without elements; no upper bound.
double damage_multiplier(const eng::Node* attacker, const eng::Node* target,
                         const std::vector<std::string>& elements);
/// The factor on a support skill's durations: the geometric mean over the elements of
/// (1 + caster's amplification), each floored at MIN_MULT. 1.0 without elements.
double duration_multiplier(const eng::Node* caster, const std::vector<std::string>& elements);
/// 1 + caster's light amplification (floored at MIN_MULT) when "light" is listed, else 1.0.
double heal_multiplier(const eng::Node* caster, const std::vector<std::string>& elements);

/// Records {key, value} of the element stat keys the stats hold (|value| > 0.0001), in key order.
eng::Array elem_entries(const eng::Dict& stats);
/// "火增幅 +12%": the label, " +", the value × 100 with one decimal (".0" dropped), "%".
std::string stat_text(std::string_view key, double value);
/// One "[color=#RRGGBB]text[/color]" per element stat present.
std::vector<std::string> elem_bbcode_list(const eng::Dict& stats);
/// The affixes of item stats summed per element key (records {key, value}, key order).
/// @note Malformed affixes are skipped; `thorns_resist` affixes are summed but not returned.
eng::Array affix_entries(const eng::Dict& item_stats);
/// One coloured text per summed element affix.
std::vector<std::string> affix_bbcode_list(const eng::Dict& item_stats);
/// The text wrapped in the key's element colour as six lower-case digits
/// ("[color=#e0532b]…[/color]"); unchanged for a key without element.
std::string stat_bbcode(std::string_view text, std::string_view key);
/// The element texts of the stats joined by one space; "" when there is none.
std::string elem_plain_text(const eng::Dict& stats);
/// The badges to append to a skill's name: " [color=#E0532B]【火】[/color]", one per
/// element, joined by spaces; "" for a skill without elements.
/// @note An id outside the table shows itself in "#ffffff".
std::string skill_elem_inline(const eng::Dict& entry);

}  // namespace game::element_system
