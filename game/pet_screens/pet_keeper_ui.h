/*
 * Declares one control that is both a node in the interface tree and, through PetKeeperView,
 * something callers can open and refresh without knowing this class. The current page is held as a
 * string and the chosen pets as uids, so this state lives apart from the widgets that show it.
 * Recycling, synthesis and batch synthesis are each split into a pressed and a confirmed handler,
 * with a dialog pointer to go with each pair. What a confirmed handler works on must come from the
 * fields, since it takes no argument.
 */
#pragma once
// The pet keeper's screen: a home menu (the keeper's quests, revive, storage, synthesis,
// recycle, the shop and the quest hand-in) and four service pages. It changes no pet data
// itself: every move is a roster operation, after which the page is rebuilt whole. The two
// tool rows with search fields sit outside the rebuilt body so that typing keeps focus.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/var.h"
#include "engine/ui/control.h"
#include "game/inventory/player_panels.h"
#include "game/pet_screens/pet_screen_widgets.h"

namespace eng::ui {
// Named here without their headers, because this header uses them only through pointers and
// references. A source file that calls into one of them has to include its full definition.
class Button;
class CheckButton;
class HBoxContainer;
class Label;
class LineEdit;
class OptionButton;
class TextureRect;
class VBoxContainer;
}  // namespace eng::ui

namespace game {

class ModalDialog;
class Player;

class PetKeeperUI : public eng::ui::Control, public PetKeeperView {
public:
    // Returned by kind(), so the node's kind and this constant cannot drift apart.
    static constexpr const char* NAME = "PetKeeperUI";
    static constexpr float AVATAR_SIZE = 44;
    static constexpr eng::ui::Color C_TEXT{0.92f, 0.94f, 0.98f, 1};
    static constexpr eng::ui::Color C_TITLE{1.0f, 0.85f, 0.45f, 1};
    static constexpr eng::ui::Color C_NAME{0.8f, 0.92f, 1.0f, 1};
    static constexpr eng::ui::Color C_HINT{0.7f, 0.74f, 0.82f, 1};
    static constexpr eng::ui::Color C_DEAD{0.95f, 0.55f, 0.5f, 1};
    static constexpr eng::ui::Color C_GOLD{1.0f, 0.85f, 0.35f, 1};
    static constexpr eng::ui::Color C_ACTIVE{0.6f, 1.0f, 0.66f, 1};
    static constexpr eng::ui::Color C_FAV{1.0f, 0.86f, 0.3f, 1};
    // storage
    static constexpr int STORE_PAGE_SIZE = 6;
    static constexpr float ROW_HEIGHT = 52, ROW_SEP = 5;
    // Six rows with the five gaps between them: 52 * 6 + 5 * 5 = 337. The 6 and the 5 are written
    // out, so a change to STORE_PAGE_SIZE has to be repeated here.
    static constexpr float LIST_HEIGHT = ROW_HEIGHT * 6 + ROW_SEP * 5;
    // synthesis
    static constexpr int SYNTH_POOL_COLS = 6;
    // A multiple of SYNTH_POOL_COLS, so a full page fills whole rows: 12 / 6 = 2.
    static constexpr int SYNTH_POOL_PAGE = 12;
    static constexpr int SYNTH_NAME_MAX = 4;
    static constexpr int SYNTH_MIN_PERCENT = 1, SYNTH_MAX_PERCENT = 3;

    PetKeeperUI();
    const char* kind() const override { return NAME; }

    // Public, so the code that creates the screen can assign it from outside.
    eng::NodeRef<Player> player;

    // Both overrides are reached through the PetKeeperView interface as well, so their signatures
    // have to follow that base class.
    void open_keeper() override;
    void refresh() override;

    // ---- the frame's services ---------------------------------------------------------------
    void _go_home();
    void _show_toast(const std::string& text);
    eng::Array _warehouse() const;
    // Static, as it works from the entry alone and needs neither a player nor a built screen.
    static std::string _race_name_of(const eng::Dict& entry);

    // ---- pages --------------------------------------------------------------------------------
    const std::string& page() const { return _page; }
    // page() hands out a reference to the live field. A caller that wants the page name from
    // before a change must copy it first, because the reference shows the new value afterwards.
    void _go_page(const std::string& page);
    // storage
    std::vector<eng::Dict> _filtered_pets(bool warehouse) const;
    void _on_store_pressed();
    void _on_retrieve_pressed();
    // recycle
    void _on_recycle_pressed(const std::string& uid);
    // Takes no uid, unlike the pressed handler before it, so the pet has to be remembered between
    // the two calls; _recycle_uid is the field that can carry it.
    void _on_recycle_confirmed();
    // synthesis
    void _on_goto_synth();
    void _on_synth_card_pressed(const std::string& uid);
    void _pick_for_synth(const std::string& uid);
    std::vector<eng::Dict> _synth_pool_entries() const;
    void _on_synth_clear(const std::string& which);
    void _on_synth_pressed();
    void _on_synth_confirmed();
    void _on_synth_batch_pressed();
    void _on_synth_batch_confirmed();

