/*
 * Builds the backpack screen once and afterwards redraws it from the player's records. _refresh
 * carries most of this: it fills the equipment cells, creates bag cells, matches the locked ones,
 * lays out the page, and then updates stats, buttons and card, which read what the earlier steps
 * left in the cells. A selection is kept as a cell reference plus its kind, index and hand; the
 * action handlers use these to call the player, who makes the changes, and inventory_changed leads
 * back to _refresh. Each frame, _process follows the potion cooldown and lights the places a
 * dragged item may go.
 */
#include "game/item_screens/inventory_ui.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/screen_frame.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/item_screens/character_preview.h"
#include "game/item_screens/character_stats.h"
#include "game/item_screens/compare_rules.h"
#include "game/item_screens/item_card.h"
#include "game/item_screens/item_card_view.h"
#include "game/item_screens/modal_dialog.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr Color GOLD_TEXT{1.0f, 0.85f, 0.35f, 1.0f};
constexpr Color HEADING{0.85f, 0.88f, 0.95f, 1.0f};
constexpr Color CAPTION{0.72f, 0.74f, 0.8f, 1.0f};
constexpr Color PANEL_FILL{0.13f, 0.14f, 0.18f, 0.95f};
constexpr int HEADING_FONT = 18;
constexpr int TITLE_FONT = 22;
constexpr int CAPTION_FONT = 13;
constexpr int STAT_FONT = 16;

/// The left column, then the right column of equipment cells, each under its caption.
struct Place {
    const char* caption;
    // Key of the place, used in the cell's name, as the key in _equip_slots and as the cell's
    // slot_hand. It has to match an entry of EQUIP_HANDS, or _refresh_equip_slots never fills the
    // cell.
    const char* hand;
};
constexpr Place LEFT_PLACES[3] = {{"头", "hat"}, {"左手", "left"}, {"身体", "armor"}};
constexpr Place RIGHT_PLACES[3] = {{"首饰", "accessory"}, {"右手", "right"}, {"脚", "boots"}};


// Buttons start disabled, because nothing is selected at first. _update_action_buttons and
// _rebuild_grid enable theirs later; a button outside those two has to be enabled by its creator.
Button* action_button(Control& parent, const char* name, const char* text) {
    auto* b = parent.make_child<Button>(name, text);
    ui_widgets::apply_action_button_style(*b);
    b->set_custom_minimum_size({96, 34});
    b->focus_mode = FocusMode::None;
    b->set_disabled(true);
    return b;
}

Label* heading(Control& parent, const char* name, const char* text) {
    return ui_widgets::add_label(parent, name, text, HEADING_FONT, HEADING);
}

PanelContainer* section(Control& parent, const char* name) {
    return screen_frame::add_card(parent, name, PANEL_FILL, screen_frame::BORDER, 10);
}

using screen_frame::add_column;
using screen_frame::add_grid;
using screen_frame::add_row;

/// A backpack record, or an empty dictionary for an empty entry or an index outside.
eng::Dict backpack_entry(const Player& p, int64_t index) {
    // Handles -1, the index of an empty selection, as well as cells beyond the end of the
    // inventory array.
    if (index < 0 || index >= p.inventory.size()) return eng::Dict();
    const eng::Var entry = p.inventory[index];
    return entry.is_dict() ? entry.as_dict() : eng::Dict();
}

}  // namespace

InventoryUI::InventoryUI() : eng::ui::Control(NAME) {}

InventoryUI::~InventoryUI() = default;

// ---- building -----------------------------------------------------------------------------------

void InventoryUI::_ready() {
    eng::ui::Control::_ready();
    screen_frame::make_full_view(*this);
    visibility_changed.connect([this] { _on_visibility_changed(); }, this);
    build();
    // The player has to be set before this runs: the cells, the preview and this connection each
    // take it once, during _ready. The connection follows build(), so no signal can refresh a
    // half-built screen.
    if (Player* p = player.get()) p->inventory_changed.connect([this] { _refresh(); }, this);
    if (eng::SceneTree* t = tree()) {
        const eng::NodeRef<InventoryUI> self(this);
        // The first fill waits for the deferred step. _refresh sets filled_, so the step does
        // nothing if the screen has been filled in the meantime, for example by being shown.
        t->call_deferred([self] {
            if (InventoryUI* ui = self.get(); ui && !ui->filled_) ui->_refresh();
        });
    }
}

