/*
 * Shows a player's pets as controls that report back to one screen object. Slot cells and cards
 * each keep a raw pointer to the screen plus a key, a slot index or a pet uid, and the screen's
 * handlers take those same keys. Selection, page and the two pending confirmations are held as
 * plain values, so they don't depend on cells or cards that a rebuild replaces. The confirm
 * handlers take no argument, so the step that opens a dialog has to record its subject first.
 */
#pragma once
// The pet warehouse: the three battle slots, a paged grid of cards for every pet the player
// carries and a footer with the selected pet's summary and actions. The screen changes
// nothing but a pet's favourite mark: deploying, dismissing, unlocking slots, reviving,
// locking, releasing, expanding and hatching are the roster's operations, after which the
// screen rebuilds itself whole. Stored pets are only counted in the caption.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/pet_screens/pet_screen_widgets.h"

namespace eng::ui {
// The header holds these controls only by pointer, so forward declarations are enough; code that
// calls into them must include their own headers.
class Button;
class CheckButton;
class GridContainer;
class HBoxContainer;
class Label;
class LineEdit;
class MenuButton;
class OptionButton;
class TextureRect;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class ModalDialog;
class Player;

// Being both a control and a PlayerPanel lets the same object sit in the UI tree and be opened or
// refreshed through the panel interface.
class PetWarehouseUI : public eng::ui::Control, public PlayerPanel {
public:
    static constexpr const char* NAME = "PetWarehouseUI";
    static constexpr int GRID_COLS = 6;
    // Three full rows of GRID_COLS, 3 x 6 = 18. Changing the column count alone leaves the last
    // row of a full page uneven unless this stays a multiple of it.
    static constexpr int PAGE_SIZE = 18;
    // One shorter than CARD_NAME_MAX, as a slot cell is 92 wide against a card's 104.
    static constexpr int SLOT_NAME_MAX = 4;
    static constexpr int CARD_NAME_MAX = 5;
    static constexpr float CELL_W = 92, CELL_H = 112, SLOT_ICON = 52;
    // Six cards across take 6 x 104 = 624 before any gaps, so a wider card or another column
    // widens the whole grid.
    static constexpr float CARD_W = 104, CARD_H = 130, CARD_ICON = 56;
    static constexpr float AVATAR_SIZE = 76;
    static constexpr eng::ui::Color C_ACTIVE{0.6f, 1.0f, 0.66f, 1};
    static constexpr eng::ui::Color C_DEAD{0.95f, 0.55f, 0.5f, 1};
    static constexpr eng::ui::Color C_FAV{1.0f, 0.86f, 0.3f, 1};
    static constexpr eng::ui::Color C_SELECTED{0.5f, 0.9f, 1.0f, 1};
    static constexpr const char* NO_MATCH = "没有匹配的宠物（换换搜索词，或先去孵蛋）";
    static constexpr const char* NONE_SELECTED = "（未选中宠物）";

    /// A battle-slot cell: takes a pet card dropped on it.
    class SlotCell : public eng::ui::Control {
    public:
        SlotCell(PetWarehouseUI* ui, int slot_index);
        const char* kind() const override { return "PetSlotCell"; }
        // Non-owning back pointer; the cell must not outlive the screen.
        PetWarehouseUI* ui;
        int slot_index;
        // Answers whether the dragged data is acceptable, while _drop_data carries the drop out;
        // the screen's _slot_can_drop and _slot_drop form the same pair with the slot index added.
        bool _can_drop_data(glm::vec2 pos, const eng::Var& data) override;
        void _drop_data(glm::vec2 pos, const eng::Var& data) override;

    protected:
        void _gui_input(eng::InputEvent& event) override;
    };

    /// A pet's card in the grid: pressed, double-clicked or dragged.
    class PetCard : public eng::ui::Control {
    public:
        PetCard(PetWarehouseUI* ui, std::string uid);
        const char* kind() const override { return "PetCard"; }
        PetWarehouseUI* ui;
        // The card's own copy of the uid, taken by value, so it identifies the pet without
        // pointing into roster data.
        std::string uid;
        eng::Var _get_drag_data(glm::vec2 pos) override;

    protected:
        void _gui_input(eng::InputEvent& event) override;
    };

    PetWarehouseUI();
    const char* kind() const override { return NAME; }

    // A node reference rather than a raw pointer, so get the player afresh and test for null
    // before each use.
    eng::NodeRef<Player> player;

    void refresh() override;
    // Opening goes through the same path as any later refresh, so there is no separate first-show
    // state to keep in step.
    void open_panel() override { refresh(); }

