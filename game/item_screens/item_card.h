#pragma once
// The three texts of the item information card: the name line (rich text), the type line
// and the stats block (rich text) of one item, marked better or worse against the worn
// item it would replace when it has one. Also the card's texts for an empty cell. Reads
// the catalogue and, when there is one, the player; changes nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/var.h"

namespace game {
class Player;
}

namespace game::item_card {

constexpr std::string_view LEVEL_SHORT_COLOR = "#ff4d4f";
constexpr std::string_view LOCK_COLOR = "#ffd15c";
/// A leading ASCII space, then full-width parentheses.
constexpr std::string_view LEVEL_SHORT_TEXT = " （等级不足）";
constexpr std::string_view EMPTY_NAME = "（点击物品查看）";

struct Texts {
    std::string name;
    std::string type_line;
    std::string stats;
};

/// What the card shows for one item. With `compare` the item is held up against
/// `compare_rules::equipped_stats_for` of the player (an empty place counts as level 1).
/// @note Without a player there is no comparison, no level suffix and the set count is 0.
Texts describe(const Player* p, bool compare, std::string_view type, const eng::Dict& stats, int64_t count,
               bool locked = false);
/// The card of an empty cell.
Texts empty_card();

}  // namespace game::item_card