void InventoryUI::build() {
    // A second call would add every panel again, hence the guard.
    if (built_) return;
    built_ = true;

    const screen_frame::Frame frame = screen_frame::add_frame(*this, "背包", {.backdrop_alpha = BACKDROP_ALPHA, .margin = {FRAME_MARGIN, FRAME_MARGIN}});
    VBoxContainer* outer = frame.column;
    HBoxContainer* title_row = frame.title_row;
    gold_label_ = ui_widgets::add_label(*title_row, "Gold", "金币 0", HEADING_FONT, GOLD_TEXT);
    gold_label_->set_vertical_alignment(VAlign::Center);
    gold_label_->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* close = title_row->add_child(ui_widgets::make_close_button());
    // Closing goes through the player's own toggle; the screen does not hide itself here.
    close->pressed.connect([this] {
        if (Player* p = player.get()) p->toggle_inventory();
    }, this);

    HBoxContainer* body = add_row(*outer, "Body", 12);
    body->set_v_size_flags(SIZE_EXPAND_FILL);
    build_left_panel(*body);
    build_right_panel(*body);

    build_dialogs();
    // Runs after both panels exist, so that their buttons are covered too.
    ui_widgets::drop_keyboard_focus(*this);
    refresh_gold();
}

void InventoryUI::build_left_panel(HBoxContainer& body) {
    PanelContainer* panel = section(body, "CharacterPanel");
    panel->set_custom_minimum_size({LEFT_PANEL_MIN_W, 0});
    // A hero with many element values gets a long element line: the panel then scrolls
    // rather than running out of the frame.
    auto* scroll = panel->make_child<ScrollContainer>("CharacterScroll");
    // Only vertical scrolling is allowed, so long lines have to fit the width of the panel.
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    scroll->vertical_scroll_mode = ScrollMode::Auto;
    scroll->mouse_filter = MouseFilter::Pass;
    VBoxContainer* box = add_column(*scroll, "CharacterColumn", 2);
    box->set_h_size_flags(SIZE_EXPAND_FILL);
    box->set_v_size_flags(SIZE_EXPAND_FILL);
    heading(*box, "CharacterHeading", "角色信息");

    HBoxContainer* preview_row = add_row(*box, "PreviewRow", 8);
    preview_row->set_v_size_flags(SIZE_EXPAND_FILL);
    const auto place_column = [&](const char* name, const Place (&places)[3]) {
        VBoxContainer* col = add_column(*preview_row, name, 2);
        for (const Place& place : places) {
            Label* caption = ui_widgets::add_label(*col, std::string("Caption_") + place.hand, place.caption,
                                                   CAPTION_FONT, CAPTION);
            caption->set_horizontal_alignment(HAlign::Center);
            // Equipment cells have no index, hence -1; they are found by their hand key through
            // equip_slot.
            auto* cell = col->add_child(std::make_unique<SlotControl>("equip", -1, place.hand, player.get(), this));
            cell->set_name(std::string("Equip_") + place.hand);
            _equip_slots[place.hand] = cell;
        }
    };
    place_column("LeftPlaces", LEFT_PLACES);
    auto preview = std::make_unique<CharacterPreview>();
    // Set before the preview is added, so it already has its player when it enters the screen.
    preview->player_ref = player;
    preview_ = preview_row->add_child(std::move(preview));
    place_column("RightPlaces", RIGHT_PLACES);

    box->make_child<HSeparator>("StatsSeparator");
    heading(*box, "StatsHeading", "属性");
    level_label_ = ui_widgets::add_label(*box, "LevelLine", character_stats::placeholder("等级"), STAT_FONT,
                                         Color(1, 1, 1, 1));
    level_label_->set_h_size_flags(SIZE_EXPAND_FILL);
    level_label_->mouse_filter = MouseFilter::Ignore;
    stats_grid_ = box->make_child<GridContainer>("StatsGrid", 2);
    stats_grid_->add_theme_constant_override("h_separation", 24);
    stats_grid_->add_theme_constant_override("v_separation", 2);
    stats_grid_->mouse_filter = MouseFilter::Pass;
    // stat_labels_ follows the order of PANEL_LABELS, and _refresh_stats writes the texts of
    // panel_stats into it by index, so the two lists must keep the same order.
    for (std::string_view label : character_stats::PANEL_LABELS) {
        Label* l = ui_widgets::add_label(*stats_grid_, "", character_stats::placeholder(label), STAT_FONT,
                                         Color(0.92f, 0.93f, 0.96f, 1));
        l->mouse_filter = MouseFilter::Ignore;
        stat_labels_.push_back(l);
    }
    // Sits in the grid as the next cell after the labels, but is not part of stat_labels_, so it
    // does not disturb the pairing by index.
    detail_btn_ = stats_grid_->make_child<Button>("DetailButton", "详细属性");
    ui_widgets::apply_action_button_style(*detail_btn_);
    detail_btn_->set_custom_minimum_size({96, 28});
    detail_btn_->set_h_size_flags(SIZE_SHRINK_CENTER);
    detail_btn_->set_v_size_flags(SIZE_SHRINK_CENTER);
    detail_btn_->pressed.connect([this] { _on_detail_btn_pressed(); }, this);

    box->make_child<HSeparator>("ElementSeparator");
    elem_label_ = box->make_child<RichTextLabel>("ElementLine");
    elem_label_->set_fit_content(true);
    elem_label_->scroll_active = false;
    elem_label_->set_font_size(STAT_FONT);
    elem_label_->set_h_size_flags(SIZE_EXPAND_FILL);
    elem_label_->mouse_filter = MouseFilter::Ignore;
    elem_label_->set_text("元素: -");
}

