#pragma once
// What the game's item catalogue allows an item a client deposits: a type it lists, stats
// the game's own stat roller could give that type at the item's level (widened by what the
// forge adds: an enhancement boost per step of the item's log, affixes and gems on their
// element keys), and a count within its stack. The catalogue is read once, through the
// game's data loader (plain or scrambled files), and its curves are kept here, so a check
// reads nothing shared and runs on any request thread.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "game/items/item_db.h"

namespace game_server {

class ItemRules {
public:
    enum class Kind { Unknown, Tradable, Consumable, PetItem };

    /// Reads the catalogue the game's data loader finds under the data root in force;
    /// false when it lists nothing.
    bool load();

    Kind kind(std::string_view type) const;
    /// Empty when an item of the type with these stats and this count is one the game could
    /// have made; else the refusal's code: "bad_stats" (a member the type never carries, or
    /// one of the wrong kind), "stat_out_of_range" (a number no roll or forging reaches) or
    /// "bad_qty" (more than one of a type that does not stack).
    std::string check(const std::string& type, const nlohmann::json& stats, int64_t qty) const;

private:
    struct Stat {
        bool text = false;
        std::string text_value;  // a text member is copied from the catalogue unchanged
        bool whole = false;      // rounded to whole numbers by the roller and the forge
        game::item_db::StatCurve curve;
    };
    struct Type {
        Kind kind = Kind::Unknown;
        bool stackable = false;
        bool gear = false;       // rolls affixes and sockets
        bool forgeable = false;  // the forge takes it
        std::map<std::string, Stat, std::less<>> stats;
    };
    std::map<std::string, Type, std::less<>> types_;
};

}  // namespace game_server
