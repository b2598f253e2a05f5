/*
 * Shows the capsule and the backpack as two grids of cells and turns clicks, buttons and drops
 * into calls on the player. After such a call the selection is cleared and refresh reads the
 * capsule and the inventory again, so the cells hold no state of their own that must be saved. The
 * selection is a kind and an index shared by both grids, and the footer looks its entry up anew
 * each time. build has to run before refresh or the selection methods, because they write to the
 * widgets it makes.
 */
#include "game/player_screens/time_capsule_ui.h"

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
#include "game/hud/screen_frame.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/items/item_db.h"
#include "game/player/player.h"
#include "game/store_platform/time_capsule.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr Color HEADING{0.85f, 0.88f, 0.95f, 1.0f};
constexpr Color CAPTION{0.72f, 0.74f, 0.8f, 1.0f};
constexpr Color USAGE_TEXT{1.0f, 0.85f, 0.35f, 1.0f};
constexpr float BACKDROP_ALPHA = 0.55f;
constexpr float FRAME_MARGIN = 24;
constexpr int TITLE_FONT = 22;
constexpr int HEADING_FONT = 17;
constexpr int CAPTION_FONT = 13;
constexpr int INFO_FONT = 14;
constexpr int CELL_GAP = 4;

// The limit of 3 is written out here and in CAPSULE_HINT, while the footer formats STACK_LIMIT, so
// a changed limit means editing these texts as well.
constexpr const char* DESCRIPTION =
    "泥土堆下埋着的铁皮盒子。这里的物品不属于任何一份存档：换存档、甚至开新档，都能从这儿挖出来。"
    "可叠加物品（箭矢/药水/材料…）同种最多存 3 个，装不下会留在背包；背包扩容道具不能存；以前埋下的物品仍可取回。";
constexpr const char* CAPSULE_HINT = "拖进来 = 存入（可叠加物品同种最多 3 个）；拖出去 = 取回";
constexpr const char* IDEOGRAPHIC_SPACE = "\u3000";

using screen_frame::add_column;
using screen_frame::add_grid;
using screen_frame::add_row;

}  // namespace

// ---- the cell -----------------------------------------------------------------------------------

TimeCapsuleUI::CapsuleSlot::CapsuleSlot(std::string kind, int64_t index, Player* player, TimeCapsuleUI* owner)
    : GridSlot(std::move(kind), index, player, owner, SLOT_SIZE) {}

// ---- building -----------------------------------------------------------------------------------

TimeCapsuleUI::TimeCapsuleUI() : eng::ui::Control(NAME) {}

// The player should be set before this runs: build hands it to the capsule cells, and
// inventory_changed is connected here and nowhere else in the class.
void TimeCapsuleUI::_ready() {
    eng::ui::Control::_ready();
    screen_frame::make_full_view(*this);
    build();
    // The signal also comes on hiding, hence the test. Clearing the selection first keeps a choice
    // from the last opening out of the new one.
    visibility_changed.connect([this] {
        if (!is_visible()) return;
        clear_selection();
        refresh();
    }, this);
    if (Player* p = player.get()) p->inventory_changed.connect([this] { refresh(); }, this);
    if (eng::SceneTree* t = tree()) {
        // The deferred call may run after the screen is gone, so it holds a NodeRef and checks it
        // instead of capturing this.
        const eng::NodeRef<TimeCapsuleUI> self(this);
        t->call_deferred([self] {
            if (TimeCapsuleUI* ui = self.get()) ui->refresh();
        });
    }
}