void InventoryUI::build_right_panel(HBoxContainer& body) {
    PanelContainer* panel = section(body, "BagPanel");
    panel->set_h_size_flags(SIZE_EXPAND_FILL);
    VBoxContainer* box = add_column(*panel, "BagColumn", 6);

    HBoxContainer* head = add_row(*box, "BagHeadRow", 10);
    heading(*head, "BagHeading", "背包");
    tidy_btn_ = action_button(*head, "TidyButton", "整理");
    // Tidying needs no selection, and _update_action_buttons never touches this button, so it is
    // enabled once and stays so.
    tidy_btn_->set_disabled(false);
    tidy_btn_->set_custom_minimum_size({72, 30});
    tidy_btn_->pressed.connect([this] { _on_tidy_pressed(); }, this);
    auto* spacer = head->make_child<Control>("Spacer");
    // Takes up the free width and so pushes the page bar to the right end of the row.
    spacer->set_h_size_flags(SIZE_EXPAND_FILL);
    spacer->mouse_filter = MouseFilter::Ignore;
    // The page bar sits at the end of the heading row, so the card keeps its height.
    HBoxContainer* bar = add_row(*head, "PageBar", 8);
    page_bar_ = bar;
    prev_btn_ = action_button(*bar, "PrevPage", "◀");
    prev_btn_->set_custom_minimum_size({40, 30});
    prev_btn_->pressed.connect([this] { change_page(-1); }, this);
    page_label_ = ui_widgets::add_label(*bar, "PageLabel", "第 1/1 页", 15, Color(1, 1, 1, 1));
    page_label_->set_vertical_alignment(VAlign::Center);
    next_btn_ = action_button(*bar, "NextPage", "▶");
    next_btn_->set_custom_minimum_size({40, 30});
    next_btn_->pressed.connect([this] { change_page(1); }, this);
    // Stays hidden until _rebuild_grid counts more than one page.
    bar->hide();

    grid_ = add_grid(*box, "BagGrid", INV_COLS);

    heading(*box, "InfoHeading", "物品信息");
    PanelContainer* card = screen_frame::add_card(*box, "InfoCard", Color(0.08f, 0.09f, 0.11f, 0.95f), screen_frame::BORDER, 10);
    card->set_v_size_flags(SIZE_EXPAND_FILL);
    const item_card::View view = item_card::add_view(*card, INFO_PANEL_MAX_H, "InfoStats");
    info_scroll_ = view.scroll;
    info_name_ = view.name;
    info_type_ = view.type;
    info_stats_ = view.stats;
    const item_card::Texts empty = item_card::empty_card();
    // Must come after the info_ pointers are set, because _fill_card uses the three labels without
    // checking them.
    _fill_card(empty.name, empty.type_line, empty.stats);

    HBoxContainer* actions = add_row(*box, "ActionRow", 10);
    // _update_action_buttons takes a non-null equip_btn_ as the sign that all four buttons exist,
    // so they have to be made together.
    equip_btn_ = action_button(*actions, "EquipButton", "装备");
    equip_btn_->pressed.connect([this] { _on_equip_pressed(); }, this);
    drop_btn_ = action_button(*actions, "DropButton", "丢弃");
    drop_btn_->pressed.connect([this] { _on_drop_pressed(); }, this);
    lock_btn_ = action_button(*actions, "LockButton", "加锁");
    lock_btn_->pressed.connect([this] { _on_lock_pressed(); }, this);
    compare_btn_ = action_button(*actions, "CompareButton", "详情对比");
    compare_btn_->pressed.connect([this] { _on_compare_btn_pressed(); }, this);
}

