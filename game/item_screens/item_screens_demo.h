#pragma once
// The development scene of the item screens (`scripts/item_screens_demo`, scene
// `scenes/InventoryDemo`): the demo hero wearing a forged +11 gold sword with a fire gem,
// a shield and a golden armour, a backpack of golden pieces, potions, stones, a skill book
// and a locked stack, the 24 usable and 21 locked cells, and the screen of `screen` open.

#include <string>

#include "game/player/player_demo.h"

namespace game {

class ItemScreensDemo : public PlayerDemo {
public:
    static constexpr const char* SCRIPT_PATH = "scripts/item_screens_demo";

    /// Exports: those of the player demo and `screen`: "inventory" (the default),
    /// "inventory_compare" (the compare dialog open on the bag's gold sword), "forge" (the
    /// forge page on the worn sword), "shop" (the blacksmith's shop with its first good's
    /// card) or "skill_repo" (the passive tab of the learned-skills screen).
    explicit ItemScreensDemo(const eng::Dict& exports = eng::Dict());

    std::string screen;

protected:
    void _ready() override;
};

}  // namespace game