void TimeCapsuleUI::build() {
    const screen_frame::Frame frame = screen_frame::add_frame(
        *this, "时光胶囊", {.backdrop_alpha = BACKDROP_ALPHA, .margin = {FRAME_MARGIN, FRAME_MARGIN}, .title_font = TITLE_FONT});
    VBoxContainer* outer = frame.column;
    HBoxContainer* head = frame.title_row;

    usage_ = ui_widgets::add_label(*head, "Usage", "", HEADING_FONT, USAGE_TEXT);
    usage_->set_vertical_alignment(VAlign::Center);
    usage_->set_h_size_flags(SIZE_EXPAND_FILL);
    close_btn_ = head->add_child(ui_widgets::make_close_button());
    close_btn_->pressed.connect([this] {
        if (Player* p = player.get()) p->set_time_capsule_open(false);
    }, this);

    Label* desc = ui_widgets::add_label(*outer, "Description", DESCRIPTION, CAPTION_FONT, CAPTION);
    desc->set_autowrap_mode(AutowrapMode::Char);

    HBoxContainer* body = add_row(*outer, "Body", 20);
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    VBoxContainer* left = add_column(*body, "CapsuleColumn", 6);
    cap_title_ = ui_widgets::add_label(*left, "CapsuleTitle", "胶囊", HEADING_FONT, HEADING);
    GridContainer* cap_grid = add_grid(*left, "CapsuleGrid", CAP_COLS);
    // Cells are made once for the largest capsule, and a cell's index is its place there. When the
    // capacity grows, refresh just shows more of them.
    for (int64_t i = 0; i < time_capsule::MAX_SLOTS; ++i) {
        auto* cell = cap_grid->add_child(std::make_unique<CapsuleSlot>(KIND_CAPSULE, i, player.get(), this));
        cell->set_name(eng::format("Capsule%d", i));
        _cap_cells.push_back(cell);
    }
    Label* hint = ui_widgets::add_label(*left, "CapsuleHint", CAPSULE_HINT, CAPTION_FONT, CAPTION);
    hint->set_autowrap_mode(AutowrapMode::Char);
    // 3 * (64 + 4) = 204, about the width of the capsule grid, so the wrapping hint has a width to
    // wrap at and is not squeezed into a narrow strip.
    hint->set_custom_minimum_size({CAP_COLS * (SLOT_SIZE + CELL_GAP), 0});

    VBoxContainer* right = add_column(*body, "BagColumn", 6);
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    ui_widgets::add_label(*right, "BagTitle", "背包", HEADING_FONT, HEADING);
    auto* scroll = screen_frame::add_scroll(*right, "BagScroll");
    scroll->set_h_size_flags(SIZE_EXPAND_FILL);
    // Stays empty here; refresh adds bag cells as filled slots turn up.
    inv_grid_ = add_grid(*scroll, "BagGrid", INV_COLS);

    HBoxContainer* footer = add_row(*outer, "Footer", 12);
    // A placeholder: the first footer update without a selection replaces it with INFO_NONE.
    info_ = ui_widgets::add_label(*footer, "Info", "点一个格子选中它", INFO_FONT, Color(1, 1, 1, 1));
    info_->set_h_size_flags(SIZE_EXPAND_FILL);
    info_->set_vertical_alignment(VAlign::Center);
    info_->set_autowrap_mode(AutowrapMode::Char);
    deposit_btn_ = footer->make_child<Button>("DepositButton", DEPOSIT_TEXT);
    ui_widgets::apply_action_button_style(*deposit_btn_);
    deposit_btn_->pressed.connect([this] { _on_deposit_pressed(); }, this);
    take_btn_ = footer->make_child<Button>("TakeButton", TAKE_TEXT);
    ui_widgets::apply_action_button_style(*take_btn_);
    take_btn_->pressed.connect([this] { _on_take_pressed(); }, this);

    ui_widgets::drop_keyboard_focus(*this);
}

// Goes by position, not visibility: a cell hidden beyond the current capacity is still returned,
// and an index outside the list gives null.
TimeCapsuleUI::CapsuleSlot* TimeCapsuleUI::capsule_cell(int i) const {
    return i >= 0 && i < int(_cap_cells.size()) ? _cap_cells[size_t(i)] : nullptr;
}

// ---- refresh and footer --------------------------------------------------------------------------

