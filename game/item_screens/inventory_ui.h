#pragma once
// The inventory screen ("InventoryUI"): the hero's full-screen item panel. The six
// equipment cells around the turning hero, the stats, the gold, the backpack as a paged
// grid of cells followed by the cells still locked behind rewarded adverts, the item card
// of the selected cell and the actions on it (equip, use, unequip, drop, lock, tidy,
// compare), drag and drop between cells, and the unlock of the locked cells in order. It
// keeps no item data: every action is a call on the player, and the screen refills its
// cells from the player whenever the player reports a change. Its dialogs (detail sheet,
// compare table, unlock) are siblings drawn above it, at most one open at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/item_screens/slot_control.h"

namespace eng::ui {
class Button;
class GridContainer;
class HBoxContainer;
class Label;
class RichTextLabel;
class ScrollContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class CharacterPreview;
class ModalDialog;
class Player;

class InventoryUI : public eng::ui::Control, public PlayerPanel, public SlotHost {
public:
    static constexpr const char* NAME = "InventoryUI";
    static constexpr float SLOT_SIZE = 64;
    static constexpr int INV_COLS = 9;
    static constexpr int PAGE_SIZE = 27;
    static constexpr float INFO_PANEL_MAX_H = 200.0f;
    static constexpr float LEFT_PANEL_MIN_W = 440;
    static constexpr float FRAME_MARGIN = 40;
    static constexpr float BACKDROP_ALPHA = 0.6f;
    /// The six places in the order a refresh fills them.
    static constexpr std::string_view EQUIP_HANDS[6] = {"right", "left", "boots", "hat", "armor", "accessory"};

    InventoryUI();
    ~InventoryUI() override;
    const char* kind() const override { return "InventoryUI"; }

    /// Set before the screen joins the tree.
    eng::NodeRef<Player> player;

    // ---- what the player calls --------------------------------------------------------------
    void open_panel() override { refresh_gold(); }
    void refresh() override { refresh_gold(); }
    /// "金币 %d" of the player's gold.
    void refresh_gold();
    /// The full refresh (the player's `inventory_changed`).
    void _refresh();

    // ---- what the cells call ----------------------------------------------------------------
    void select_slot(SlotControl* slot) override;
    SlotControl* selected_slot() const override { return _selected_slot.get(); }
    void show_item_info(const std::string& type, const eng::Dict& stats, int64_t count, bool locked = false) override;
    void show_locked_slot_info() override;
    void show_unlock_dialog() override;
    void notify_locked_slot_order() override;

    // ---- dialogs ----------------------------------------------------------------------------
    /// Opens one of the screen's dialogs, closing the other one open.
    void show_modal(ModalDialog* dialog);
    /// The node the dialogs live in: the screen's parent, else the screen.
    eng::Node* _modal_host();
    ModalDialog* _open_dialog() const;

    // ---- the actions ------------------------------------------------------------------------
    void _on_equip_pressed();
    void _on_drop_pressed();
    void _on_lock_pressed();
    void _on_tidy_pressed();
    void _on_compare_btn_pressed();
    void _on_detail_btn_pressed();
    void _on_unlock_btn_pressed();
    void change_page(int delta);
    /// A bag item selected whose slot has an equipment place.
    bool _has_compare_target(std::string_view type) const;

    // ---- what tests and the other item screens read -------------------------------------------
    SlotControl* equip_slot(std::string_view hand) const;
    SlotControl* inv_slot(int64_t index) const;
    int64_t inv_slot_count() const { return int64_t(_inv_slots.size()); }
    std::vector<SlotControl*> locked_slots() const;
    /// The cells shown in the grid, in grid order.
    std::vector<SlotControl*> grid_cells() const;
    int page() const { return _page; }
    int page_count() const;
    /// Usable cells plus locked cells.
    int64_t grid_total() const;
    const std::string& selected_kind() const { return _selected_kind; }
    int64_t selected_index() const { return _selected_index; }
    const std::string& selected_hand() const { return _selected_hand; }
    bool use_btn_cooling() const { return _use_btn_cooling; }
    eng::ui::Button* main_button() const { return equip_btn_; }
    eng::ui::Button* drop_button() const { return drop_btn_; }
    eng::ui::Button* lock_button() const { return lock_btn_; }
    eng::ui::Button* compare_button() const { return compare_btn_; }
    eng::ui::Button* tidy_button() const { return tidy_btn_; }
    eng::ui::Button* detail_button() const { return detail_btn_; }
    eng::ui::Button* prev_page_button() const { return prev_btn_; }
    eng::ui::Button* next_page_button() const { return next_btn_; }
    eng::ui::Button* unlock_button() const { return unlock_btn_; }
    eng::ui::Control* page_bar() const { return page_bar_; }
    eng::ui::Label* page_label() const { return page_label_; }
    eng::ui::Label* gold_label() const { return gold_label_; }
    eng::ui::RichTextLabel* info_name() const { return info_name_; }
    eng::ui::Label* info_type() const { return info_type_; }
    eng::ui::RichTextLabel* info_stats() const { return info_stats_; }
    eng::ui::ScrollContainer* info_scroll() const { return info_scroll_; }
    eng::ui::Label* level_label() const { return level_label_; }
    eng::ui::GridContainer* stats_grid() const { return stats_grid_; }
    eng::ui::RichTextLabel* element_label() const { return elem_label_; }
    eng::ui::Label* unlock_tip() const { return unlock_tip_; }
    eng::ui::Label* unlock_note() const { return unlock_note_; }
    ModalDialog* detail_dialog() const;
    ModalDialog* compare_dialog() const;
    ModalDialog* unlock_dialog() const;
    eng::ui::GridContainer* detail_grid() const { return detail_grid_; }
    eng::ui::Label* detail_level_label() const { return detail_level_; }
    eng::ui::GridContainer* compare_grid() const;
    CharacterPreview* preview() const;

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void build();
    void build_left_panel(eng::ui::HBoxContainer& body);
    void build_right_panel(eng::ui::HBoxContainer& body);
    void build_dialogs();
    ModalDialog* _make_modal(const std::string& title, glm::vec2 min_size);
    void _on_visibility_changed();

