#pragma once
// The seven elements and how their stat keys read on screen: the amplification and
// resistance keys of each element, their Chinese labels, their text colours and the
// short "火增幅 +10%" texts the item, forge and pet screens show. Decides no damage.

#include <array>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game::element_system {

/// The element ids; this order orders every list of element keys.
constexpr std::array<std::string_view, 7> ELEMENTS = {"wind", "thunder", "water", "fire", "earth", "light", "dark"};
/// Each element's Chinese name, in the order of ELEMENTS.
constexpr std::array<std::string_view, 7> ELEMENT_CN = {"风", "雷", "水", "火", "土", "光", "暗"};
/// Each element's text colour as "#RRGGBB", in the order of ELEMENTS.
constexpr std::array<std::string_view, 7> ELEM_HEX = {"#16C0C0", "#9B59B6", "#2E8FD6", "#E0532B",
                                                      "#A9743A", "#D9B43B", "#ADADAD"};
/// The seven amplification keys, then the seven resistance keys, each in element order.
constexpr std::array<std::string_view, 14> ELEM_STAT_KEYS = {
    "elem_amp_wind", "elem_amp_thunder", "elem_amp_water", "elem_amp_fire", "elem_amp_earth",
    "elem_amp_light", "elem_amp_dark", "elem_res_wind", "elem_res_thunder", "elem_res_water",
    "elem_res_fire", "elem_res_earth", "elem_res_light", "elem_res_dark",
};

/// "elem_amp_" followed by the element id.
std::string amp_key(std::string_view element);
/// "elem_res_" followed by the element id.
std::string res_key(std::string_view element);
/// "火增幅", "雷抗性", … for the fourteen element keys, "反伤抗性" for `thorns_resist`, else empty.
std::string stat_label(std::string_view key);
/// The label, " +", the value × 100 with one decimal (a trailing ".0" dropped) and "%".
std::string stat_text(std::string_view key, double value);
/// The text in the key's element colour ("[color=#e0532b]…[/color]"); unchanged for other keys.
std::string stat_bbcode(std::string_view text, std::string_view key);
/// The `stat_text` of every element key of the stats whose value exceeds 0.0001 in size,
/// in the order of ELEM_STAT_KEYS, joined by single blanks; empty when there is none.
std::string elem_plain_text(const eng::Dict& stats);

}  // namespace game::element_system