// ---- the gold line, the refresh and the pages -------------------------------------------------

void InventoryUI::refresh_gold() {
    // _refresh does not call this: after build() the gold line changes only when somebody calls
    // it. A call before build() does nothing, as the label is still null.
    if (Player* p = player.get(); p && gold_label_) gold_label_->set_text(eng::format("金币 %d", p->gold));
}

void InventoryUI::_refresh() {
    Player* p = player.get();
    if (!p || !built_) return;
    // Set before the work starts, so the deferred first fill in _ready knows that it is no longer
    // needed.
    filled_ = true;
    _refresh_equip_slots();
    if (CharacterPreview* pv = preview_.get()) pv->refresh();
    _ensure_inv_slots();
    // Comes before _rebuild_grid, which counts and places the locked cells.
    _sync_locked_slots();
    _rebuild_grid();
    // Cells on every page are filled, not just the shown ones, which is why change_page can turn
    // the page without a refresh.
    for (int64_t i = 0; i < int64_t(_inv_slots.size()); ++i) _refresh_inv_slot(i);
    _refresh_locked_slots();
    _refresh_stats();
    // Reads the type and stats stored in the selected cell, so it has to follow the filling of the
    // cells.
    _update_action_buttons();
    // The flag is cleared on every pass, whatever happens next. The card is shown here only when
    // the last locked cell was used up; otherwise _sync_locked_slots has already picked the next
    // one and the line below draws its card.
    if (std::exchange(_locked_sel_consumed, false) && !_selected_slot) show_locked_slot_info();
    _refresh_info_panel();
}

void InventoryUI::_refresh_equip_slots() {
    // Dereferences the player directly, so callers must have checked it, as _refresh does.
    const Player& p = *player.get();
    for (std::string_view hand : EQUIP_HANDS) {
        SlotControl* cell = equip_slot(hand);
        if (!cell) continue;
        // For the two hands the equipped weapon value decides whether the cell is empty, not the
        // stats, and the count comes from the player because a hand can hold a stack. The other
        // places count as empty when their stats are, and show a count of 1.
        if (hand == "right" || hand == "left") {
            const bool right = hand == "right";
            const eng::Dict& stats = right ? p.equip_right_stats : p.equip_left_stats;
            if ((right ? p.equip_right : p.equip_left) == Player::W::NONE)
                cell->set_item("", eng::Dict(), 0);
            else
                cell->set_item(eng::text(stats, "type"), stats, right ? p.equip_right_count : p.equip_left_count,
                               item_db::is_stats_locked(stats));
            continue;
        }
        const eng::Dict stats = p._equip_stats_of(hand);
        if (stats.empty())
            cell->set_item("", eng::Dict(), 0);
        else
            cell->set_item(eng::text(stats, "type"), stats, 1, item_db::is_stats_locked(stats));
    }
}

void InventoryUI::_ensure_inv_slots() {
    Player* p = player.get();
    // Only ever adds cells. If the capacity shrinks, the surplus ones stay alive and _rebuild_grid
    // leaves them hidden.
    const int64_t capacity = std::max<int64_t>(0, p->inventory_capacity);
    while (int64_t(_inv_slots.size()) < capacity) {
        const int64_t index = int64_t(_inv_slots.size());
        auto* cell = grid_->add_child(std::make_unique<SlotControl>("inventory", index, "", p, this));
        cell->set_name(eng::format("Bag_%d", index));
        cell->hide();
        _inv_slots.push_back(cell);
    }
}

