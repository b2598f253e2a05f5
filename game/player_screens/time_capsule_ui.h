#pragma once
// The time capsule's screen: the chest (3 columns, one cell for each of its 18 possible
// places, shown up to its capacity) beside the filled backpack slots (9 columns), two
// buttons and drag and drop both ways. The screen itself changes nothing: every move goes
// through the player's capsule and backpack operations, which write the chest at once and
// show their own toasts.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/player_screens/grid_slot.h"
#include "game/player/player_hud.h"

namespace eng::ui {
class Button;
class GridContainer;
class Label;
}  // namespace eng::ui

namespace game {

class Player;

class TimeCapsuleUI : public eng::ui::Control,
                      public TimeCapsuleView,
                      public PlayerPanel,
                      private player_screens::GridSlotHost {
public:
    static constexpr const char* NAME = "TimeCapsuleUI";
    static constexpr float SLOT_SIZE = 64;
    static constexpr int CAP_COLS = 3;
    static constexpr int INV_COLS = 9;
    static constexpr const char* KIND_CAPSULE = "capsule";
    static constexpr const char* KIND_INVENTORY = "inventory";
    static constexpr const char* DEPOSIT_TEXT = "存入胶囊";
    static constexpr const char* TAKE_TEXT = "取出到背包";
    static constexpr const char* INFO_NONE = "点一个格子选中它，或直接把物品拖到对面。";

    /// One cell of either grid; a bag cell shows whichever backpack slot the refresh gives it.
    class CapsuleSlot : public player_screens::GridSlot {
    public:
        CapsuleSlot(std::string kind, int64_t index, Player* player, TimeCapsuleUI* screen);
        const char* kind() const override { return "CapsuleSlot"; }
    };

    TimeCapsuleUI();
    const char* kind() const override { return NAME; }

    eng::NodeRef<Player> player;

    void refresh() override;
    void open_panel() override { refresh(); }
    void select_slot(CapsuleSlot* slot);
    void clear_selection();
    bool capsule_can_drop(const std::string& kind, int64_t idx, const eng::Var& data) const;
    void capsule_drop(const std::string& kind, int64_t idx, const eng::Var& data);

    void _on_deposit_pressed();
    void _on_take_pressed();

    std::string selected_kind() const { return _selected_kind; }
    int64_t selected_index() const { return _selected_index; }
    CapsuleSlot* capsule_cell(int i) const;
    /// The bag cells made so far (the hidden ones past the last filled slot included).
    const std::vector<CapsuleSlot*>& bag_cells() const { return _inv_cells; }
    eng::ui::Label* capsule_title() const { return cap_title_; }
    eng::ui::Label* usage_label() const { return usage_; }
    eng::ui::Label* info_label() const { return info_; }
    eng::ui::Button* deposit_button() const { return deposit_btn_; }
    eng::ui::Button* take_button() const { return take_btn_; }
    eng::ui::Button* close_button() const { return close_btn_; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    // The cells' host: the screen tracks its own selection by kind and index.
    bool grid_can_drop(const std::string& kind, int64_t index, const eng::Var& data) const override {
        return capsule_can_drop(kind, index, data);
    }
    void grid_drop(const std::string& kind, int64_t index, const eng::Var& data) override { capsule_drop(kind, index, data); }
    void grid_pressed(player_screens::GridSlot* slot) override;

    void build();
    void update_footer();
    void update_drop_targets();
    /// The selected entry as {type, stats, count}, empty when nothing (or an empty slot) is selected.
    eng::Dict selected_entry() const;

    std::string _selected_kind;
    int64_t _selected_index = -1;
    bool _drag_active = false;
    std::vector<CapsuleSlot*> _cap_cells;
    std::vector<CapsuleSlot*> _inv_cells;
    eng::ui::GridContainer* inv_grid_ = nullptr;
    eng::ui::Label* cap_title_ = nullptr;
    eng::ui::Label* usage_ = nullptr;
    eng::ui::Label* info_ = nullptr;
    eng::ui::Button* deposit_btn_ = nullptr;
    eng::ui::Button* take_btn_ = nullptr;
    eng::ui::Button* close_btn_ = nullptr;
};

}  // namespace game