    // ---- what tests read ------------------------------------------------------------------------
    eng::ui::Label* title_label() const { return title_; }
    // These getters are const but give out non-const pointers, so a caller can still change the
    // widgets through them. Each pointer is null until the matching widget has been made.
    eng::ui::Label* gold_label() const { return gold_; }
    eng::ui::VBoxContainer* body() const { return body_; }
    eng::ui::HBoxContainer* storage_tools() const { return store_tools_; }
    eng::ui::HBoxContainer* synth_tools() const { return synth_tools_; }
    eng::ui::LineEdit* store_search() const { return store_search_; }
    eng::ui::OptionButton* store_sort() const { return store_sort_list_; }
    eng::ui::LineEdit* synth_search() const { return synth_search_; }
    eng::ui::OptionButton* synth_sort() const { return synth_sort_list_; }
    ModalDialog* recycle_dialog() const { return recycle_dialog_; }
    ModalDialog* synth_dialog() const { return synth_dialog_; }
    ModalDialog* batch_dialog() const { return batch_dialog_; }
    ModalDialog* batch_result_dialog() const { return batch_result_; }
    // The uid getters return references too. Keep a copy to compare a selection before and after
    // an action.
    const std::string& sel_store_uid() const { return _sel_store_uid; }
    const std::string& sel_bank_uid() const { return _sel_bank_uid; }
    int wh_page() const { return _wh_page; }
    int bank_page() const { return _bank_page; }
    const std::string& synth_main() const { return _synth_main_uid; }
    const std::string& synth_sub() const { return _synth_sub_uid; }
    const std::string& synth_result() const { return _synth_result_text; }

protected:
    void _ready() override;

private:
    void _build_frame();
    void _build_store_tools(eng::ui::VBoxContainer& column);
    void _build_synth_tools(eng::ui::VBoxContainer& column);
    void _build_dialogs();
    void _build_home();
    void _build_revive();
    void _build_storage();
    // One builder serves both storage columns; the flag tells them apart, as it does in
    // _filtered_pets.
    void _build_store_column(eng::ui::Control& parent, bool warehouse);
    void _build_recycle();
    void _build_synth();
    void _make_synth_slot(eng::ui::Control& parent, bool main);
    void _make_synth_card(eng::ui::Control& parent, const eng::Dict& entry);
    void _make_synth_preview(eng::ui::Control& parent);
    void _refresh_synth_btn(eng::ui::Button& synth, eng::ui::Button& batch);
    std::string _synth_pool_title(int n, int locked_n) const;
    std::string _synth_empty_text() const;
    bool _valid_synth_uid(const std::string& uid) const;
    // Dimming is off unless asked for, so ordinary rows can leave the last argument out.
    eng::ui::TextureRect* _make_avatar(eng::ui::Control& parent, const std::string& type_id, bool dimmed = false);

    std::string _page = "home";
    // Uids stay meaningful when a list is sorted or filtered anew, which a row index would not.
    // All of them start empty.
    std::string _sel_store_uid, _sel_bank_uid, _store_query;
    // A sort of 0 is not the same order everywhere: sort_store reads 0 as by name, while
    // sort_cards, which orders the synthesis pool, reads 0 as by power. The two indices must not
    // be swapped.
    int _store_sort = 0, _wh_page = 0, _bank_page = 0;
    std::string _recycle_uid;
    std::string _synth_main_uid, _synth_sub_uid, _sel_synth_uid, _synth_query;
    // An aptitude filter of 0 lets every pet through, because apt_range_match accepts any index
    // outside 1..4.
    int _synth_page = 0, _synth_sort = 0, _synth_apt = 0;
    bool _synth_fav_only = false;
    std::string _synth_result_text;
    bool _synth_result_good = false;
    // A member rather than a local, so icons already looked up outlive a rebuild of the page and
    // are not loaded again.
    pet_screen_widgets::AvatarCache avatars_;
    bool built_ = false;

    // Plain pointers that own nothing: the class declares no destructor to free them. They are
    // valid only as long as the widgets they point to exist.
    eng::ui::Label* title_ = nullptr;
    eng::ui::Label* gold_ = nullptr;
    eng::ui::VBoxContainer* body_ = nullptr;
    eng::ui::HBoxContainer* store_tools_ = nullptr;
    eng::ui::LineEdit* store_search_ = nullptr;
    eng::ui::OptionButton* store_sort_list_ = nullptr;
    eng::ui::HBoxContainer* synth_tools_ = nullptr;
    eng::ui::LineEdit* synth_search_ = nullptr;
    eng::ui::OptionButton* synth_sort_list_ = nullptr;
    eng::ui::OptionButton* synth_apt_list_ = nullptr;
    eng::ui::CheckButton* synth_fav_ = nullptr;
    ModalDialog* recycle_dialog_ = nullptr;
    ModalDialog* synth_dialog_ = nullptr;
    ModalDialog* batch_dialog_ = nullptr;
    ModalDialog* batch_result_ = nullptr;
};

}  // namespace game
