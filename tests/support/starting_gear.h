#pragma once
// What a new player does with a new hero first: wears the starting weapon from the
// backpack, and the arrows or the off-hand item beside it.

#include <string>

#include "engine/core/var.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace testing_support {

inline void wear_starting_gear(game::Player& p) {
    for (const char* wanted : {"main", "ammo", "sub"})
        for (int64_t slot = 0; slot < p.inventory.size(); ++slot) {
            if (!p.inventory[slot].is_dict()) continue;
            const std::string type = eng::text(p.inventory[slot].as_dict(), "type");
            if (game::item_db::get_equip_slot(type) != wanted) continue;
            p.equip_from_inventory(slot, std::string(wanted) == "main" ? "right" : "left");
            break;
        }
}

}  // namespace testing_support
