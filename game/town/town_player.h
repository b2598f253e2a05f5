#pragma once
// What the town's record and its citizens' production ask of the player: dropping the
// return point when the city is lost, taking claimed goods into the backpack, the
// backpack's refresh, a toast, and the VIP test that lengthens the production catch-up.
// The player body implements it, so the town never names the body; notices (a toast
// with a line in the message log) go through the body's NoticeTarget role.

#include <cstdint>
#include <string>

#include "engine/core/var.h"

namespace game {

class TownPlayer {
public:
    virtual ~TownPlayer() = default;

    /// Drops the bound return point and saves.
    virtual void clear_return_point() = 0;
    /// Puts the item into the backpack; the slot used, or a negative number when there is no room.
    /// With `defer_changed` the backpack's change notice is held back for the caller.
    virtual int64_t _inventory_add(const std::string& type, const eng::Dict& stats, int64_t count = 1,
                                   bool defer_changed = false) = 0;
    /// The backpack's refresh after a change.
    virtual void _on_inventory_changed() = 0;
    /// A toast that replaces the one on screen.
    virtual void _show_toast(const std::string& msg) = 0;
    /// The player's VIP flag or the shared SVIP privilege.
    virtual bool is_vip_active() const = 0;
};

}  // namespace game