void TimeCapsuleUI::refresh() {
    // A null player empties the bag side but not the capsule side, which is read from time_capsule
    // directly.
    Player* p = player.get();
    const int64_t cap = time_capsule::capacity();
    for (int64_t i = 0; i < int64_t(_cap_cells.size()); ++i) {
        CapsuleSlot* cell = _cap_cells[size_t(i)];
        cell->set_visible(i < cap);
        if (i >= cap) continue;
        const eng::Dict entry = time_capsule::entry_at(i);
        const std::string type = eng::text(entry, "type");
        // An entry without a type is an empty place. For a real one, a missing or zero count is
        // shown as 1.
        if (type.empty()) cell->set_item("", eng::Dict(), 0);
        else cell->set_item(type, eng::dict_of(entry, "stats"), std::max<int64_t>(1, eng::whole(entry, "count", 1)));
    }

    // Counts the bag cells in use. Filled slots are packed without gaps: with slots 0, 3 and 7
    // filled, cells 0, 1 and 2 get slot_index 0, 3 and 7.
    size_t shown = 0;
    if (p) {
        const int64_t slots = std::min(p->inventory_capacity, p->inventory.size());
        for (int64_t slot = 0; slot < slots; ++slot) {
            const eng::Dict envelope = p->_capsule_envelope_of(slot);
            if (envelope.empty()) continue;
            // Cells from earlier refreshes are reused, and a new one is made when they run out.
            // Its -1 is replaced by the real slot just below.
            if (shown == _inv_cells.size()) {
                auto* cell = inv_grid_->add_child(std::make_unique<CapsuleSlot>(KIND_INVENTORY, -1, p, this));
                cell->set_name(eng::format("Bag%d", int64_t(shown)));
                _inv_cells.push_back(cell);
            }
            CapsuleSlot* cell = _inv_cells[shown++];
            // Selecting and dropping use slot_index as the backpack slot, so it must be rewritten
            // whenever the packing may have shifted.
            cell->slot_index = slot;
            cell->show();
            cell->set_item(eng::text(envelope, "type"), eng::dict_of(envelope, "stats"), eng::whole(envelope, "count", 1),
                           p->is_item_locked(slot));
        }
    }
    // Leftover cells are kept for reuse. The index -1 makes capsule_can_drop refuse them and stops
    // them from pointing at a slot they no longer show.
    for (size_t k = shown; k < _inv_cells.size(); ++k) {
        _inv_cells[k]->hide();
        _inv_cells[k]->slot_index = -1;
    }

    cap_title_->set_text(eng::format("胶囊（%d 格%s）", cap, time_capsule::has_svip() ? "，SVIP +12" : ""));
    usage_->set_text(eng::format("已用 %d / %d", time_capsule::used_count(), cap));
    // The selection outlives a refresh, but its slot may now hold another item or none, so buttons
    // and text are worked out again.
    update_footer();
}

// Looks the entry up at the moment of the call. The capacity is tested again because it may have
// shrunk since the click.
eng::Dict TimeCapsuleUI::selected_entry() const {
    if (_selected_kind == KIND_CAPSULE) {
        if (_selected_index < 0 || _selected_index >= time_capsule::capacity()) return {};
        const eng::Dict entry = time_capsule::entry_at(_selected_index);
        return eng::text(entry, "type").empty() ? eng::Dict() : entry;
    }
    if (_selected_kind == KIND_INVENTORY) {
        const Player* p = player.get();
        return p ? p->_capsule_envelope_of(_selected_index) : eng::Dict();
    }
    return {};
}

void TimeCapsuleUI::update_footer() {
    const eng::Dict entry = selected_entry();
    const std::string type = eng::text(entry, "type");
    const bool from_bag = _selected_kind == KIND_INVENTORY;
    const bool banned = from_bag && !type.empty() && time_capsule::is_deposit_banned(type);
    // Left false for a banned item, so a single reason is shown. A stack larger than the remaining
    // room does not count as full: with room for 1, a stack of 5 still leaves the deposit button
    // enabled.
    const bool stack_full =
        from_bag && !type.empty() && !banned && item_db::is_stackable(type) && time_capsule::stack_room(type) <= 0;
    // Both buttons are set before the early return below, so an empty selection disables them too.
    deposit_btn_->set_disabled(type.empty() || !from_bag || banned || stack_full);
    take_btn_->set_disabled(type.empty() || _selected_kind != KIND_CAPSULE);
    if (type.empty()) {
        info_->set_text(INFO_NONE);
        return;
    }
    std::string text =
        ui_widgets::item_line(type, eng::dict_of(entry, "stats"), std::max<int64_t>(1, eng::whole(entry, "count", 1)));
    if (banned) text += std::string(IDEOGRAPHIC_SPACE) + "（背包扩容道具无法存入）";
    else if (stack_full)
        text += std::string(IDEOGRAPHIC_SPACE) +
                eng::format("（胶囊内同种可叠加物品最多存 %d 个）", time_capsule::STACK_LIMIT);
    info_->set_text(text);
}

// ---- selection and buttons -----------------------------------------------------------------------

void TimeCapsuleUI::grid_pressed(player_screens::GridSlot* slot) { select_slot(dynamic_cast<CapsuleSlot*>(slot)); }

// Both grids are walked, so a choice in one removes the mark in the other. An empty capsule place
// can be selected as well; the footer then shows INFO_NONE. Null, from a failed cast in
// grid_pressed, changes nothing.
void TimeCapsuleUI::select_slot(CapsuleSlot* slot) {
    if (!slot) return;
    for (CapsuleSlot* cell : _cap_cells) cell->set_selected(cell == slot);
    for (CapsuleSlot* cell : _inv_cells) cell->set_selected(cell == slot);
    _selected_kind = slot->slot_kind;
    _selected_index = slot->slot_index;
    update_footer();
}