int64_t InventoryUI::grid_total() const {
    const Player* p = player.get();
    if (!p) return 0;
    // Counts the locked cells that exist, not the number the player reports, so it is right only
    // after _sync_locked_slots.
    return std::max<int64_t>(0, p->inventory_capacity) + int64_t(_locked_slots.size());
}

int InventoryUI::page_count() const {
    const int64_t total = grid_total();
    // Rounds up: a total of PAGE_SIZE makes 1 page and one cell more makes 2. An empty grid still
    // has 1 page, which keeps the clamps on _page valid.
    return int(std::max<int64_t>(1, (total + PAGE_SIZE - 1) / PAGE_SIZE));
}

void InventoryUI::_rebuild_grid() {
    if (!player) return;
    const int pages = page_count();
    // The page kept from before may no longer exist when the total has shrunk.
    _page = std::clamp(_page, 0, pages - 1);
    const int64_t capacity = std::max<int64_t>(0, player->inventory_capacity);
    const int64_t first = int64_t(_page) * PAGE_SIZE;
    const int64_t end = std::min(grid_total(), first + PAGE_SIZE);

    // Cells of other pages stay alive, hidden; the shown ones are ordered by position.
    for (const auto& ref : _inv_slots)
        if (SlotControl* cell = ref.get()) cell->hide();
    for (const auto& ref : _locked_slots)
        if (SlotControl* cell = ref.get()) cell->hide();
    int order = 0;
    for (int64_t pos = first; pos < end; ++pos) {
        // Positions below the capacity are bag cells and the rest are locked ones: with a capacity
        // of 30, position 32 is _locked_slots[2].
        SlotControl* cell = pos < capacity ? inv_slot(pos)
                                           : (pos - capacity < int64_t(_locked_slots.size())
                                                  ? _locked_slots[size_t(pos - capacity)].get()
                                                  : nullptr);
        // A missing cell uses up no order number, so the shown cells still sit next to each other
        // at the front of the grid.
        if (!cell) continue;
        grid_->move_child(cell, order++);
        cell->show();
    }

    page_bar_->set_visible(pages > 1);
    page_label_->set_text(eng::format("第 %d/%d 页", _page + 1, pages));
    prev_btn_->set_disabled(_page <= 0);
    next_btn_->set_disabled(_page >= pages - 1);
}

void InventoryUI::change_page(int delta) {
    // Only the layout changes. The selection stays as it is, even when its cell is now hidden on
    // another page.
    _page = std::clamp(_page + delta, 0, page_count() - 1);
    _rebuild_grid();
}

void InventoryUI::_refresh_inv_slot(int64_t index) {
    SlotControl* cell = inv_slot(index);
    const Player* p = player.get();
    if (!cell || !p) return;
    const eng::Dict entry = backpack_entry(*p, index);
    const std::string type = eng::text(entry, "type");
    // A record without a type is drawn as an empty cell.
    if (entry.empty() || type.empty()) {
        cell->set_item("", eng::Dict(), 0);
        return;
    }
    const eng::Var stats = entry.get("stats");
    // A record with no count, or with one below 1, is shown as a single item.
    cell->set_item(type, stats.is_dict() ? stats.as_dict() : eng::Dict(), std::max<int64_t>(1, eng::whole(entry, "count", 1)),
                   p->is_item_locked(index));
}

SlotControl* InventoryUI::equip_slot(std::string_view hand) const {
    const auto it = _equip_slots.find(std::string(hand));
    return it == _equip_slots.end() ? nullptr : it->second.get();
}

SlotControl* InventoryUI::inv_slot(int64_t index) const {
    if (index < 0 || index >= int64_t(_inv_slots.size())) return nullptr;
    return _inv_slots[size_t(index)].get();
}

std::vector<SlotControl*> InventoryUI::locked_slots() const {
    std::vector<SlotControl*> out;
    for (const auto& ref : _locked_slots)
        if (SlotControl* cell = ref.get()) out.push_back(cell);
    return out;
}

// Hidden cells belong to other pages, and used locked cells linger until they are freed; both are
// left out. The rest come in position order, because _rebuild_grid sorts the children that way.
std::vector<SlotControl*> InventoryUI::grid_cells() const {
    std::vector<SlotControl*> out;
    for (eng::Node* child : grid_->children())
        if (auto* cell = dynamic_cast<SlotControl*>(child); cell && cell->is_visible() && !cell->is_queued_for_deletion())
            out.push_back(cell);
    return out;
}

