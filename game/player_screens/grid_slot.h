#pragma once
// A cell of the screens that move items between two grids (the time capsule, the turn-in
// screen): the shared item cell, whose drag record names its own slot, and which leaves the
// drop test, the drop and the press to its screen. The lock mark also follows the stats'
// lock flag, so a locked item keeps it in a grid that is not the backpack.

#include <cstdint>
#include <string>

#include "engine/core/var.h"
#include "game/item_screens/slot_control.h"

namespace game::player_screens {

class GridSlot;

/// What a grid cell asks of its screen.
class GridSlotHost {
public:
    virtual ~GridSlotHost() = default;
    virtual bool grid_can_drop(const std::string& kind, int64_t index, const eng::Var& data) const = 0;
    virtual void grid_drop(const std::string& kind, int64_t index, const eng::Var& data) = 0;
    virtual void grid_pressed(GridSlot* slot) = 0;
};

class GridSlot : public SlotControl {
public:
    GridSlot(std::string kind, int64_t index, Player* player, GridSlotHost* host, float size);
    const char* kind() const override { return "GridSlot"; }
    GridSlotHost* grid_host = nullptr;
    void set_item(const std::string& type, const eng::Dict& stats, int64_t count, bool locked = false) override;
    bool accepts(const eng::Var& data) const override;
    void receive_drop(const eng::Var& data) override;
    eng::Var _get_drag_data(glm::vec2 pos) override;

protected:
    void on_pressed() override;
};

}  // namespace game::player_screens
