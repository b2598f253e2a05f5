/*
 * Lets the player give up equipment pieces or a pet for the quest that quest_turnin reports as
 * due. Pieces move between the bag and the turn-in cells and can be taken back, while a pet leaves
 * only after a confirm dialog. build() makes every fixed widget once from _ready(); refresh() then
 * reads the due quest, keeps its stage in _stage, fills the grid that suits the stage kind and
 * ends with the footer. Clicks and drops share one path: they change the selection or call
 * quest_turnin, then redraw. Items are selected by cell kind and index, pets by uid, which is
 * looked up again at each use.
 */
#include "game/player_screens/quest_turnin_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/codex/codex_state.h"
#include "game/hud/hud_images.h"
#include "game/hud/screen_frame.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/inventory/quest_turnin.h"
#include "game/item_screens/modal_dialog.h"
#include "game/items/item_db.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/quests/quest_view.h"

namespace game::player_screens {

namespace {

using namespace eng::ui;

constexpr Color HEADING{0.85f, 0.88f, 0.95f, 1.0f};
constexpr Color CAPTION{0.72f, 0.74f, 0.8f, 1.0f};
constexpr Color NEED_COLOR{0.85f, 0.85f, 0.9f, 0.8f};
constexpr float BACKDROP_ALPHA = 0.6f;
constexpr float FRAME_MARGIN = 24;
constexpr int TITLE_FONT = 22;
constexpr int HEADING_FONT = 17;
constexpr int CAPTION_FONT = 13;
constexpr int INFO_FONT = 14;
constexpr int NEED_FONT = 11;
constexpr int CELL_GAP = 4;
constexpr const char* IDEOGRAPHIC_SPACE = "\u3000";
constexpr const char* SET_TIP = "拖进来 = 上交；拖回背包 = 取回（交齐之前都能反悔）";
constexpr const char* PET_TIP = "拖进左边提交格，或点右侧宠物选它（交齐之前都能反悔）";

using screen_frame::add_column;
using screen_frame::add_grid;
using screen_frame::add_row;

bool is_set_stage(const eng::Dict& stage) { return eng::text(stage, "kind") == "turn_in_set"; }
bool is_pet_stage(const eng::Dict& stage) { return eng::text(stage, "kind") == "turn_in_pet"; }

/// The stage's piece types, in order; anything but texts reads as an empty piece.
std::vector<std::string> pieces_of(const eng::Dict& stage) {
    // A non-text entry still takes a place in the result, because the position in this list is
    // also the index of the turn-in cell for that piece.
    std::vector<std::string> out;
    for (const eng::Var& v : eng::array_of(stage, "pieces")) out.push_back(v.is_text() ? v.as_text() : std::string());
    return out;
}

// Above zero, the stage collects that many different kinds of pet and the synthesis count is not
// tested. Zero, which a missing or negative value also gives, means one pet judged by min_synth().
int64_t distinct_need(const eng::Dict& stage) { return std::max<int64_t>(0, eng::whole(stage, "distinct_types", 0)); }
// Never below 1, so a stage with a missing, zero or negative minimum still asks for a pet
// synthesised at least once.
int64_t min_synth(const eng::Dict& stage) { return std::max<int64_t>(1, eng::whole(stage, "min_synth", 1)); }

bool holds_text(const eng::Array& list, std::string_view value) {
    for (const eng::Var& v : list)
        if (v.is_text() && v.text_ref() == value) return true;
    return false;
}

bool excluded(const eng::Dict& stage, std::string_view type) { return holds_text(eng::array_of(stage, "exclude"), type); }

// A missing, zero or negative count reads as 1, so a record that exists is shown as at least one
// item.
int64_t count_of(const eng::Dict& record) { return std::max<int64_t>(1, eng::whole(record, "count", 1)); }
int64_t level_of(const eng::Dict& entry) { return eng::whole(entry, "level", 1); }

// Gives an empty dict for a null player, an empty uid or a pet that is not in the warehouse;
// callers test empty() for all three. The early return on an empty uid keeps "nothing chosen" from
// matching a warehouse entry that has no uid.
eng::Dict pet_by_uid(const Player* p, const std::string& uid) {
    if (!p || uid.empty()) return {};
    for (const eng::Var& v : p->_pet_warehouse)
        if (v.is_dict() && eng::text(v.as_dict(), "uid") == uid) return v.as_dict();
    return {};
}

}  // namespace

// ---- the item cell --------------------------------------------------------------------------------

QuestTurnInUI::TurnInSlot::TurnInSlot(std::string kind, int64_t index, Player* player, QuestTurnInUI* owner)
    : GridSlot(std::move(kind), index, player, owner, SLOT_SIZE) {
    // The caption covers the whole cell, so it ignores the mouse to let presses and drags reach
    // the cell itself. It stays hidden until set_need() gets a name.
    need_ = make_child<Label>("Need");
    need_->set_full_rect(2);
    need_->set_font_size(NEED_FONT);
    need_->set_font_color(NEED_COLOR);
    need_->set_horizontal_alignment(HAlign::Center);
    need_->set_vertical_alignment(VAlign::Center);
    need_->set_autowrap_mode(AutowrapMode::Char);
    need_->mouse_filter = MouseFilter::Ignore;
    need_->hide();
}

void QuestTurnInUI::TurnInSlot::set_need(const std::string& name) {
    need_->set_text(name.empty() ? std::string() : "要\n" + name);
    need_->set_visible(!name.empty());
}

// ---- the pet cell ---------------------------------------------------------------------------------

QuestTurnInUI::TurnInPetSlot::TurnInPetSlot(bool target, QuestTurnInUI* screen)
    : eng::ui::Control(target ? "PetTarget" : "PetSlot"), slot_kind(target ? KIND_PET : KIND_PETBAG), is_target(target),
      ui_ref(screen) {
    // The cell takes the mouse itself and each child ignores it, so a press on the picture or the
    // text still arrives in _gui_input().
    set_custom_minimum_size({PET_SLOT_W, PET_SLOT_H});
    mouse_filter = MouseFilter::Stop;
    frame_ = make_child<Panel>("Frame");
    frame_->set_full_rect();
    frame_->mouse_filter = MouseFilter::Ignore;
    picture_ = make_child<TextureRect>("Picture");
    // Half of the width left over by the 56 wide picture goes on each side, which centres it.
    picture_->set_position({(PET_SLOT_W - 56) / 2, 4});
    picture_->set_size({56, 56});
    picture_->expand_mode = ExpandMode::IgnoreSize;
    picture_->stretch_mode = StretchMode::KeepAspectCentered;
    picture_->mouse_filter = MouseFilter::Ignore;
    name_ = make_child<Label>("Name", "（空）");
    name_->set_position({2, 62});
    name_->set_size({PET_SLOT_W - 4, 20});
    name_->set_font_size(13);
    name_->set_horizontal_alignment(HAlign::Center);
    name_->set_clip_text(true);
    name_->mouse_filter = MouseFilter::Ignore;
    meta_ = make_child<Label>("Meta");
    meta_->set_position({2, 82});
    meta_->set_size({PET_SLOT_W - 4, 18});
    meta_->set_font_size(11);
    meta_->set_font_color(CAPTION);
    meta_->set_horizontal_alignment(HAlign::Center);
    meta_->mouse_filter = MouseFilter::Ignore;
    // Has to come after frame_ is made, since it styles that panel. set_drop_target() skips calls
    // that change nothing, so the first plain style must be set here.
    refresh_style();
}

void QuestTurnInUI::TurnInPetSlot::set_pet(const eng::Dict& entry) {
    if (entry.empty()) {
        // An empty pet_uid is what marks the cell as empty: clicks on it do nothing and no drag
        // can start from it.
        pet_uid.clear();
        picture_->set_texture(nullptr);
        name_->set_text("（空）");
        meta_->set_text("");
        return;
    }
    pet_uid = eng::text(entry, "uid");
    picture_->set_texture(ui_ref ? ui_ref->pet_picture(eng::text(entry, "type")) : nullptr);
    name_->set_text(pet_db::display_name(entry));
    meta_->set_text(eng::format("Lv%d · +%d", level_of(entry), pet_db::synth_count(entry)));
}

// Replaces the level line until the next set_pet(), so it must be called after set_pet() and not
// before.
void QuestTurnInUI::TurnInPetSlot::set_meta(const std::string& text) { meta_->set_text(text); }

void QuestTurnInUI::TurnInPetSlot::set_drop_target(bool on) {
    // update_drop_targets() calls this for each frame of a drag. Returning when nothing changed
    // avoids building a new style box every time.
    if (on == _drop_target) return;
    _drop_target = on;
    refresh_style();
}

void QuestTurnInUI::TurnInPetSlot::refresh_style() {
    frame_->add_theme_stylebox_override("panel", _drop_target ? make_flat_style(DROP_FILL, 6, 3, DROP_BORDER)
                                                              : make_flat_style(FILL, 6, 2, BORDER));
    frame_->queue_redraw();
}

void QuestTurnInUI::TurnInPetSlot::_gui_input(eng::InputEvent& event) {
    if (!is_primary_press(event)) return;
    // The press is consumed before the owner is checked, so it goes no further even when the cell
    // has no owner or holds no pet.
    accept_event();
    if (!ui_ref) return;
    // The two roles of the class part here: a press on the target undoes the choice, a press on a
    // filled bag cell makes that pet the choice.
    if (is_target) ui_ref->_on_pet_slot_clicked();
    else if (!pet_uid.empty()) ui_ref->_on_select_pet(pet_uid);
}

eng::Var QuestTurnInUI::TurnInPetSlot::_get_drag_data(glm::vec2) {
    // The target cell was emptied by the press that would begin its drag.
    if (is_target || pet_uid.empty()) return eng::Var();
    auto preview = std::make_unique<Control>("DragPreview");
    preview->mouse_filter = MouseFilter::Ignore;
    auto* pic = preview->make_child<TextureRect>("Icon", picture_->get_texture());
    pic->expand_mode = ExpandMode::IgnoreSize;
    pic->stretch_mode = StretchMode::KeepAspectCentered;
    pic->set_size({SlotControl::DRAG_PREVIEW_SIZE, SlotControl::DRAG_PREVIEW_SIZE});
    // Shifting by half the size in both directions centres the picture on the preview's origin
    // instead of hanging it from its corner.
    pic->set_position({-SlotControl::DRAG_PREVIEW_SIZE / 2, -SlotControl::DRAG_PREVIEW_SIZE / 2});
    pic->modulate.a = SlotControl::DRAG_PREVIEW_ALPHA;
    pic->mouse_filter = MouseFilter::Ignore;
    set_drag_preview(std::move(preview));
    // The uid alone identifies the pet. Bag cells are thrown away and made again by
    // rebuild_pet_bag(), so a cell index would not be a lasting reference, and source_index is a
    // fixed 0.
    return eng::Dict{{"uid", pet_uid}, {"source_kind", KIND_PETBAG}, {"source_index", 0}};
}

bool QuestTurnInUI::TurnInPetSlot::_can_drop_data(glm::vec2, const eng::Var& data) {
    return ui_ref && ui_ref->turnin_can_drop(slot_kind, 0, data);
}

void QuestTurnInUI::TurnInPetSlot::_drop_data(glm::vec2, const eng::Var& data) {
    if (ui_ref) ui_ref->turnin_drop(slot_kind, 0, data);
}

// ---- building -------------------------------------------------------------------------------------

QuestTurnInUI::QuestTurnInUI() : eng::ui::Control(NAME) {}

void QuestTurnInUI::_ready() {
    eng::ui::Control::_ready();
    screen_frame::make_full_view(*this);
    // The widgets must exist before the handlers below are connected, because both the visibility
    // and the inventory handler end in refresh().
    build();
    // Every opening starts with nothing selected or chosen.
    visibility_changed.connect([this] {
        if (!is_visible()) return;
        // The pet goes first because clear_selection() redraws the footer, which reads the chosen
        // pet on a pet stage.
        _sel_pet_uid.clear();
        clear_selection();
        refresh();
    }, this);
    // This is the one place where the signal is connected, so player must be set before the node
    // becomes ready for the screen to follow inventory changes.
    if (Player* p = player.get()) p->inventory_changed.connect([this] { refresh(); }, this);
    if (eng::SceneTree* t = tree()) {
        // The deferred call may run after this node is gone, so it holds a NodeRef and checks it
        // instead of capturing this.
        const eng::NodeRef<QuestTurnInUI> self(this);
        t->call_deferred([self] {
            if (QuestTurnInUI* ui = self.get()) ui->refresh();
        });
    }
}

void QuestTurnInUI::build() {
    const screen_frame::Frame frame = screen_frame::add_frame(
        *this, "任务上交", {.backdrop_alpha = BACKDROP_ALPHA, .margin = {FRAME_MARGIN, FRAME_MARGIN}, .title_font = TITLE_FONT});
    VBoxContainer* outer = frame.column;
    HBoxContainer* head = frame.title_row;
    title_ = frame.title;
    title_->set_h_size_flags(SIZE_EXPAND_FILL);
    close_btn_ = head->add_child(ui_widgets::make_close_button());
    close_btn_->pressed.connect([this] {
        // Closing goes through quest_turnin, the same way refresh() closes the screen when nothing
        // is due, rather than hiding the node directly.
        if (Player* p = player.get()) quest_turnin::set_open(*p, false);
    }, this);

    hint_ = ui_widgets::add_label(*outer, "Hint", "", CAPTION_FONT, CAPTION);
    hint_->set_autowrap_mode(AutowrapMode::Char);

    HBoxContainer* body = add_row(*outer, "Body", 20);
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    VBoxContainer* left = add_column(*body, "TurnInColumn", 6);
    ui_widgets::add_label(*left, "TurnInTitle", "提交格", HEADING_FONT, HEADING);
    turnin_grid_ = add_grid(*left, "TurnInGrid", TURNIN_COLS);
    // The pet target shares the column with the piece grid. Both are built once and refresh()
    // shows the one that fits the stage.
    pet_target_ = left->add_child(std::make_unique<TurnInPetSlot>(true, this));
    pet_target_->set_h_size_flags(SIZE_SHRINK_CENTER);
    pet_target_->hide();
    tip_ = ui_widgets::add_label(*left, "Tip", SET_TIP, CAPTION_FONT, CAPTION);
    tip_->set_autowrap_mode(AutowrapMode::Char);
    // Makes the wrapped tip as wide as the grid above it, counting one gap per column.
    tip_->set_custom_minimum_size({TURNIN_COLS * (SLOT_SIZE + CELL_GAP), 0});

    VBoxContainer* right = add_column(*body, "BagColumn", 6);
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    right_heading_ = ui_widgets::add_label(*right, "BagTitle", "背包", HEADING_FONT, HEADING);
    auto* scroll = screen_frame::add_scroll(*right, "BagScroll");
    scroll->set_h_size_flags(SIZE_EXPAND_FILL);
    VBoxContainer* lists = add_column(*scroll, "Lists", 4);
    inv_grid_ = add_grid(*lists, "BagGrid", INV_COLS);
    pet_grid_ = add_grid(*lists, "PetGrid", PET_COLS);
    pet_grid_->hide();
    pet_hint_ = ui_widgets::add_label(*lists, "PetHint", "", CAPTION_FONT, CAPTION);
    pet_hint_->hide();

    HBoxContainer* footer = add_row(*outer, "Footer", 12);
    info_ = ui_widgets::add_label(*footer, "Info", "点一个格子选中它", INFO_FONT, Color(1, 1, 1, 1));
    info_->set_h_size_flags(SIZE_EXPAND_FILL);
    info_->set_vertical_alignment(VAlign::Center);
    info_->set_autowrap_mode(AutowrapMode::Char);
    put_take_btn_ = footer->make_child<Button>("PutTakeButton", PUT_TEXT);
    ui_widgets::apply_action_button_style(*put_take_btn_);
    put_take_btn_->pressed.connect([this] { _on_put_take_pressed(); }, this);
    hand_in_btn_ = footer->make_child<Button>("HandInButton", HAND_IN_TEXT);
    ui_widgets::apply_action_button_style(*hand_in_btn_);
    hand_in_btn_->pressed.connect([this] { _on_hand_in_pressed(); }, this);
    hand_in_btn_->hide();

    build_confirm();
    ui_widgets::drop_keyboard_focus(*this);
}

// The dialog holds no pet of its own. _on_hand_in_pressed() writes its text, and
// _on_confirm_pressed() acts on _sel_pet_uid as it stands at that moment.
void QuestTurnInUI::build_confirm() {
    confirm_ = add_child(std::make_unique<ModalDialog>(CONFIRM_NAME));
    confirm_->setup("上交宠物", {420, 0});
    confirm_text_ = ui_widgets::add_label(*confirm_->content(), "Text", "", 16, Color(1, 1, 1, 1));
    confirm_text_->set_autowrap_mode(AutowrapMode::Char);
    confirm_text_->set_custom_minimum_size({380, 0});
    HBoxContainer* buttons = add_row(*confirm_->content(), "Buttons", 12);
    confirm_btn_ = buttons->make_child<Button>("ConfirmButton", "确认上交");
    ui_widgets::apply_action_button_style(*confirm_btn_);
    confirm_btn_->pressed.connect([this] { _on_confirm_pressed(); }, this);
    cancel_btn_ = buttons->make_child<Button>("CancelButton", "取消");
    ui_widgets::apply_action_button_style(*cancel_btn_);
    // Cancelling leaves _sel_pet_uid alone, so the pet stays in the target cell and can be handed
    // in without choosing it again.
    cancel_btn_->pressed.connect([this] { confirm_->close_modal(); }, this);
    confirm_->hide();
}

// ---- refresh --------------------------------------------------------------------------------------

void QuestTurnInUI::refresh() {
    Player* p = player.get();
    // title_ is set in build(), so a call that comes before the widgets exist is ignored.
    if (!p || !title_) return;
    const std::string id = quest_turnin::due_id();
    const eng::Dict stage = id.empty() ? eng::Dict() : quest_system::turnin_spec(id);
    if (id.empty() || eng::text(stage, "kind").empty()) {
        // With no due quest, or a stage without a kind, there is nothing to draw. The screen is
        // closed only if it is showing, so refreshes while hidden do not touch the open state.
        if (is_visible()) quest_turnin::set_open(*p, false);
        return;
    }
    // Must be stored before the footer is updated: the footer, the confirm text and the drop
    // checks all read _stage and not the quest system.
    _stage = stage;
    const bool set_stage = is_set_stage(stage);
    const bool pet_stage = is_pet_stage(stage);
    const quest_system::QuestView quest = quest_system::view(id);
    title_->set_text(eng::format("%s · %s", quest.name, quest.chain_text));
    std::string label = eng::text(stage, "label");
    if (label.empty()) label = pet_stage ? "上交一只宠物" : "上交一套套装";
    hint_->set_text(label + IDEOGRAPHIC_SPACE + quest.stage_hint);

    turnin_grid_->set_visible(set_stage);
    inv_grid_->set_visible(set_stage);
    pet_target_->set_visible(pet_stage);
    pet_grid_->set_visible(pet_stage);
    right_heading_->set_text(pet_stage ? "宠物背包" : "背包");
    tip_->set_text(pet_stage ? PET_TIP : SET_TIP);

    if (set_stage) {
        pet_hint_->hide();
        rebuild_set_stage(stage);
    } else {
        // Item cells are hidden and kept, since rebuild_set_stage() reuses them. Hidden cells are
        // also left out of the drop highlight.
        for (TurnInSlot* cell : _turnin_cells) cell->hide();
        for (TurnInSlot* cell : _inv_cells) cell->hide();
    }
    if (pet_stage) {
        // The uid is resolved again on each refresh, so a pet that has left the warehouse gives an
        // empty entry and blanks the cell.
        pet_target_->set_pet(chosen_entry());
        rebuild_pet_bag(stage);
    } else {
        for (TurnInPetSlot* cell : _pet_cells) {
            // Hidden at once because queue_free() is a delayed removal. Clearing the list
            // afterwards keeps later loops from touching cells that are on their way out.
            cell->hide();
            cell->queue_free();
        }
        _pet_cells.clear();
    }
    update_footer();
}

void QuestTurnInUI::rebuild_set_stage(const eng::Dict& stage) {
    Player* p = player.get();
    const std::vector<std::string> pieces = pieces_of(stage);
    const eng::Array placed = quest_turnin::due_items();
    // Cells are only ever added, and surplus ones are hidden below. Going from 3 pieces to 5
    // creates indexes 3 and 4; going back to 3 hides those two.
    while (_turnin_cells.size() < pieces.size()) {
        const int64_t i = int64_t(_turnin_cells.size());
        auto* cell = turnin_grid_->add_child(std::make_unique<TurnInSlot>(KIND_TURNIN, i, p, this));
        cell->set_name(eng::format("Piece%d", i));
        _turnin_cells.push_back(cell);
    }
    for (size_t i = 0; i < _turnin_cells.size(); ++i) {
        TurnInSlot* cell = _turnin_cells[i];
        cell->set_visible(i < pieces.size());
        if (i >= pieces.size()) continue;
        const std::string& piece = pieces[i];
        cell->set_need(piece.empty() ? std::string() : item_db::get_equip_name(piece));
        eng::Dict record;
        // Placed items are matched by type, not by position, because due_items() need not follow
        // the order of the pieces. The first match fills the cell.
        for (const eng::Var& v : placed)
            if (v.is_dict() && !piece.empty() && eng::text(v.as_dict(), "type") == piece) {
                record = v.as_dict();
                break;
            }
        if (record.empty()) cell->set_item("", eng::Dict(), 0);
        else cell->set_item(piece, eng::dict_of(record, "stats"), count_of(record));
    }

    size_t shown = 0;
    // Bounded by both the capacity and the real array size, so neither a larger capacity nor a
    // longer array leads to a slot outside the other.
    const int64_t slots = std::min(p->inventory_capacity, p->inventory.size());
    for (int64_t slot = 0; slot < slots; ++slot) {
        const eng::Var& v = p->inventory[size_t(slot)];
        if (!v.is_dict()) continue;
        const eng::Dict record = v.as_dict();
        const std::string type = eng::text(record, "type");
        if (type.empty()) continue;
        // Filled slots are packed together without gaps, and cells are created only when the
        // existing ones run out. With items in slots 0, 3 and 7, cells 0, 1 and 2 are used and
        // carry slot_index 0, 3 and 7.
        if (shown == _inv_cells.size()) {
            auto* cell = inv_grid_->add_child(std::make_unique<TurnInSlot>(KIND_INVENTORY, -1, p, this));
            cell->set_name(eng::format("Bag%d", int64_t(shown)));
            _inv_cells.push_back(cell);
        }
        TurnInSlot* cell = _inv_cells[shown++];
        // The cell's place in the grid differs from its inventory slot, so the real slot is
        // written on every rebuild. Selection and place() work with this number.
        cell->slot_index = slot;
        cell->show();
        cell->set_item(type, eng::dict_of(record, "stats"), count_of(record), p->is_item_locked(slot));
    }
    for (size_t k = shown; k < _inv_cells.size(); ++k) {
        // A hidden spare cell gets -1 so that it no longer refers to a slot it showed earlier.
        _inv_cells[k]->hide();
        _inv_cells[k]->slot_index = -1;
    }
}

void QuestTurnInUI::rebuild_pet_bag(const eng::Dict& stage) {
    Player* p = player.get();
    // Unlike the item cells, pet cells are made anew on each refresh. The chosen pet survives this
    // because it is kept as a uid on the screen, not in a cell.
    for (TurnInPetSlot* cell : _pet_cells) {
        cell->hide();
        cell->queue_free();
    }
    _pet_cells.clear();
    const int64_t per_kind = distinct_need(stage);
    const int64_t need = min_synth(stage);
    const eng::Array handed = quest_turnin::due_pet_types();
    for (const eng::Var& v : p->_pet_warehouse) {
        if (!v.is_dict()) continue;
        const eng::Dict entry = v.as_dict();
        if (eng::flag(entry, "dead")) continue;
        const std::string type = eng::text(entry, "type");
        // The test depends on the stage. When collecting kinds, only the excluded types drop out;
        // otherwise the synthesis count decides, so with a minimum of 3 a +2 pet is skipped and a
        // +3 pet is listed.
        if (per_kind > 0 ? excluded(stage, type) : pet_db::synth_count(entry) < need) continue;
        auto* cell = pet_grid_->add_child(std::make_unique<TurnInPetSlot>(false, this));
        cell->set_name(eng::format("Pet%d", int64_t(_pet_cells.size())));
        cell->set_pet(entry);
        // Pets of a kind already handed in stay in the list with a mark. Choosing one is possible,
        // but the footer then disables the hand-in button.
        if (per_kind > 0 && holds_text(handed, type)) cell->set_meta("已交");
        _pet_cells.push_back(cell);
    }
    pet_hint_->set_visible(_pet_cells.empty());
    // The text is set even when the hint is hidden; it shows only if no pet passed the filters
    // above.
    pet_hint_->set_text(per_kind > 0 ? std::string("（背包里没有可提交的动物宠物，史莱姆与平台勇者除外）")
                                     : eng::format("（没有合成≥%d 的宠物，先去宠物合成）", need));
}

// ---- footer ---------------------------------------------------------------------------------------

void QuestTurnInUI::update_footer() {
    const bool pet_stage = is_pet_stage(_stage);
    put_take_btn_->set_visible(!pet_stage);
    hand_in_btn_->set_visible(pet_stage);
    if (pet_stage) update_pet_footer();
    else update_set_footer();
}

int64_t QuestTurnInUI::placed_index_of_piece(int64_t piece_index) const {
    // Turns a piece position into a position in due_items(), which is what take() expects. With
    // pieces A, B, C and placed items C, A, piece 2 gives 0, piece 0 gives 1 and piece 1 gives -1
    // because it is not placed.
    const std::vector<std::string> pieces = pieces_of(_stage);
    if (piece_index < 0 || piece_index >= int64_t(pieces.size()) || pieces[size_t(piece_index)].empty()) return -1;
    const eng::Array placed = quest_turnin::due_items();
    for (int64_t i = 0; i < placed.size(); ++i)
        if (placed[size_t(i)].is_dict() && eng::text(placed[size_t(i)].as_dict(), "type") == pieces[size_t(piece_index)])
            return i;
    return -1;
}

void QuestTurnInUI::update_set_footer() {
    const bool turnin = _sel_kind == KIND_TURNIN;
    eng::Dict record;
    if (turnin) {
        const int64_t at = placed_index_of_piece(_sel_index);
        const eng::Array placed = quest_turnin::due_items();
        if (at >= 0 && placed[size_t(at)].is_dict()) record = placed[size_t(at)].as_dict();
    } else if (_sel_kind == KIND_INVENTORY) {
        const Player* p = player.get();
        // The selected index is checked against the inventory again, as the slot may have been
        // emptied or the array changed since the click.
        if (p && _sel_index >= 0 && _sel_index < p->inventory.size() && p->inventory[size_t(_sel_index)].is_dict())
            record = p->inventory[size_t(_sel_index)].as_dict();
    }
    const std::string type = eng::text(record, "type");
    put_take_btn_->set_text(turnin ? TAKE_TEXT : PUT_TEXT);
    // An empty type covers every case without an item: no selection, an empty piece cell or an
    // emptied slot. The button is then disabled and the prompt is shown.
    put_take_btn_->set_disabled(type.empty());
    info_->set_text(type.empty() ? std::string(SET_PROMPT)
                                 : ui_widgets::item_line(type, eng::dict_of(record, "stats"), count_of(record)));
}

void QuestTurnInUI::update_pet_footer() {
    const eng::Dict entry = chosen_entry();
    const int64_t per_kind = distinct_need(_stage);
    const std::string name = entry.empty() ? std::string() : pet_db::display_name(entry);
    // An empty entry reads as level 1 here, but the branches that print the level run only when a
    // pet is chosen.
    const int64_t level = level_of(entry);
    const int64_t synth = entry.empty() ? 0 : pet_db::synth_count(entry);
    bool enabled = !entry.empty();
    std::string text;
    if (per_kind > 0) {
        const int64_t done = quest_turnin::due_pet_types().size();
        const std::string type = eng::text(entry, "type");
        const std::string id = quest_turnin::due_id();
        // The order decides which message is given: no pet, then an excluded type, then a kind the
        // quest system refuses. Only a pet that passes all three leaves the button enabled. With 2
        // kinds handed in out of 5, the progress reads 2/5.
        if (entry.empty()) {
            text = eng::format("在右侧宠物背包里点一只动物宠物（史莱姆、平台勇者除外）。已交 %d/%d 种，交出去就回不来了。", done,
                               per_kind);
        } else if (excluded(_stage, type)) {
            text = eng::format("「%s」不在可提交范围内（史莱姆、平台勇者除外）。", name);
            enabled = false;
        } else if (!quest_system::can_turnin_pet(id, type)) {
            text = eng::format("「%s」这一类已经交过了。", name);
            enabled = false;
        } else {
            text = eng::format("要交的是「%s」Lv%d（+%d）。交出去就没了，想清楚再点。已交 %d/%d 种。", name, level, synth,
                               done, per_kind);
        }
    } else if (entry.empty()) {
        text = eng::format("在右侧宠物背包里点一只（已过滤出合成≥%d 的），或拖到左边提交格。交出去就回不来了。",
                           min_synth(_stage));
    } else {
        text = eng::format("要交的是「%s」Lv%d（+%d）。交出去就没了，想清楚再点。", name, level, synth);
    }
    hand_in_btn_->set_disabled(!enabled);
    info_->set_text(text);
}

std::shared_ptr<eng::ui::ImageTexture> QuestTurnInUI::pet_picture(const std::string& type) {
    // Results are cached per type, including the null for a type without an icon, so cells rebuilt
    // on each refresh do not look up or load the picture again.
    if (const auto it = _pictures.find(type); it != _pictures.end()) return it->second;
    const std::string icon = codex_state::pet_icon(type);
    return _pictures.emplace(type, icon.empty() ? nullptr : hud_images::load(icon)).first->second;
}

eng::Dict QuestTurnInUI::chosen_entry() const { return pet_by_uid(player.get(), _sel_pet_uid); }

// ---- presses and buttons --------------------------------------------------------------------------

void QuestTurnInUI::grid_pressed(GridSlot* slot) { select_slot(dynamic_cast<TurnInSlot*>(slot)); }

void QuestTurnInUI::select_slot(TurnInSlot* slot) {
    // grid_pressed() passes the result of a dynamic_cast, so a slot of another class arrives as
    // null and changes nothing.
    if (!slot) return;
    // Both grids are walked so that one cell at most is selected across them; selecting a bag cell
    // unmarks a turn-in cell and the other way round.
    for (TurnInSlot* cell : _turnin_cells) cell->set_selected(cell == slot);
    for (TurnInSlot* cell : _inv_cells) cell->set_selected(cell == slot);
    _sel_kind = slot->slot_kind;
    _sel_index = slot->slot_index;
    update_footer();
}

void QuestTurnInUI::clear_selection() {
    _sel_kind.clear();
    _sel_index = -1;
    for (TurnInSlot* cell : _turnin_cells) cell->set_selected(false);
    for (TurnInSlot* cell : _inv_cells) cell->set_selected(false);
    // The button is made late in build(), so its presence shows that the footer can be updated.
    if (put_take_btn_) update_footer();
}

void QuestTurnInUI::_on_select_pet(const std::string& uid) {
    // Stored without checking the stage rules, for clicks and drops alike. update_footer() then
    // tells the player why a pet cannot be handed in and disables the button.
    _sel_pet_uid = uid;
    pet_target_->set_pet(chosen_entry());
    update_footer();
}

void QuestTurnInUI::_on_pet_slot_clicked() {
    if (pet_target_->pet_uid.empty()) return;
    _sel_pet_uid.clear();
    pet_target_->set_pet(eng::Dict());
    update_footer();
}

void QuestTurnInUI::_on_put_take_pressed() {
    Player* p = player.get();
    if (!p || _sel_kind.empty()) return;
    if (_sel_kind == KIND_INVENTORY) {
        quest_turnin::place(*p, _sel_index);
    } else if (_sel_kind == KIND_TURNIN) {
        // _sel_index counts pieces here, not placed items, so it has to be translated before
        // take().
        if (const int64_t at = placed_index_of_piece(_sel_index); at >= 0) quest_turnin::take(*p, at);
    }
    // After a move the old index may point to an empty slot or another item, so the selection is
    // dropped before the redraw.
    clear_selection();
    refresh();
}

void QuestTurnInUI::_on_hand_in_pressed() {
    // Nothing is handed over here. The pet is looked up for the text, and the transfer waits for
    // _on_confirm_pressed().
    const eng::Dict entry = chosen_entry();
    if (entry.empty()) return;
    const std::string name = pet_db::display_name(entry);
    const int64_t per_kind = distinct_need(_stage);
    if (per_kind > 0)
        confirm_text_->set_text(
            eng::format("真的要交一只「%s」（Lv%d）给幽灵巫师？\n这一格记「%s」一类，已交 %d/%d 种。交出去它就不在宠物栏里了，再也找不回来。",
                        name, level_of(entry), name, quest_turnin::due_pet_types().size(), per_kind));
    else
        confirm_text_->set_text(eng::format("真的要把「%s」（Lv%d，+%d）交给宠物管理员？\n交出去它就不在你的宠物栏里了，再也找不回来。",
                                            name, level_of(entry), pet_db::synth_count(entry)));
    confirm_->open_modal();
}

void QuestTurnInUI::_on_confirm_pressed() {
    confirm_->close_modal();
    Player* p = player.get();
    if (!p || _sel_pet_uid.empty()) return;
    // The uid is copied and the choice cleared before the hand-in, so a refresh set off by
    // inventory_changed during that call already finds no chosen pet.
    const std::string uid = _sel_pet_uid;
    _sel_pet_uid.clear();
    // A pet that has left the roster since it was chosen is refused without a word.
    if (!pet_by_uid(p, uid).empty()) quest_turnin::hand_in_pet(*p, uid);
    refresh();
}

// ---- drag and drop --------------------------------------------------------------------------------

bool QuestTurnInUI::turnin_can_drop(const std::string& kind, int64_t, const eng::Var& data) const {
    // update_drop_targets() passes an empty value when no drag is running. It is refused here for
    // every cell, which is how the highlights go out.
    if (!data.is_dict()) return false;
    const eng::Dict d = data.as_dict();
    const std::string source = eng::text(d, "source_kind");
    // The cell index is not used: an item may be dropped on any piece cell and belongs to the
    // piece of its own type. It is refused if the stage does not ask for that type or one is
    // already placed.
    if (kind == KIND_TURNIN && source == KIND_INVENTORY) {
        if (!is_set_stage(_stage)) return false;
        const std::string type = eng::text(d, "type");
        const std::vector<std::string> pieces = pieces_of(_stage);
        if (type.empty() || std::find(pieces.begin(), pieces.end(), type) == pieces.end()) return false;
        for (const eng::Var& v : quest_turnin::due_items())
            if (v.is_dict() && eng::text(v.as_dict(), "type") == type) return false;
        return true;
    }
    // Any bag cell accepts a placed piece, since the cell it lands on does not choose the slot it
    // returns to.
    if (kind == KIND_INVENTORY && source == KIND_TURNIN) return true;
    if (kind == KIND_PET && source == KIND_PETBAG) {
        // The pet is read from the warehouse by uid instead of trusting the drag data, so one that
        // left during the drag is refused.
        const eng::Dict entry = pet_by_uid(player.get(), eng::text(d, "uid"));
        if (entry.empty()) return false;
        // The same split as in rebuild_pet_bag(): kinds are judged by the quest system, single
        // pets by their synthesis count.
        if (distinct_need(_stage) > 0) return quest_system::can_turnin_pet(quest_turnin::due_id(), eng::text(entry, "type"));
        return pet_db::synth_count(entry) >= min_synth(_stage);
    }
    return false;
}

void QuestTurnInUI::turnin_drop(const std::string& kind, int64_t index, const eng::Var& data) {
    Player* p = player.get();
    // The rules are tested again at the moment of the drop, because the stage, the placed items or
    // the warehouse may have changed since the cell was highlighted.
    if (!p || !turnin_can_drop(kind, index, data)) return;
    const eng::Dict d = data.as_dict();
    const std::string source = eng::text(d, "source_kind");
    if (source == KIND_PETBAG) {
        // Dropping a pet only chooses it, exactly as a click does; it stays in the warehouse until
        // the confirm dialog is accepted.
        _on_select_pet(eng::text(d, "uid"));
        return;
    }
    if (source == KIND_INVENTORY) {
        const int64_t from = ui_widgets::whole_index(d, "source_index");
        if (from >= 0) quest_turnin::place(*p, from);
    } else if (source == KIND_TURNIN) {
        // The drag carries the position of the piece cell, which is translated like a selected
        // one. If the piece is no longer placed, the result is -1 and nothing is taken.
        if (const int64_t at = placed_index_of_piece(ui_widgets::whole_index(d, "source_index")); at >= 0) quest_turnin::take(*p, at);
    }
    clear_selection();
    refresh();
}

void QuestTurnInUI::_process(double) { update_drop_targets(); }

void QuestTurnInUI::update_drop_targets() {
    GuiService* gui = GuiService::of(this);
    const bool dragging = gui && gui->is_drag_under_way();
    // _drag_active allows one more pass after the drag ends. That pass runs with empty data and
    // clears the highlights; from the next frame on, this line returns early.
    if (!dragging && !_drag_active) return;
    _drag_active = dragging;
    // While the screen is not visible in the tree the data is left empty, so a drag going on
    // elsewhere lights up no cell here.
    const eng::Var data = dragging && is_visible_in_tree() ? gui->drag_data() : eng::Var();
    for (TurnInSlot* cell : _turnin_cells)
        cell->set_drop_target(cell->is_visible() && turnin_can_drop(cell->slot_kind, cell->slot_index, data));
    for (TurnInSlot* cell : _inv_cells)
        cell->set_drop_target(cell->is_visible() && turnin_can_drop(cell->slot_kind, cell->slot_index, data));
    pet_target_->set_drop_target(pet_target_->is_visible() && turnin_can_drop(KIND_PET, 0, data));
    for (TurnInPetSlot* cell : _pet_cells) cell->set_drop_target(cell->is_visible() && turnin_can_drop(KIND_PETBAG, 0, data));
}

}  // namespace game::player_screens