CharacterPreview* InventoryUI::preview() const { return preview_.get(); }

// ---- selection and the card ------------------------------------------------------------------

void InventoryUI::select_slot(SlotControl* slot) {
    SlotControl* old = _selected_slot.get();
    if (old && old != slot) old->set_selected(false);
    if (slot) slot->set_selected(true);
    _selected_slot = slot;
    // Kind, index and hand are copied, and the handlers act on these copies. A null slot resets
    // them to empty, -1 and empty. The card is not redrawn here; that is up to the caller.
    _selected_kind = slot ? slot->slot_kind : std::string();
    _selected_index = slot ? slot->slot_index : -1;
    _selected_hand = slot ? slot->slot_hand : std::string();
    _update_action_buttons();
}

// Unlike select_slot(nullptr) it leaves the action buttons alone, so the caller has to update them
// or run a refresh afterwards.
void InventoryUI::_clear_selection() {
    if (SlotControl* old = _selected_slot.get()) old->set_selected(false);
    _selected_slot.reset();
    _selected_kind.clear();
    _selected_index = -1;
    _selected_hand.clear();
}

bool InventoryUI::_has_compare_target(std::string_view type) const {
    // Only a bag item can be compared, so _selected_kind must be set before the card is described
    // or the buttons are updated.
    if (type.empty() || !player || _selected_kind != "inventory") return false;
    return !compare_rules::place_of_slot(item_db::get_equip_slot(type)).empty();
}

void InventoryUI::show_item_info(const std::string& type, const eng::Dict& stats, int64_t count, bool locked) {
    const item_card::Texts texts =
        item_card::describe(player.get(), _has_compare_target(type), type, stats, count, locked);
    _fill_card(texts.name, texts.type_line, texts.stats);
}

void InventoryUI::_fill_card(const std::string& name, const std::string& type_line, const std::string& stats) {
    // Back to the top first, or a short text could open at the scroll position of the long one
    // before it.
    if (info_scroll_) info_scroll_->set_v_scroll(0);
    info_name_->set_text(name);
    info_type_->set_text(type_line);
    info_stats_->set_text(stats);
}

void InventoryUI::_refresh_info_panel() {
    SlotControl* cell = _selected_slot.get();
    // Without a selection the card keeps its text. The note that _refresh shows after the last
    // unlock relies on this, as this method runs right after it.
    if (!cell) return;
    if (cell->slot_kind == "locked") {
        show_locked_slot_info();
        return;
    }
    show_item_info(cell->_current_type, cell->_current_stats, cell->_current_count, cell->_current_locked);
}

// ---- the action buttons ------------------------------------------------------------------------

void InventoryUI::_update_action_buttons() {
    if (!equip_btn_) return;
    SlotControl* cell = _selected_slot.get();
    Player* p = player.get();
    // Remembers the cooldown state the buttons show, for _process to compare with. It is false in
    // all cases but a cooling consumable.
    _use_btn_cooling = false;
    const auto set = [](Button* b, const char* text, bool enabled) {
        if (text) b->set_text(text);
        b->set_disabled(!enabled);
    };
    // A locked cell counts as holding no item, so all four buttons are disabled for it.
    const bool has_item = cell && !cell->_current_type.empty() && cell->slot_kind != "locked";
    if (!cell || !has_item || !p) {
        set(equip_btn_, cell && cell->slot_kind == "equip" ? "卸下" : "装备", false);
        set(drop_btn_, "丢弃", false);
        set(lock_btn_, "加锁", false);
        set(compare_btn_, nullptr, false);
        return;
    }
    const std::string& type = cell->_current_type;
    const std::string slot = item_db::get_equip_slot(type);
    if (cell->slot_kind == "equip") {
        set(equip_btn_, "卸下", true);
        set(compare_btn_, nullptr, false);
    } else if (slot == "consume") {
        _use_btn_cooling = p->item_cooldown_left(type) > 0.0;
        set(equip_btn_, _use_btn_cooling ? "冷却中" : "使用", !_use_btn_cooling);
        set(compare_btn_, nullptr, false);
    } else {
        // The requirement comes from the item's own stats through the player, so two pieces of the
        // same type can differ here.
        const bool level_ok = p->level >= p->effective_required_level(cell->_current_stats);
        set(equip_btn_, level_ok ? "装备" : "等级不足", level_ok);
        set(compare_btn_, nullptr, _has_compare_target(type));
    }
    // Worn pieces are looked up by hand and bag items by index, since an equipment cell has no
    // index.
    const bool locked = cell->slot_kind == "equip" ? p->is_equip_locked(cell->slot_hand)
                                                   : p->is_item_locked(cell->slot_index);
    set(lock_btn_, locked ? "解锁" : "加锁", true);
    set(drop_btn_, locked ? "解锁丢弃" : "丢弃", true);
}