    // ---- what the controls call -------------------------------------------------------------
    void _select(const std::string& uid);
    void _on_slot_pressed(int index);
    void _ask_unlock(int target);
    void _on_unlock_confirmed();
    bool _slot_can_drop(int index, const eng::Var& data) const;
    void _slot_drop(int index, const eng::Var& data);
    eng::Var _make_card_drag(const std::string& uid);
    // Receives no slot, unlike _on_deploy_menu, which receives only a slot and must take the pet
    // from the screen's own state.
    void _deploy_quick(const std::string& uid);
    void _fill_deploy_menu();
    void _on_deploy_menu(int slot);
    void _on_release_selected();
    void _on_release_confirmed();
    void _on_one_key_hatch();
    void _on_avatar_click();
    /// The filtered, sorted entries of the grid (all pages).
    std::vector<eng::Dict> _filtered_entries() const;

    // ---- what tests read -------------------------------------------------------------------
    const std::string& selected_uid() const { return _selected_uid; }
    int page() const { return _page; }
    SlotCell* slot_cell(int index) const;
    /// The cards of the page shown, in grid order.
    std::vector<PetCard*> cards() const;
    // This and the getters below hand out the raw member pointers, which start null, so they are
    // usable only once the controls have been built.
    eng::ui::Label* page_label() const { return page_label_; }
    eng::ui::Label* capacity_label() const { return capacity_; }
    eng::ui::LineEdit* search_field() const { return search_; }
    eng::ui::OptionButton* sort_list() const { return sort_; }
    eng::ui::OptionButton* apt_list() const { return apt_; }
    eng::ui::CheckButton* favourites_switch() const { return fav_only_; }
    eng::ui::MenuButton* deploy_button() const { return deploy_; }
    ModalDialog* unlock_dialog() const { return unlock_dialog_; }
    ModalDialog* release_dialog() const { return release_dialog_; }
    eng::ui::Label* unlock_text() const { return unlock_text_; }
    eng::ui::Label* release_text() const { return release_text_; }
    size_t avatar_cache_size() const { return avatars_.size(); }

protected:
    void _ready() override;

private:
    void _build_ui();
    void _build_unlock_dialog();
    void _build_release_dialog();
    void _rebuild_slots();
    void _make_slot_cell(int index);
    void _rebuild_grid();
    void _make_card(const eng::Dict& entry);
    void _refresh_footer();
    void _toast(const std::string& text);
    void _back_to_first_page();

    std::string _selected_uid;
    // Counted from 0. With 18 cards to a page, 40 matching pets need three pages, 0 to 2, the last
    // holding 4.
    int _page = 0;
    // Kept apart from _selected_uid, so the pet named in the release question need not follow a
    // later change of selection.
    std::string _release_uid;
    // -1 means no slot is pending, as 0 is already a real slot index.
    int _unlock_target = -1;
    // Belongs to the screen rather than to the cards, so its entries can outlast a rebuild of the
    // grid.
    pet_screen_widgets::AvatarCache avatars_;
    bool built_ = false;

    eng::ui::Label* capacity_ = nullptr;
    eng::ui::Label* slots_caption_ = nullptr;
    eng::ui::HBoxContainer* slots_row_ = nullptr;
    eng::ui::LineEdit* search_ = nullptr;
    eng::ui::OptionButton* sort_ = nullptr;
    eng::ui::OptionButton* apt_ = nullptr;
    eng::ui::CheckButton* fav_only_ = nullptr;
    eng::ui::GridContainer* grid_ = nullptr;
    eng::ui::Label* page_label_ = nullptr;
    eng::ui::HBoxContainer* footer_avatar_box_ = nullptr;
    eng::ui::Label* name_line_ = nullptr;
    eng::ui::Label* type_line_ = nullptr;
    eng::ui::Label* stats_line_ = nullptr;
    eng::ui::Label* equip_line_ = nullptr;
    eng::ui::Label* skills_line_ = nullptr;
    eng::ui::Button* rename_ = nullptr;
    eng::ui::Button* detail_ = nullptr;
    eng::ui::Button* favourite_ = nullptr;
    eng::ui::MenuButton* deploy_ = nullptr;
    eng::ui::Button* revive_ = nullptr;
    eng::ui::Button* lock_ = nullptr;
    eng::ui::Button* release_ = nullptr;
    ModalDialog* unlock_dialog_ = nullptr;
    eng::ui::Label* unlock_text_ = nullptr;
    ModalDialog* release_dialog_ = nullptr;
    eng::ui::Label* release_text_ = nullptr;
};

}  // namespace game