    void _refresh_equip_slots();
    void _ensure_inv_slots();
    void _rebuild_grid();
    void _refresh_inv_slot(int64_t index);
    void _refresh_stats();
    void _refresh_stats_elem();
    void _refresh_detail_dialog();
    void _update_action_buttons();
    void _refresh_info_panel();
    void _update_drag_highlight();
    bool _use_cooling_now() const;
    void _fill_card(const std::string& name, const std::string& type_line, const std::string& stats);
    void _clear_selection();
    /// After a tidy: the cell now holding the selected record (or the stack it joined), or no
    /// selection where none holds it.
    void _follow_selection_after_tidy(const eng::Dict& record, const std::string& type, bool locked);

    // locked cells
    void _sync_locked_slots();
    void _refresh_locked_slots();
    bool _is_front_locked_selected() const;
    int64_t _next_locked_number() const;
    int64_t _next_locked_page() const;
    std::string _locked_order_text() const;

    std::unordered_map<std::string, eng::NodeRef<SlotControl>> _equip_slots;
    std::vector<eng::NodeRef<SlotControl>> _inv_slots;
    std::vector<eng::NodeRef<SlotControl>> _locked_slots;
    int _page = 0;
    eng::NodeRef<SlotControl> _selected_slot;
    std::string _selected_kind;
    int64_t _selected_index = -1;
    std::string _selected_hand;
    bool _use_btn_cooling = false;
    bool _drag_active = false;
    bool _locked_sel_consumed = false;
    eng::NodeRef<ModalDialog> _open_dialog_;
    bool built_ = false;
    /// The cells have been filled from the player once (built at its first opening, the screen
    /// fills them as it shows, and the start's deferred fill has nothing left to do).
    bool filled_ = false;

    eng::ui::Label* gold_label_ = nullptr;
    eng::ui::GridContainer* grid_ = nullptr;
    eng::ui::Control* page_bar_ = nullptr;
    eng::ui::Label* page_label_ = nullptr;
    eng::ui::Button* prev_btn_ = nullptr;
    eng::ui::Button* next_btn_ = nullptr;
    eng::ui::Button* tidy_btn_ = nullptr;
    eng::ui::Button* equip_btn_ = nullptr;
    eng::ui::Button* drop_btn_ = nullptr;
    eng::ui::Button* lock_btn_ = nullptr;
    eng::ui::Button* compare_btn_ = nullptr;
    eng::ui::Button* detail_btn_ = nullptr;
    eng::ui::ScrollContainer* info_scroll_ = nullptr;
    eng::ui::RichTextLabel* info_name_ = nullptr;
    eng::ui::Label* info_type_ = nullptr;
    eng::ui::RichTextLabel* info_stats_ = nullptr;
    eng::ui::Label* level_label_ = nullptr;
    eng::ui::GridContainer* stats_grid_ = nullptr;
    std::vector<eng::ui::Label*> stat_labels_;
    eng::ui::RichTextLabel* elem_label_ = nullptr;
    eng::NodeRef<CharacterPreview> preview_;

    eng::NodeRef<ModalDialog> detail_dialog_, compare_dialog_, unlock_dialog_;
    eng::ui::Label* detail_level_ = nullptr;
    eng::ui::GridContainer* detail_grid_ = nullptr;
    std::vector<eng::ui::Label*> detail_labels_;
    std::vector<eng::ui::Label*> detail_elem_labels_;
    eng::ui::Label* unlock_tip_ = nullptr;
    eng::ui::Label* unlock_note_ = nullptr;
    eng::ui::Button* unlock_btn_ = nullptr;
    /// Dialogs made while the screen joins its parent, added to the host at the frame's end.
    std::vector<std::unique_ptr<ModalDialog>> pending_dialogs_;
};

}  // namespace game