bool InventoryUI::_use_cooling_now() const {
    const Player* p = player.get();
    // A hidden screen reports no cooldown.
    if (!p || !is_visible() || _selected_kind != "inventory") return false;
    const eng::Dict entry = backpack_entry(*p, _selected_index);
    const std::string type = eng::text(entry, "type");
    if (type.empty() || item_db::get_equip_slot(type) != "consume") return false;
    return p->item_cooldown_left(type) > 0.0;
}

void InventoryUI::_process(double) {
    // Buttons are redrawn when the real state differs from the shown one. When a cooldown ends,
    // the first is false and the second still true, so the use button becomes available again
    // without a click.
    if (_use_cooling_now() != _use_btn_cooling) _update_action_buttons();
    _update_drag_highlight();
}

void InventoryUI::_update_drag_highlight() {
    GuiService* gui = GuiService::of(this);
    const bool dragging = gui && gui->is_drag_under_way();
    // Outside a drag this returns at once. _drag_active keeps the previous frame's state, so the
    // frame after a drag ends still gets through and can clear the lights.
    if (!dragging && !_drag_active) return;
    const bool was = _drag_active;
    _drag_active = dragging;
    // Hidden, the screen only takes the lights off a drag that was going on.
    const bool shown = is_visible_in_tree();
    if (!shown && !was) return;
    // Once the drag has ended or the screen is hidden, the data is an empty Var. lit is then
    // false, and the loops below switch every cell off.
    const eng::Var data = dragging && shown ? gui->drag_data() : eng::Var();
    const bool lit = data.is_dict();
    const bool from_bag = lit && eng::text(data.as_dict(), "source_kind") == "inventory";
    for (std::string_view hand : EQUIP_HANDS)
        if (SlotControl* cell = equip_slot(hand)) cell->set_drop_target(lit && cell->accepts(data));
    // Moves inside the backpack are taken but not lit.
    for (const auto& ref : _inv_slots)
        if (SlotControl* cell = ref.get()) cell->set_drop_target(lit && !from_bag && cell->accepts(data));
}

// ---- the actions ---------------------------------------------------------------------------------

void InventoryUI::_on_equip_pressed() {
    Player* p = player.get();
    SlotControl* cell = _selected_slot.get();
    if (!p || !cell) return;
    // The item's slot picks the player call. Slots not named in the chain are treated as weapons,
    // and compare_rules::hand_for_weapon chooses the hand for them.
    if (_selected_kind == "inventory") {
        const eng::Dict entry = backpack_entry(*p, _selected_index);
        const std::string type = eng::text(entry, "type");
        if (type.empty()) return;
        const std::string slot = item_db::get_equip_slot(type);
        if (slot == "consume") p->use_potion(_selected_index);
        else if (slot == "boots") p->equip_boots_from_inventory(_selected_index);
        else if (slot == "hat") p->equip_hat_from_inventory(_selected_index);
        else if (slot == "armor") p->equip_armor_from_inventory(_selected_index);
        else if (slot == "accessory") p->equip_accessory_from_inventory(_selected_index);
        else p->equip_from_inventory(_selected_index, compare_rules::hand_for_weapon(*p, slot));
        return;
    }
    // Taking off has its own call for each armour place, while the two hands share one that takes
    // the hand as its argument.
    if (_selected_kind == "equip") {
        if (_selected_hand == "boots") p->unequip_boots_to_slot();
        else if (_selected_hand == "hat") p->unequip_hat_to_slot();
        else if (_selected_hand == "armor") p->unequip_armor_to_slot();
        else if (_selected_hand == "accessory") p->unequip_accessory_to_slot();
        else if (_selected_hand == "right" || _selected_hand == "left") p->unequip_to_inventory(_selected_hand);
    }
}

