#pragma once
// The rows of the player's "HUD" layer: every widget and screen of a body, in the order
// they are added (a later row draws above and takes presses first), each under a node
// name other parts look up and, for most, in a field of the body. A row is built by the
// factory registered under its name (a screen marked for it only when first opened); a
// row without one is skipped, so each screen's subsystem registers its factory when it
// arrives (the composition root does it) and tests stand in controls for rows not built yet.

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/node.h"

namespace eng::ui {
class Control;
}

namespace game {
class Player;
}

namespace game::player_screens {

/// Makes the row's control with its `player` set (when it takes one); null skips the row.
using RowFactory = std::function<std::unique_ptr<eng::ui::Control>(Player& player)>;

struct HudRow {
    /// The node name the built control is given; empty keeps the control's own name.
    std::string_view node_name;
    /// The key its factory is registered under (the node name, or a key of its own).
    std::string_view key;
    /// The body's field that holds it; null for rows no field keeps.
    eng::NodeRef<> Player::*field;
    /// Built the first time the player opens it rather than with the HUD: a screen that is
    /// only ever shown by its opener costs nothing until then (see `build_screen_at_open`).
    bool at_first_open = false;
};

/// Keys of rows the layer builds itself rather than by a factory.
constexpr std::string_view ROW_HUD_LABEL = "HUDLabel";
constexpr std::string_view ROW_TOAST = "ToastLabel";
constexpr std::string_view ROW_MINOR_TIMER = "MinorTimer";
constexpr std::string_view ROW_GOLD = "GoldLabel";
constexpr std::string_view ROW_DEATH_DIALOG = "DeathDialog";
/// The inventory screen's row: it has no fixed node name.
constexpr std::string_view ROW_INVENTORY = "inventory";
/// The build bag hot bar: its own layer, outside the rows of the "HUD" layer.
constexpr std::string_view ROW_BUILD_BAG = "build_bag";

/// The 43 rows in the order they are added.
std::span<const HudRow> hud_rows();
/// Index of the row of a key in `hud_rows`, or -1.
int row_index(std::string_view key);

/// Registers (or replaces) the factory of a row; an empty factory removes it.
void set_row_factory(std::string_view key, RowFactory factory);
/// The factory of a row, or null.
const RowFactory* row_factory(std::string_view key);
/// Registers the factories of the widgets and screens built so far (touch controls, bars,
/// compass, camera slider, performance read-out, message log, inventory, settings,
/// automatic combat, world map, action and side buttons, world banner), each only when the
/// row has no factory yet.
void register_landed_rows();
/// Forgets every registered factory (tests).
void clear_row_factories();

}  // namespace game::player_screens
