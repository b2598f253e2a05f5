#pragma once
// The pet detail window ("PetDetailUI"): one owned pet by its uid, in five modal dialogs
// (detail, detailed stats, skill books, rename, compare). The detail dialog has a gear page
// (six gear cells around the turning pet, its stats, the player's bag beside it, the
// selected item's card and four actions) and a skill page (nine skill cells, the skills the
// gear brings, the skill books). It reads the pet's entry through the player and never
// writes it: every change goes through the player's pet roster.
//
// Files: pet_detail_ui.cpp (frame, gear page, bag, stats, cells, preview),
// pet_detail_info.cpp (item card, compare, actions, drop lighting, notices),
// pet_detail_skills.cpp (skill page, skill books, rename).

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/viewport_container.h"
#include "game/inventory/player_panels.h"
#include "game/item_screens/slot_control.h"

namespace eng {
class Node3D;
class SubViewport;
}  // namespace eng

namespace eng::ui {
class Button;
class GridContainer;
class HBoxContainer;
class Label;
class LineEdit;
class PanelContainer;
class RichTextLabel;
class ScrollContainer;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class ModalDialog;
class Player;
class PetDetailUI;

/// Takes every child out of `from` at once (so only new content is laid out and found) and
/// frees it at the end of the frame under `bin`, since a press may still be running in it.
void discard_children(eng::Node& from, eng::Node& bin);

/// A gear or bag cell of the window.
class PetSlot : public SlotControl {
public:
    PetSlot(std::string kind, int64_t index, std::string hand, Player* player, PetDetailUI* window, std::string uid);
    const char* kind() const override { return "PetSlot"; }

    std::string pet_uid;
    std::string equip_label;
    PetDetailUI* window = nullptr;

    void set_item(const std::string& type, const eng::Dict& stats, int64_t count, bool locked = false) override;
    bool accepts(const eng::Var& data) const override;
    void receive_drop(const eng::Var& data) override;
    /// The pet's level from its entry (1 without one).
    int64_t _pet_level() const;
};

/// One of the nine skill cells.
class PetSkillSlot : public eng::ui::Control {
public:
    static constexpr float SIZE = 64;
    PetSkillSlot(int index, PetDetailUI* window);
    const char* kind() const override { return "PetSkillSlot"; }

    std::string skill_id;
    int slot_index = 0;
    bool locked = false;
    bool selected = false;
    PetDetailUI* window = nullptr;

    void set_skill(const std::string& id);
    void set_locked(bool on);
    void set_selected(bool on);
    eng::ui::Label* lock_mark() const { return lock_mark_; }

protected:
    void _gui_input(eng::InputEvent& event) override;

private:
    void restyle();
    eng::ui::Panel* frame_ = nullptr;
    eng::ui::TextureRect* icon_ = nullptr;
    eng::ui::Label* lock_mark_ = nullptr;
};

/// The pet's model turning in a 3D world of its own (shared with the hero's preview).
class PetPreview : public eng::ui::SubViewportContainer {
public:
    static constexpr double PREVIEW_BOOST = 2.0;
    static constexpr double SPIN_SPEED = 0.6;
    PetPreview();
    const char* kind() const override { return "PetPreview"; }

    void set_pet_type(const std::string& type_id);
    const std::string& pet_type() const { return type_; }
    eng::Node3D* rig() const { return rig_.get(); }
    eng::SubViewport* view() const { return view_.get(); }
    bool spin = true;

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void rebuild_model();
    std::string type_;
    bool built_ = false;
    eng::NodeRef<eng::SubViewport> view_;
    eng::NodeRef<eng::Node3D> rig_;
};

class PetDetailUI : public eng::ui::Control, public PetDetailWindows, public PlayerPanel, public SlotHost {
public:
    static constexpr const char* NAME = "PetDetailUI";
    static constexpr float SLOT_SIZE = 64;
    static constexpr int INV_COLS = 9;
    static constexpr int PAGE_SIZE = 27;
    static constexpr float INFO_PANEL_MAX_H = 200.0f;
    static constexpr int SKILL_SLOT_COUNT = 9;
    static constexpr int SKILL_COLS = 3;
    static constexpr float BOOK_SCROLLBAR_W = 16;
    static constexpr std::array<std::string_view, 3> EQUIP_LEFT = {"hat", "left", "armor"};
    static constexpr std::array<std::string_view, 3> EQUIP_RIGHT = {"accessory", "right", "boots"};
    /// This window reads and sums gear in this order (armor before boots).
    static constexpr std::array<std::string_view, 6> EQUIP_HANDS = {"right", "left", "hat", "armor", "boots", "accessory"};
    static constexpr const char* SET_BONUS_COLOR = "#4ade80";
    static constexpr const char* LEVEL_SHORT_TEXT = "（等级不足）";
    static constexpr const char* LEVEL_SHORT_COLOR = "#ff4d4f";
    static constexpr const char* LOCK_COLOR = "#ffd15c";
    static constexpr const char* HEADER_COLOR = "#9aa0a6";

    PetDetailUI();
    ~PetDetailUI() override;
    const char* kind() const override { return "PetDetailUI"; }

    /// Set before the window joins the tree.
    eng::NodeRef<Player> player;

    // ---- the roles ----
    bool is_any_open() const override;
    void open(const std::string& uid) override;
    void close_all() override;
    void refresh() override;

    bool is_open() const;
    void open_rename(const std::string& uid);
    void close_rename();
    void _switch_page(const std::string& page);
    /// The stats of an entry (the summoned body's when it is out with this window's uid).
    eng::Dict _compute_stats(const eng::Dict& entry) const;
    void _update_occluders();
    void _on_detail_pressed();
    void _on_page_prev();
    void _on_page_next();