void TimeCapsuleUI::clear_selection() {
    _selected_kind.clear();
    _selected_index = -1;
    for (CapsuleSlot* cell : _cap_cells) cell->set_selected(false);
    for (CapsuleSlot* cell : _inv_cells) cell->set_selected(false);
    update_footer();
}

void TimeCapsuleUI::_on_deposit_pressed() {
    Player* p = player.get();
    if (!p || _selected_kind != KIND_INVENTORY || _selected_index < 0) return;
    p->capsule_deposit(_selected_index);
    // The index may stand for another item after the move, so the selection is dropped whether or
    // not the deposit went through.
    clear_selection();
    refresh();
}

void TimeCapsuleUI::_on_take_pressed() {
    Player* p = player.get();
    if (!p || _selected_kind != KIND_CAPSULE || _selected_index < 0) return;
    p->capsule_take(_selected_index);
    // Must follow capsule_take, since clearing sets the index to -1.
    clear_selection();
    refresh();
}

// ---- drag and drop -------------------------------------------------------------------------------

bool TimeCapsuleUI::capsule_can_drop(const std::string& kind, int64_t idx, const eng::Var& data) const {
    // Data that is not a dictionary is refused. update_drop_targets relies on this: it passes an
    // empty Var to clear the marks.
    if (!data.is_dict()) return false;
    const eng::Dict d = data.as_dict();
    const std::string source = eng::text(d, "source_kind");
    if (source != KIND_CAPSULE && source != KIND_INVENTORY) return false;
    const int64_t from = ui_widgets::whole_index(d, "source_index");
    if (from < 0 || idx < 0) return false;
    // The same index in the other grid is a different place: capsule 2 onto capsule 2 is refused,
    // capsule 2 onto bag slot 2 is not.
    if (source == kind && from == idx) return false;
    if (kind == KIND_CAPSULE && idx >= time_capsule::capacity()) return false;
    if (source == KIND_INVENTORY && kind == KIND_CAPSULE) {
        const std::string type = eng::text(d, "type");
        if (type.empty() || time_capsule::is_deposit_banned(type)) return false;
        if (item_db::is_stackable(type)) {
            const int64_t room = time_capsule::stack_room(type);
            if (room <= 0) return false;
            // With room for 2, a stack of 3 is refused on a place holding another type, but
            // accepted on an empty place or on the same type.
            const std::string there = eng::text(time_capsule::entry_at(idx), "type");
            // The whole stack would change places with the other entry.
            if (!there.empty() && there != type && std::max<int64_t>(1, eng::whole(d, "count", 1)) > room) return false;
        }
    }
    return true;
}

// Picks the player's operation from the pair of kinds. The ban, room and capacity tests are in
// capsule_can_drop and are not repeated here.
void TimeCapsuleUI::capsule_drop(const std::string& kind, int64_t idx, const eng::Var& data) {
    Player* p = player.get();
    if (!p || !data.is_dict()) return;
    const eng::Dict d = data.as_dict();
    const std::string source = eng::text(d, "source_kind");
    const int64_t from = ui_widgets::whole_index(d, "source_index");
    if (from < 0 || idx < 0) return;
    if (source == KIND_CAPSULE && kind == KIND_CAPSULE) p->capsule_swap(from, idx);
    else if (source == KIND_CAPSULE && kind == KIND_INVENTORY) p->capsule_take(from);
    else if (source == KIND_INVENTORY && kind == KIND_CAPSULE) p->capsule_place(from, idx);
    else if (source == KIND_INVENTORY && kind == KIND_INVENTORY) p->inventory_swap(from, idx);
    else return;
    clear_selection();
    refresh();
}

void TimeCapsuleUI::_process(double) { update_drop_targets(); }

void TimeCapsuleUI::update_drop_targets() {
    GuiService* gui = GuiService::of(this);
    const bool dragging = gui && gui->is_drag_under_way();
    // The frame after a drag ends still gets through, because _drag_active is true from the frame
    // before. That last pass clears the marks, and later frames return here.
    if (!dragging && !_drag_active) return;
    _drag_active = dragging;
    // A screen hidden during a drag gets the empty Var as well, so its cells lose their marks.
    const eng::Var data = dragging && is_visible_in_tree() ? gui->drag_data() : eng::Var();
    for (CapsuleSlot* cell : _cap_cells) cell->set_drop_target(cell->is_visible() && capsule_can_drop(cell->slot_kind, cell->slot_index, data));
    for (CapsuleSlot* cell : _inv_cells) cell->set_drop_target(cell->is_visible() && capsule_can_drop(cell->slot_kind, cell->slot_index, data));
}

}  // namespace game