void InventoryUI::_on_drop_pressed() {
    Player* p = player.get();
    if (!p || !_selected_slot) return;
    if (_selected_kind == "inventory") {
        // The bag may have changed since the pick, so the index is checked against its present
        // size.
        if (_selected_index < 0 || _selected_index >= p->inventory.size()) return;
        p->drop_item(_selected_index);
    } else if (_selected_kind == "equip") {
        if (_selected_hand == "boots") p->drop_boots();
        else if (_selected_hand == "hat") p->drop_hat();
        else if (_selected_hand == "armor") p->drop_armor();
        else if (_selected_hand == "accessory") p->drop_accessory();
        else p->drop_equipment(_selected_hand);
    } else {
        // A locked cell holds nothing to drop, so its selection and card stay as they are.
        return;
    }
    // Selection and card are cleared after the call without looking at a result, so the next
    // action needs a new pick.
    _clear_selection();
    const item_card::Texts empty = item_card::empty_card();
    _fill_card(empty.name, empty.type_line, empty.stats);
    _update_action_buttons();
}

void InventoryUI::_on_lock_pressed() {
    Player* p = player.get();
    if (!p || !_selected_slot) return;
    bool changed = false;
    // Each press asks for the opposite of the present lock state. The screen is refreshed only if
    // the player reports a change.
    if (_selected_kind == "equip")
        changed = p->set_equip_locked(_selected_hand, !p->is_equip_locked(_selected_hand));
    else if (_selected_kind == "inventory" && _selected_index >= 0)
        changed = p->set_item_locked(_selected_index, !p->is_item_locked(_selected_index));
    if (changed) _refresh();
}

void InventoryUI::_on_tidy_pressed() {
    Player* p = player.get();
    if (!p) return;
    eng::Dict record;
    std::string type;
    bool locked = false;
    // Record, type and lock state are taken before tidying, because afterwards the old index may
    // point at a different item.
    if (_selected_kind == "inventory") {
        record = backpack_entry(*p, _selected_index);
        type = eng::text(record, "type");
        locked = !record.empty() && Player::_item_locked(record);
    }
    p->inventory_tidy();
    // The selection follows the item, not the slot: an emptied slot keeps nothing picked.
    if (!record.empty()) _follow_selection_after_tidy(record, type, locked);
    else if (_selected_kind == "inventory") _clear_selection();
    _refresh();
}

void InventoryUI::_follow_selection_after_tidy(const eng::Dict& record, const std::string& type, bool locked) {
    // Expects a live player and runs after the tidy but before the refresh. The first pass looks
    // for the record itself through Dict::same, and the second runs only if that found nothing.
    const Player& p = *player.get();
    int64_t found = -1;
    for (int64_t i = 0; i < p.inventory.size() && found < 0; ++i)
        if (p.inventory[i].is_dict() && p.inventory[i].as_dict().same(record)) found = i;
    // A stack that joined an earlier one is found in the stack it joined.
    for (int64_t i = 0; i < p.inventory.size() && found < 0; ++i) {
        // Type and lock state must both match, so a locked stack is never followed into an
        // unlocked one. The first match wins.
        const eng::Dict entry = backpack_entry(p, i);
        if (!entry.empty() && eng::text(entry, "type") == type && Player::_item_locked(entry) == locked) found = i;
    }
    // If neither pass found anything, the index is still -1, inv_slot returns null and the
    // selection is cleared. Otherwise the page comes from the index: one equal to PAGE_SIZE gives
    // _page 1, the second page. The refresh that follows in _on_tidy_pressed draws it.
    if (SlotControl* cell = inv_slot(found)) {
        select_slot(cell);
        // The page follows the selection, so the highlight can be seen.
        _page = int(found / PAGE_SIZE);
    } else {
        _clear_selection();
    }
}

// ---- the visibility --------------------------------------------------------------------------

void InventoryUI::_on_visibility_changed() {
    if (is_visible()) {
        // Opening the screen always redraws it from the player's current records.
        _refresh();
        return;
    }
    // The dialogs are usually siblings of this screen and would stay visible when it hides, so
    // each is closed by hand.
    for (ModalDialog* dialog : {detail_dialog(), compare_dialog(), unlock_dialog()})
        if (dialog) dialog->close_modal();
}

}  // namespace game