    // ---- item card, compare, actions (pet_detail_info.cpp) ----
    void select_slot(SlotControl* slot) override;
    SlotControl* selected_slot() const override;
    void show_item_info(const std::string& type, const eng::Dict& stats, int64_t count, bool locked = false) override;
    bool _has_compare_target(const std::string& type) const;
    std::string _pet_hand_for(const std::string& type) const;
    std::string _compare_slot_label(const std::string& type) const;
    eng::Dict _pet_equipped_stats_for(const std::string& type) const;
    int64_t _pet_set_piece_count(const std::string& set_id) const;
    void _update_action_buttons();
    void _on_equip_pressed();
    void _on_unequip_pressed();
    void _on_use_pressed();
    void _on_compare_pressed();
    void _show_notice(const std::string& msg, std::string_view kind = "info");
    void _update_drop_targets();

    // ---- skill page, books, rename (pet_detail_skills.cpp) ----
    void select_skill_slot(PetSkillSlot* cell);
    void _show_skill_info(const std::string& id, bool locked = false);
    std::vector<int64_t> _skill_book_indices() const;
    bool _has_any_skill_book() const { return !_skill_book_indices().empty(); }
    void _on_learn_pressed();
    void _on_pick_book(int64_t index);
    void _refresh_books();
    void _show_book_info(int64_t index);
    void _on_confirm_learn();
    void _on_rename_pressed();
    void _on_rename_confirm();
    void _refresh_rename_validity();

    // ---- state (read by tests and the player) ----
    std::string _uid;
    std::string _view = "gear";
    int _inv_page = 0;
    std::map<std::string, PetSlot*, std::less<>> _equip_slots;
    std::vector<PetSlot*> _inv_slots;
    std::map<std::string, eng::ui::Label*, std::less<>> _base_labels;
    std::map<std::string, eng::ui::Label*, std::less<>> _detail_labels;
    std::vector<PetSkillSlot*> _skill_slots;
    eng::NodeRef<PetPreview> _preview;
    bool _occluders_hidden = false;
    eng::NodeRef<eng::ui::Control> _selected_slot;
    std::string _selected_kind;
    bool _drag_active = false;
    int64_t _book_selected_idx = -1;

    ModalDialog* detail_dialog() const { return dialogs_[0]; }
    ModalDialog* stats_dialog() const { return dialogs_[1]; }
    ModalDialog* books_dialog() const { return dialogs_[2]; }
    ModalDialog* rename_dialog() const { return dialogs_[3]; }
    ModalDialog* compare_dialog() const { return dialogs_[4]; }

    // The widgets tests press and read.
    eng::ui::Label* title_ = nullptr;
    eng::ui::Button* rename_btn_ = nullptr;
    eng::ui::Button* back_btn_ = nullptr;
    eng::ui::Button* skills_btn_ = nullptr;
    eng::ui::Control* gear_col_ = nullptr;
    eng::ui::Control* bag_col_ = nullptr;
    eng::ui::Control* skill_col_ = nullptr;
    eng::ui::Control* page_bar_ = nullptr;
    eng::ui::Label* page_label_ = nullptr;
    eng::ui::Button* prev_btn_ = nullptr;
    eng::ui::Button* next_btn_ = nullptr;
    eng::ui::GridContainer* inv_grid_ = nullptr;
    eng::ui::ScrollContainer* info_scroll_ = nullptr;
    eng::ui::RichTextLabel* info_name_ = nullptr;
    eng::ui::Label* info_type_ = nullptr;
    eng::ui::RichTextLabel* info_body_ = nullptr;
    eng::ui::Button* equip_btn_ = nullptr;
    eng::ui::Button* unequip_btn_ = nullptr;
    eng::ui::Button* compare_btn_ = nullptr;
    eng::ui::Button* use_btn_ = nullptr;
    eng::ui::Button* learn_btn_ = nullptr;
    eng::ui::Label* level_label_ = nullptr;
    eng::ui::Label* detail_level_label_ = nullptr;
    eng::ui::VBoxContainer* extra_list_ = nullptr;
    eng::ui::RichTextLabel* skill_info_ = nullptr;
    eng::ui::VBoxContainer* book_list_ = nullptr;
    eng::ui::ScrollContainer* book_scroll_ = nullptr;
    eng::ui::Label* book_info_ = nullptr;
    eng::ui::Button* confirm_learn_btn_ = nullptr;
    eng::ui::LineEdit* rename_field_ = nullptr;
    eng::ui::Label* rename_hint_ = nullptr;
    eng::ui::Button* rename_ok_btn_ = nullptr;
    eng::ui::Button* rename_cancel_btn_ = nullptr;
    eng::ui::VBoxContainer* compare_box_ = nullptr;

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void _build_detail_content();
    void _build_stats_content();
    void _build_skill_column(eng::ui::Control& parent);
    void _build_rename_content();
    void _build_books_content();
    void _refresh_gear(const eng::Dict& entry);
    void _refresh_inventory();
    void _rebuild_inv_grid();
    void _refresh_stats_dialog();
    void _refresh_info_panel();
    void _refresh_skills();
    void _refresh_extra_skill_list();
    void _on_inventory_changed();
    std::string stat_text(std::string_view key, const eng::Dict& s, bool detail) const;
    eng::Dict entry() const;

    std::array<ModalDialog*, 5> dialogs_{};
};

}  // namespace game
