#pragma once
// What the town's record and its citizens' production ask of the player: dropping the
// return point when the city is lost, taking claimed goods into the backpack, the
// backpack's refresh, a toast, the VIP test that lengthens the production catch-up, and
// what placing and editing buildings need: the input lock, the return point, the city
// hall's town screen and the lord manor's quest.
// The player body implements it, so the town never names the body; notices (a toast
// with a line in the message log) go through the body's NoticeTarget role.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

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

    // What the placer and its edit mode ask; a player that lacks one ignores the call.
    /// Keeps taps and drags from moving or attacking while the town is being edited.
    virtual void set_build_input_locked(bool) {}
    /// Binds the city hall's return point in the scene and saves.
    virtual void bind_return_point(const std::string&, const glm::vec3&) {}
    /// Leaves build editing: the bag closes and the screen comes back.
    virtual void exit_build_edit() {}
    /// The city hall's touch: opens the town screen (or refuses under siege).
    virtual bool show_city_hall_teleport() { return false; }
    /// Puts the lord manor's grant back on offer once the town has none.
    virtual void reconcile_lord_manor_quest() {}
    /// Writes the whole save now (a siege's settlement); whether it reached the disk.
    virtual bool save_now() { return false; }
};

}  // namespace game
