/*
 * Draws the pet warehouse window: three battle slots, a filtered and paged grid of pet cards, and
 * a footer for the selected pet. _ready() builds the fixed widgets once; refresh() then rewrites
 * the captions and recreates cells, cards and footer from the player's roster. Presses, double
 * clicks, drops and buttons end in handlers that mostly call an operation of the player and then
 * refresh(), so the widgets hold no roster data of their own. The handlers share _selected_uid and
 * _page, while _unlock_target and _release_uid carry a question from the opening of its dialog to
 * the confirming press.
 */
#include "game/pet_screens/pet_warehouse_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/item_screens/modal_dialog.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/items/item_db.h"
#include "game/pet_screens/pet_list_order.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;
namespace w = pet_screen_widgets;
namespace order = pet_list_order;

// The position in this list, not the text, goes to order::warehouse_cards() as the sort choice, so
// the order here must match the one that function expects.
constexpr const char* SORT_NAMES[] = {"战力", "等级", "悟性", "最近获得", "最近出战", "名字"};
// Passed on by position as well, inside the CardFilter; a reordered list would make a caption
// select a different range.
constexpr const char* APT_FILTERS[] = {"全部", "≥ 90", "80 ~ 89", "60 ~ 79", "< 60"};
// The full-width ideographic space, used as a wide gap between the parts of one line.
constexpr const char* IDEO_SPACE = "\u3000";
constexpr const char* NEED_SELECTION = "先选中一只宠物";

constexpr Color C_TEXT{0.92f, 0.94f, 0.98f, 1};
constexpr Color C_HINT{0.7f, 0.74f, 0.82f, 1};
constexpr Color C_NAME{0.8f, 0.92f, 1.0f, 1};
constexpr Color C_GOLD{1.0f, 0.86f, 0.3f, 1};
constexpr Color C_GREY{0.45f, 0.47f, 0.52f, 1};
constexpr Color C_GREY_BLUE{0.4f, 0.48f, 0.6f, 1};
constexpr Color FRAME_FILL{0.08f, 0.1f, 0.14f, 0.96f};
constexpr Color CARD_FILL{0.12f, 0.15f, 0.2f, 0.9f};
constexpr Color DEAD_FILL{0.3f, 0.12f, 0.12f, 0.85f};

std::shared_ptr<StyleBoxFlat> frame_style(Color border, float width, Color fill = CARD_FILL) {
    return make_flat_style(fill, 6, width, border);
}

/// A background panel filling its parent.
void backing(Control& parent, std::shared_ptr<StyleBoxFlat> style) {
    auto* panel = parent.make_child<Panel>("Frame");
    panel->add_theme_stylebox_override("panel", std::move(style));
    panel->set_full_rect();
    // Lets presses and drops reach the cell or card that the panel fills.
    panel->mouse_filter = MouseFilter::Ignore;
}

/// A text placed at a fixed point of a plain control.
Label* placed(Control& parent, const std::string& text, int size, Color colour, glm::vec2 at, float width,
              HAlign align = HAlign::Center) {
    Label* l = w::label(parent, text, size, colour);
    l->set_position(at);
    // The box is 6 px taller than the font size, so a text of size 15 gets a height of 21.
    l->set_size({width, float(size) + 6});
    l->set_horizontal_alignment(align);
    return l;
}

// Writes double_click only when it returns true, so a caller must give the variable a starting
// value. The cast relies on the kind test before it.
bool is_left_press(const eng::InputEvent& event, bool* double_click = nullptr) {
    if (event.kind != eng::InputEvent::Kind::MouseButton) return false;
    const auto& mb = static_cast<const eng::MouseButtonEvent&>(event);
    if (mb.button != 1 || !mb.pressed) return false;
    if (double_click) *double_click = mb.double_click;
    return true;
}

// Names "a" and "b" become "a/b"; an empty array gives an empty string, without a stray separator.
std::string joined(const eng::Array& names) {
    std::string out;
    for (const eng::Var& n : names) {
        if (!out.empty()) out += "/";
        out += n.as_text();
    }
    return out;
}

/// The uid of a battle slot; "" for an empty slot or a slot list of the wrong kind.
std::string slot_uid(const Player& p, int index) {
    // The slot list can be shorter than three entries, and callers ask for all three indexes, so
    // an index beyond it reads as an empty slot.
    if (index < 0 || index >= int(p.pet_slots.size())) return {};
    const eng::Var v = p.pet_slots[index];
    return v.is_text() ? v.as_text() : std::string();
}

// Rounds halves away from zero, so 12.5 shows as 13; a missing key shows as 0.
int64_t rounded(const eng::Dict& stats, const char* key) { return int64_t(std::llround(eng::num(stats, key, 0.0))); }

}  // namespace

// ---- cells and cards ---------------------------------------------------------------------------

PetWarehouseUI::SlotCell::SlotCell(PetWarehouseUI* owner, int index)
    : Control(eng::format("SlotCell%d", index)), ui(owner), slot_index(index) {
    // Together with the zero size flags this keeps the cell at its fixed size inside the row,
    // which the fixed text and icon positions in _make_slot_cell() depend on.
    set_custom_minimum_size({CELL_W, CELL_H});
    set_h_size_flags(0);
    set_v_size_flags(0);
    mouse_filter = MouseFilter::Stop;
}

// Both drop callbacks hand over to the window with the cell's index, so the rules for a drop live
// in _slot_can_drop() alone.
bool PetWarehouseUI::SlotCell::_can_drop_data(glm::vec2, const eng::Var& data) {
    return ui && ui->_slot_can_drop(slot_index, data);
}

void PetWarehouseUI::SlotCell::_drop_data(glm::vec2, const eng::Var& data) {
    if (ui) ui->_slot_drop(slot_index, data);
}

void PetWarehouseUI::SlotCell::_gui_input(eng::InputEvent& event) {
    if (!is_left_press(event)) return;
    // Accepted before the window is called, because the press may end in refresh(), which discards
    // this very cell.
    accept_event();
    if (ui) ui->_on_slot_pressed(slot_index);
}

PetWarehouseUI::PetCard::PetCard(PetWarehouseUI* owner, std::string pet_uid)
    : Control("PetCard"), ui(owner), uid(std::move(pet_uid)) {
    set_custom_minimum_size({CARD_W, CARD_H});
    set_h_size_flags(0);
    set_v_size_flags(0);
    mouse_filter = MouseFilter::Stop;
}

// An empty Var means there is nothing to drag; _make_card_drag() also returns one for a dead or
// unknown pet.
eng::Var PetWarehouseUI::PetCard::_get_drag_data(glm::vec2) { return ui ? ui->_make_card_drag(uid) : eng::Var(); }

// A plain press selects and a double click deploys. The first press of a double click has normally
// run _select() already, so the grid may have been rebuilt before the second one arrives.
void PetWarehouseUI::PetCard::_gui_input(eng::InputEvent& event) {
    bool twice = false;
    if (!is_left_press(event, &twice) || !ui) return;
    accept_event();
    if (twice) ui->_deploy_quick(uid);
    else ui->_select(uid);
}

// ---- building ------------------------------------------------------------------------------------

PetWarehouseUI::PetWarehouseUI() : Control(NAME) {}

// built_ is set only once all widgets and both dialogs exist. refresh() does nothing before that,
// so an earlier call cannot reach widgets that are still null.
void PetWarehouseUI::_ready() {
    Control::_ready();
    screen_frame::make_full_view(*this);
    _build_ui();
    _build_unlock_dialog();
    _build_release_dialog();
    built_ = true;
    refresh();
}

// Creates everything that survives a refresh. The slot row, the grid and the footer's avatar box
// are left empty here and are filled by refresh().
void PetWarehouseUI::_build_ui() {
    const screen_frame::Frame frame = screen_frame::add_frame(*this, "宠物仓库", {.margin = {40, 40},
                                                                         .fill = FRAME_FILL,
                                                                         .border = Color(0.4f, 0.45f, 0.55f, 1),
                                                                         .title_gap = 12,
                                                                         .title_color = C_TEXT});
    VBoxContainer* outer = frame.column;
    HBoxContainer* head = frame.title_row;
    frame.title->set_shadow(w::SHADOW, {1, 1});
    capacity_ = w::label(*head, "", 16, C_HINT, true, "Capacity");
    capacity_->set_h_size_flags(SIZE_EXPAND_FILL);
    capacity_->set_vertical_alignment(VAlign::Center);
    Button* expand = w::button(*head, "扩展", 0, 36, "Expand");
    expand->tooltip_text = "使用「宠物栏扩展卷轴」扩宠物栏容量（+3）（宠物栏专用）";
    // Refreshes whatever the outcome, so the capacity caption shows what the player holds
    // afterwards.
    expand->pressed.connect([this] {
        if (Player* p = player.get()) p->expand_pet_capacity("warehouse");
        refresh();
    }, this);
    Button* hatch = w::button(*head, "一键孵蛋", 0, 36, "OneKeyHatch");
    hatch->tooltip_text = "自动使用背包里的「随机宠物蛋」，直到蛋用光或宠物栏满（不会消耗专属蛋）";
    hatch->pressed.connect([this] { _on_one_key_hatch(); }, this);
    Button* close = head->add_child(ui_widgets::make_close_button());
    // The window does not hide itself; closing goes through the player, which toggles the
    // warehouse.
    close->pressed.connect([this] {
        if (Player* p = player.get()) p->toggle_pet_warehouse();
    }, this);

    auto* body = outer->make_child<HBoxContainer>("Body");
    body->set_separation(16);
    body->set_v_size_flags(SIZE_EXPAND_FILL);
    body->mouse_filter = MouseFilter::Pass;

    auto* left = body->make_child<VBoxContainer>("SlotsColumn");
    left->set_separation(6);
    left->mouse_filter = MouseFilter::Pass;
    slots_caption_ = w::label(*left, "", 16, C_TEXT, true, "SlotsCaption");
    slots_row_ = left->make_child<HBoxContainer>("SlotsRow");
    slots_row_->set_separation(6);
    slots_row_->mouse_filter = MouseFilter::Pass;
    Label* hint = w::label(*left, "点空格放入选中的宠物；✕ 收回；把右侧卡片拖到格子上也能直接上阵。", 13, C_HINT);
    hint->set_autowrap_mode(AutowrapMode::Char);
    // Three cells plus the two gaps of 6 between them, so the hint wraps at the width of the slot
    // row instead of widening the column.
    hint->set_custom_minimum_size({3 * CELL_W + 12, 0});

    auto* right = body->make_child<VBoxContainer>("GridColumn");
    right->set_separation(6);
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    right->mouse_filter = MouseFilter::Pass;
    auto* search_row = right->make_child<HBoxContainer>("SearchRow");
    search_row->set_separation(8);
    search_row->mouse_filter = MouseFilter::Pass;
    search_ = w::search_field(*search_row, "Search", 200);
    // Typing redraws the grid at each change. The field keeps its text and focus because it is not
    // among the containers that refresh() empties.
    search_->text_changed.connect([this](const std::string&) { _back_to_first_page(); }, this);
    // Leaving the field redraws what typing showed.
    search_->focus_exited.connect([this] { refresh(); }, this);
    sort_ = search_row->make_child<OptionButton>("Sort");
    for (const char* s : SORT_NAMES) sort_->add_item(s);
    sort_->select(0);
    sort_->item_selected.connect([this](int) { _back_to_first_page(); }, this);
    apt_ = search_row->make_child<OptionButton>("AptFilter");
    for (const char* a : APT_FILTERS) apt_->add_item(std::string("悟性 ") + a);
    apt_->select(0);
    apt_->item_selected.connect([this](int) { _back_to_first_page(); }, this);
    fav_only_ = search_row->make_child<CheckButton>("FavouritesOnly", "只看收藏");
    fav_only_->focus_mode = FocusMode::None;
    fav_only_->toggled.connect([this](bool) { _back_to_first_page(); }, this);

    auto* scroll = screen_frame::add_scroll(*right, "GridScroll");
    scroll->set_h_size_flags(SIZE_EXPAND_FILL);
    grid_ = scroll->make_child<GridContainer>("Grid", GRID_COLS);
    grid_->add_theme_constant_override("h_separation", 6);
    grid_->add_theme_constant_override("v_separation", 6);
    grid_->mouse_filter = MouseFilter::Pass;

    auto* pager = right->make_child<HBoxContainer>("PageRow");
    pager->set_separation(10);
    pager->mouse_filter = MouseFilter::Pass;
    Button* prev = w::button(*pager, "‹", 40, 32, "PrevPage");
    // The lower end is held here, the upper end in _rebuild_grid().
    prev->pressed.connect([this] {
        _page = std::max(0, _page - 1);
        refresh();
    }, this);
    page_label_ = w::label(*pager, "1 / 1", 15, C_TEXT, true, "PageLabel");
    Button* next = w::button(*pager, "›", 40, 32, "NextPage");
    // May step past the end for a moment: on page 3 of 3 _page goes from 2 to 3, and
    // _rebuild_grid() clamps it back to 2.
    next->pressed.connect([this] {
        ++_page;
        refresh();
    }, this);

    outer->make_child<HSeparator>("FooterSeparator");
    auto* footer = outer->make_child<HBoxContainer>("Footer");
    footer->set_separation(12);
    footer->mouse_filter = MouseFilter::Pass;
    footer_avatar_box_ = footer->make_child<HBoxContainer>("FooterAvatar");
    footer_avatar_box_->set_custom_minimum_size({AVATAR_SIZE, AVATAR_SIZE});
    footer_avatar_box_->tooltip_text = "点击查看宠物详情";
    footer_avatar_box_->mouse_filter = MouseFilter::Stop;
    // The box itself takes the press, because the avatar inside ignores the pointer. The event is
    // marked as handled here since the box has no handler class of its own.
    footer_avatar_box_->gui_input.connect([this](eng::InputEvent& e) {
        if (!is_left_press(e)) return;
        e.handled = true;
        _on_avatar_click();
    }, this);
    auto* info = footer->make_child<VBoxContainer>("FooterInfo");
    info->set_h_size_flags(SIZE_EXPAND_FILL);
    info->mouse_filter = MouseFilter::Pass;
    auto* name_row = info->make_child<HBoxContainer>("NameRow");
    name_row->set_separation(6);
    name_row->mouse_filter = MouseFilter::Pass;
    name_line_ = w::label(*name_row, "", 17, C_NAME, true, "NameLine");
    name_line_->set_h_size_flags(SIZE_EXPAND_FILL);
    rename_ = w::button(*name_row, "改名", 0, 32, "Rename");
    // Renaming belongs to the detail windows. If the player's screen is not of that kind, the cast
    // gives null and the press does nothing.
    rename_->pressed.connect([this] {
        Player* p = player.get();
        if (!p) return;
        if (_selected_uid.empty()) return _toast(NEED_SELECTION);
        if (auto* windows = dynamic_cast<PetDetailWindows*>(p->_screen(&Player::_pet_detail_ui)))
            windows->open_rename(_selected_uid);
    }, this);
    detail_ = w::button(*name_row, "详细", 0, 32, "Detail");
    detail_->pressed.connect([this] {
        Player* p = player.get();
        if (!p) return;
        if (_selected_uid.empty()) return _toast(NEED_SELECTION);
        // The detail window opens above the warehouse, which stays open beneath it.
        if (auto* windows = dynamic_cast<PetDetailWindows*>(p->_screen(&Player::_pet_detail_ui))) windows->open(_selected_uid);
    }, this);
    favourite_ = w::button(*name_row, "收藏", 0, 32, "Favourite");
    // Flips the flag on the roster entry itself, where the lock button goes through a player
    // operation. An empty entry means that the uid is no longer known, and nothing is changed.
    favourite_->pressed.connect([this] {
        Player* p = player.get();
        if (!p || _selected_uid.empty()) return;
        eng::Dict entry = p->pet_entry_by_uid(_selected_uid);
        if (entry.empty()) return;
        entry.set("favorite", !eng::flag(entry, "favorite"));
        refresh();
    }, this);
    deploy_ = name_row->make_child<MenuButton>("Deploy", "上阵 ▾");
    apply_action_button_style(*deploy_);
    deploy_->focus_mode = FocusMode::None;
    deploy_->set_custom_minimum_size({0, 32});
    // Filled each time just before it opens, so the suffixes match the slots and the selection of
    // that moment.
    deploy_->about_to_popup.connect([this] { _fill_deploy_menu(); }, this);
    deploy_->get_popup()->id_pressed.connect([this](int id) { _on_deploy_menu(id); }, this);
    revive_ = w::button(*name_row, "复活", 0, 32, "Revive");
    revive_->tooltip_text = "消耗 1 瓶「宠物复活药水」复活";
    // Redraws only when revive_pet() reports success; otherwise nothing shown here has changed.
    revive_->pressed.connect([this] {
        Player* p = player.get();
        if (p && !_selected_uid.empty() && p->revive_pet(_selected_uid, false)) refresh();
    }, this);
    lock_ = w::button(*name_row, "锁定", 0, 32, "Lock");
    lock_->pressed.connect([this] {
        Player* p = player.get();
        if (!p || _selected_uid.empty()) return;
        p->pet_toggle_locked(_selected_uid);
        refresh();
    }, this);
    release_ = w::button(*name_row, "放生", 0, 32, "Release");
    w::make_dangerous(*release_);
    release_->pressed.connect([this] { _on_release_selected(); }, this);
    type_line_ = w::label(*info, "", 14, C_HINT, true, "TypeLine");
    stats_line_ = w::label(*info, "", 14, C_TEXT, true, "StatsLine");
    equip_line_ = w::label(*info, "", 13, C_HINT, true, "EquipLine");
    skills_line_ = w::label(*info, "", 13, C_HINT, true, "SkillsLine");
}

// Built once and reused: _ask_unlock() writes the text for each opening, and
// _on_unlock_confirmed() acts on the target stored with it.
void PetWarehouseUI::_build_unlock_dialog() {
    auto dialog = std::make_unique<ModalDialog>("PetSlotUnlock");
    unlock_dialog_ = add_child(std::move(dialog));
    unlock_dialog_->setup("解锁出战栏", {380, 0});
    unlock_text_ = w::label(*unlock_dialog_->content(), "", 15, C_TEXT, false, "Body");
    unlock_text_->set_autowrap_mode(AutowrapMode::Char);
    unlock_text_->set_custom_minimum_size({360, 0});
    auto* buttons = unlock_dialog_->content()->make_child<HBoxContainer>("Buttons");
    buttons->set_separation(12);
    buttons->alignment = BoxAlignment::Center;
    w::button(*buttons, "解锁", 110, 36, "UnlockConfirm")->pressed.connect([this] { _on_unlock_confirmed(); }, this);
    // Cancelling leaves _unlock_target set. That has no effect, because the confirm button works
    // only in the open dialog and each opening through _ask_unlock() stores a new target.
    w::button(*buttons, "取消", 110, 36, "UnlockCancel")->pressed.connect([this] { unlock_dialog_->close_modal(); }, this);
}

// Works like the unlock dialog, with _on_release_selected() supplying the text and the uid.
void PetWarehouseUI::_build_release_dialog() {
    auto dialog = std::make_unique<ModalDialog>("PetRelease");
    release_dialog_ = add_child(std::move(dialog));
    release_dialog_->setup("放生宠物", {380, 0});
    release_text_ = w::label(*release_dialog_->content(), "", 15, C_TEXT, false, "Body");
    release_text_->set_autowrap_mode(AutowrapMode::Char);
    release_text_->set_custom_minimum_size({360, 0});
    auto* buttons = release_dialog_->content()->make_child<HBoxContainer>("Buttons");
    buttons->set_separation(12);
    buttons->alignment = BoxAlignment::Center;
    Button* confirm = w::button(*buttons, "确认放生", 120, 36, "ReleaseConfirm");
    w::make_dangerous(*confirm);
    confirm->pressed.connect([this] { _on_release_confirmed(); }, this);
    w::button(*buttons, "取消", 110, 36, "ReleaseCancel")->pressed.connect([this] { release_dialog_->close_modal(); }, this);
}

// ---- refresh -------------------------------------------------------------------------------------

void PetWarehouseUI::refresh() {
    Player* p = player.get();
    // Later steps use the player without testing it again, so the redraw must not start without
    // one.
    if (!p || !built_) return;
    // The HUD drops every control's keyboard focus once it is built; the search field types.
    search_->focus_mode = FocusMode::Click;
    std::string caption = eng::format("宠物栏 %d/%d", int64_t(order::entries_of(p->_pet_warehouse).size()), p->pet_capacity);
    const int64_t stored = int64_t(order::entries_of(p->pet_storage).size());
    if (stored > 0) caption += IDEO_SPACE + eng::format("寄存 %d/%d", stored, p->pet_storage_capacity);
    capacity_->set_text(caption);
    slots_caption_->set_text(eng::format("出战栏（已解锁 %d/3）", p->pet_slot_count));
    // Old cells and cards go first, otherwise each refresh would add a second set. Pointers to
    // cells or cards must not be kept across a refresh.
    discard_children(*slots_row_, *this);
    discard_children(*grid_, *this);
    _rebuild_slots();
    _rebuild_grid();
    _refresh_footer();
}

void PetWarehouseUI::_rebuild_slots() {
    // Locked slots get a cell too, since pressing one is how the player asks to unlock it.
    for (int i = 0; i < 3; ++i) _make_slot_cell(i);
}

// Gives the cell one of three looks: locked, empty or occupied. The first two return early, so the
// dismiss button exists only on an occupied cell.
void PetWarehouseUI::_make_slot_cell(int index) {
    Player* p = player.get();
    auto* cell = slots_row_->add_child(std::make_unique<SlotCell>(this, index));
    // With a pet_slot_count of 1, index 0 is open and indexes 1 and 2 are locked.
    const bool unlocked = index < p->pet_slot_count;
    const std::string uid = slot_uid(*p, index);
    // A uid without a roster entry leaves entry empty, so the cell is drawn as free.
    // _on_slot_pressed() treats it the same way and lets the selected pet be placed there.
    const eng::Dict entry = uid.empty() ? eng::Dict() : p->pet_entry_by_uid(uid);
    const float half = CELL_W / 2;

    if (!unlocked) {
        backing(*cell, frame_style(C_GREY, 1));
        placed(*cell, "未解锁", 15, C_HINT, {0, 34}, CELL_W);
        placed(*cell, "点击解锁", 13, C_GOLD, {0, 60}, CELL_W);
        cell->tooltip_text = eng::format("第 %d 格未解锁：点击用「%s」解锁", int64_t(index + 1),
                                         index == 1 ? "第二出战栏" : "第三出战栏");
        return;
    }
    if (entry.empty()) {
        backing(*cell, frame_style(C_GREY_BLUE, 1));
        placed(*cell, "空", 18, C_HINT, {0, 34}, CELL_W);
        placed(*cell, eng::format("槽位 %d", int64_t(index + 1)), 13, C_HINT, {0, 62}, CELL_W);
        cell->tooltip_text = eng::format("空槽位：点击把选中的宠物放进第 %d 格", int64_t(index + 1));
        return;
    }
    const bool dead = eng::flag(entry, "dead");
    const bool recalled = p->is_pet_recalled(index);
    // A dead pet gets the red fill whether recalled or not. Among living pets the border tells the
    // state: 2 px on the field, 1 px when recalled.
    backing(*cell, dead ? frame_style(C_DEAD, 1, DEAD_FILL) : frame_style(C_ACTIVE, recalled ? 1.0f : 2.0f));
    TextureRect* image = w::avatar(*cell, avatars_.get(eng::text(entry, "type")), SLOT_ICON, dead || recalled);
    // Half the cell minus half the icon centres the picture horizontally.
    image->set_position({half - SLOT_ICON / 2, 6});
    image->set_size({SLOT_ICON, SLOT_ICON});
    placed(*cell, pet_db::card_name(entry, SLOT_NAME_MAX), 13, dead ? C_DEAD : C_NAME, {0, 62}, CELL_W);
    const char* state = dead ? " 阵亡" : recalled ? " 召回" : "";
    placed(*cell, eng::format("Lv%d%s", eng::whole(entry, "level", 1), state), 12, dead ? C_DEAD : C_ACTIVE, {0, 84},
           CELL_W);
    cell->tooltip_text = eng::format("第 %d 格：%s%s%s（点击查看，✕ 收回）", int64_t(index + 1),
                                     pet_db::display_name(entry), dead ? "（阵亡）" : "", recalled ? "（召回中）" : "");

    // Sized to its own small minimum, not to the cell.
    Button* cross = w::x_button(*cell, "收回（写回宠物栏）", "Dismiss");
    // The icon's right edge lies at (CELL_W + SLOT_ICON) / 2. Starting 18 px before it, the button
    // of at least 22 px overlaps the icon's corner and sticks out by at least 4.
    cross->set_position({(CELL_W + SLOT_ICON) / 2 - 18, 3});
    // Captures the index rather than the uid, so it dismisses whatever the slot holds when
    // pressed.
    cross->pressed.connect([this, index] {
        if (Player* pl = player.get()) pl->dismiss_pet_slot(index);
        refresh();
    }, this);
}

void PetWarehouseUI::_rebuild_grid() {
    const std::vector<eng::Dict> entries = _filtered_entries();
    const int total = int(entries.size());
    // Rounds up and never goes below one page. Were PAGE_SIZE 10, 21 pets would give (21 + 9) / 10
    // = 3 pages, and no pets would give max(1, 0) = 1.
    const int pages = std::max(1, (total + PAGE_SIZE - 1) / PAGE_SIZE);
    // The page is brought back into range here on each redraw, which covers the next button as
    // well as a list that shrank after a release or a stricter filter.
    _page = std::clamp(_page, 0, pages - 1);
    page_label_->set_text(eng::format("%d / %d", int64_t(_page + 1), int64_t(pages)));
    if (total == 0) {
        w::label(*grid_, NO_MATCH, 15, C_HINT, true, "NoMatch");
        return;
    }
    const int from = _page * PAGE_SIZE;
    // The last page stops at total, so it may hold fewer cards than PAGE_SIZE.
    for (int i = from; i < std::min(total, from + PAGE_SIZE); ++i) _make_card(entries[size_t(i)]);
}

std::vector<eng::Dict> PetWarehouseUI::_filtered_entries() const {
    const Player* p = player.get();
    if (!p) return {};
    // Reads the search text, aptitude choice and favourites switch straight from the widgets, so
    // there is no separate filter state to keep in step.
    const order::CardFilter filter{search_->get_text(), apt_->get_selected(), fav_only_->is_pressed()};
    // Only _pet_warehouse is searched; pets in pet_storage count in the caption but get no card.
    return order::warehouse_cards(p->_pet_warehouse, filter, sort_->get_selected());
}

void PetWarehouseUI::_make_card(const eng::Dict& entry) {
    Player* p = player.get();
    const std::string uid = eng::text(entry, "uid");
    auto* card = grid_->add_child(std::make_unique<PetCard>(this, uid));
    const bool dead = eng::flag(entry, "dead");
    // An entry without a uid counts as neither deployed nor selected. Without the test it would
    // match an empty _selected_uid and look selected.
    const bool deployed = !uid.empty() && p->pet_slot_of_uid(uid) >= 0;
    const bool selected = !uid.empty() && uid == _selected_uid;
    // The first match decides the frame: dead, selected, deployed, then plain. A deployed pet that
    // is selected loses its deployed border but keeps its badge.
    if (dead) backing(*card, frame_style(C_DEAD, 1, DEAD_FILL));
    else if (selected) backing(*card, frame_style(C_SELECTED, 2));
    else if (deployed) backing(*card, frame_style(C_ACTIVE, 1));
    else backing(*card, frame_style(C_GREY_BLUE, 1));

    // The left and right edges of the centred icon, from which the badges are placed. The deployed
    // badge starts 4 px outside the left edge; the 20 px star straddles the right edge, half on
    // each side.
    const float left_x = (CARD_W - CARD_ICON) / 2, right_x = (CARD_W + CARD_ICON) / 2;
    TextureRect* image = w::avatar(*card, avatars_.get(eng::text(entry, "type")), CARD_ICON, dead);
    image->set_position({left_x, 6});
    image->set_size({CARD_ICON, CARD_ICON});
    placed(*card, pet_db::card_name(entry, CARD_NAME_MAX), 14, dead ? C_DEAD : C_NAME, {0, 66}, CARD_W);
    placed(*card, eng::format("Lv%d · %d", eng::whole(entry, "level", 1), pet_db::pet_power(entry)), 12, C_HINT,
           {0, 86}, CARD_W);
    // Aptitude is computed by the same order::aptitude_of() that the footer uses, so card and
    // footer agree.
    placed(*card, eng::format("悟%d", order::aptitude_of(entry)), 12, dead ? C_DEAD : C_FAV, {0, 106}, CARD_W);

    const auto put_badge = [card](const std::string& text, Color colour, glm::vec2 at, const char* name) {
        Label* b = w::badge(*card, text, 13, colour, 1, name);
        b->set_position(at);
        b->set_size({20, 20});
    };
    if (deployed) put_badge("战", C_ACTIVE, {left_x - 4, 3}, "BadgeDeployed");
    if (eng::flag(entry, "favorite")) put_badge("★", C_FAV, {right_x - 10, 3}, "BadgeFavourite");
    if (pet_db::is_locked(entry)) put_badge("🔒", C_TEXT, {right_x - 10, CARD_H - 26}, "BadgeLocked");
    card->tooltip_text = eng::format("%s\n点击选中，双击上阵，拖到左边出战格也能上阵", pet_db::display_name(entry));
}

void PetWarehouseUI::_refresh_footer() {
    Player* p = player.get();
    eng::Dict entry = _selected_uid.empty() ? eng::Dict() : p->pet_entry_by_uid(_selected_uid);
    // Drops a selection whose pet has left the roster, for instance after a release. The button
    // handlers test only for an empty uid, so this keeps them in line with what the footer shows.
    if (entry.empty()) _selected_uid.clear();
    discard_children(*footer_avatar_box_, *this);

    // With nothing selected, each button is disabled or hidden and the captions return to their
    // defaults, so no text of the previous pet remains.
    if (entry.empty()) {
        name_line_->set_text(NONE_SELECTED);
        name_line_->set_font_color(C_HINT);
        type_line_->set_text("");
        stats_line_->set_text("点击右侧宠物卡片查看详情");
        equip_line_->hide();
        skills_line_->hide();
        for (BaseButton* b : std::initializer_list<BaseButton*>{deploy_, rename_, detail_, favourite_, lock_, release_})
            b->set_disabled(true);
        revive_->hide();
        favourite_->set_text("收藏");
        lock_->set_text("锁定");
        return;
    }

    const bool dead = eng::flag(entry, "dead");
    const bool locked = pet_db::is_locked(entry);
    w::avatar(*footer_avatar_box_, avatars_.get(eng::text(entry, "type")), AVATAR_SIZE, dead);
    name_line_->set_text(eng::format("%s Lv%d%s%s", pet_db::display_name(entry), eng::whole(entry, "level", 1),
                                     dead ? "（阵亡）" : "", locked ? " 🔒" : ""));
    name_line_->set_font_color(dead ? C_DEAD : C_NAME);
    // The name of the type from the pet table, as opposed to the pet's own name in the line above;
    // a type without a name shows a dash.
    const std::string race = eng::text(pet_db::get_pet_entry(eng::text(entry, "type")), "name");
    type_line_->set_text(eng::format("种类 %s · 战力 %d", race.empty() ? "—" : race, pet_db::pet_power(entry)));
    const eng::Dict stats = pet_db::display_stats(entry);
    stats_line_->set_text(eng::format("血 %d", rounded(stats, "hp")) + IDEO_SPACE +
                          eng::format("魔法 %d", rounded(stats, "mana")) + IDEO_SPACE +
                          eng::format("攻 %d", rounded(stats, "attack")) + IDEO_SPACE +
                          eng::format("防 %d", rounded(stats, "defense")) + IDEO_SPACE +
                          eng::format("魔攻 %d", rounded(stats, "magic_attack")) + IDEO_SPACE +
                          eng::format("魔防 %d", rounded(stats, "magic_resist")) + IDEO_SPACE +
                          eng::format("悟性 %d", order::aptitude_of(entry)));
    // Empty lists hide their lines below, so a pet without gear or skills shows no bare caption.
    const eng::Array gear = pet_db::equip_names(entry), skills = pet_db::skill_names(entry);
    equip_line_->set_text("装备：" + joined(gear));
    equip_line_->set_visible(!gear.empty());
    skills_line_->set_text("技能：" + joined(skills));
    skills_line_->set_visible(!skills.empty());

    // A dead pet cannot be deployed and is offered the revive button instead.
    deploy_->set_disabled(dead);
    revive_->set_visible(dead);
    // deploy_ and release_ are missing from this list because they depend on the pet: the first on
    // being alive, the second on being unlocked.
    for (BaseButton* b : std::initializer_list<BaseButton*>{rename_, detail_, favourite_, lock_}) b->set_disabled(false);
    favourite_->set_text(eng::flag(entry, "favorite") ? "取消收藏" : "收藏");
    lock_->set_text(locked ? "解锁" : "锁定");
    lock_->tooltip_text = locked ? "解锁后可以放生/寄存" : "锁定后不能被放生，也不会出现在寄存列表";
    // _on_release_selected() tests the lock again, so the rule does not rest on the button state
    // alone.
    release_->set_disabled(locked);
    release_->tooltip_text = locked ? "已锁定：先解锁才能放生" : "放生后宠物会永久消失";
}

// ---- actions -------------------------------------------------------------------------------------

void PetWarehouseUI::_toast(const std::string& text) {
    if (Player* p = player.get()) p->_show_toast(text);
}

void PetWarehouseUI::_back_to_first_page() {
    // After a new search, filter or sort order the old page number would point at unrelated cards.
    _page = 0;
    refresh();
}

void PetWarehouseUI::_select(const std::string& uid) {
    // Copied before refresh() runs, because uid may refer to the member of a card that refresh()
    // discards.
    _selected_uid = uid;
    refresh();
}

// A press means one of four things, tested in this order: ask to unlock, select the pet in the
// slot, ask for a selection, or place the selected pet.
void PetWarehouseUI::_on_slot_pressed(int index) {
    Player* p = player.get();
    if (!p) return;
    // The index counts from 0 while the target is the number of slots wanted: pressing the third
    // cell, index 2, asks for target 3.
    if (index >= p->pet_slot_count) return _ask_unlock(index + 1);
    const std::string uid = slot_uid(*p, index);
    if (!uid.empty() && !p->pet_entry_by_uid(uid).empty()) return _select(uid);
    if (_selected_uid.empty()) return _toast("先在右侧选中一只宠物，再点空格放入");
    // The returned result is not needed, as the redraw shows what the slot holds afterwards.
    p->set_pet_slot(index, _selected_uid);
    refresh();
}

void PetWarehouseUI::_ask_unlock(int target) {
    Player* p = player.get();
    // Nothing to ask when the slot is already open: with two slots unlocked, target 2 returns here
    // and target 3 goes on.
    if (!p || p->pet_slot_count >= target) return;
    _unlock_target = target;
    const std::string token = target == 2 ? Player::BATTLE_SLOT_TOKEN_2 : Player::BATTLE_SLOT_TOKEN_3;
    int64_t held = 0;
    // Adds up all stacks of the token; an item without a count is one piece. Stacks of 2 and 3
    // plus one uncounted item give 6.
    for (const eng::Var& v : p->inventory)
        if (v.is_dict() && eng::text(v.as_dict(), "type") == token) held += eng::whole(v.as_dict(), "count", 1);
    // The line about unlocking slot two first appears when a slot would be skipped: with one slot
    // open, 3 > 1 + 1 holds for target 3 but 2 > 2 does not for target 2. These lines only inform;
    // the dialog opens regardless and unlock_battle_slot() decides.
    unlock_text_->set_text(eng::format("消耗 1 个「%s」解锁第 %d 出战栏？%s\n背包持有：%d 个%s",
                                       item_db::get_equip_name(token), int64_t(target),
                                       target > p->pet_slot_count + 1 ? "\n（需先解锁出战栏二）" : "", held,
                                       p->_has_item_type(token) ? "" : "\n（没有道具：可在宠物管家处购买）"));
    unlock_dialog_->open_modal();
}

void PetWarehouseUI::_on_unlock_confirmed() {
    // Closed before the attempt, so a refusal appears as a toast without the dialog in front.
    unlock_dialog_->close_modal();
    Player* p = player.get();
    if (!p || _unlock_target < 2) return;
    // Taken and reset to -1 in one step, so a second confirm fails the test above until
    // _ask_unlock() sets a new target.
    const int target = std::exchange(_unlock_target, -1);
    const eng::Dict result = p->unlock_battle_slot(target);
    if (eng::flag(result, "ok")) return refresh();
    _toast(eng::text(result, "reason", "无法解锁"));
}

// Accepts only a pet card's data, dropped on an unlocked slot, for a living pet still in the
// roster. An occupied slot is accepted too, which means replacing its pet.
bool PetWarehouseUI::_slot_can_drop(int index, const eng::Var& data) const {
    const Player* p = player.get();
    if (!p || !data.is_dict()) return false;
    const eng::Dict d = data.as_dict();
    // The source_kind written by _make_card_drag() tells a pet card from other drags; the two
    // strings must stay the same.
    if (eng::text(d, "source_kind") != "pet_card" || index >= p->pet_slot_count) return false;
    const std::string uid = eng::text(d, "uid");
    if (uid.empty()) return false;
    const eng::Dict entry = p->pet_entry_by_uid(uid);
    return !entry.empty() && !eng::flag(entry, "dead");
}

void PetWarehouseUI::_slot_drop(int index, const eng::Var& data) {
    Player* p = player.get();
    // Checked again at the moment of the drop, since the roster can change during the drag. The
    // check also fails without a player, which is why p is used below without its own test.
    if (!_slot_can_drop(index, data)) return;
    const std::string uid = eng::text(data.as_dict(), "uid");
    _selected_uid = uid;
    p->set_pet_slot(index, uid);
    refresh();
}

// Returns the data that _slot_can_drop() reads back. An empty Var refuses the drag, so a dead pet
// cannot even be picked up.
eng::Var PetWarehouseUI::_make_card_drag(const std::string& uid) {
    Player* p = player.get();
    if (!p) return {};
    const eng::Dict entry = p->pet_entry_by_uid(uid);
    if (entry.empty() || eng::flag(entry, "dead")) return {};
    auto preview = std::make_unique<Control>("PetDragPreview");
    auto* image = preview->make_child<TextureRect>("Avatar", avatars_.get(eng::text(entry, "type")));
    image->expand_mode = ExpandMode::IgnoreSize;
    image->stretch_mode = StretchMode::KeepAspectCentered;
    // Half of the 52 px side in both directions, which centres the picture on the preview's
    // origin.
    image->set_position({-26, -26});
    image->set_size({52, 52});
    image->modulate = Color(1, 1, 1, 0.75f);
    preview->mouse_filter = MouseFilter::Ignore;
    image->mouse_filter = MouseFilter::Ignore;
    // Ownership passes on here, so the preview has to be fully set up before this call.
    set_drag_preview(std::move(preview));
    return eng::Dict{{"source_kind", "pet_card"}, {"uid", uid}};
}

void PetWarehouseUI::_deploy_quick(const std::string& uid) {
    Player* p = player.get();
    if (!p) return;
    // The pet becomes selected even when no slot is free, so the player can go straight on to the
    // deploy menu that the toast suggests.
    _selected_uid = uid;
    const int slot = p->_first_empty_pet_slot();
    // A negative number means that there is no empty slot. Nothing is replaced on a double click;
    // replacing takes the menu, or a drop on an occupied slot.
    if (slot < 0) {
        _toast("出战栏已满：先收回一只，或用「上阵 ▾」指定槽位替换");
        return refresh();
    }
    p->set_pet_slot(slot, uid);
    refresh();
}

void PetWarehouseUI::_fill_deploy_menu() {
    Player* p = player.get();
    PopupMenu* menu = deploy_->get_popup();
    // Cleared before the player test, so entries of an earlier opening cannot remain without a
    // player behind them.
    menu->clear();
    if (!p) return;
    for (int i = 0; i < 3; ++i) {
        const std::string uid = slot_uid(*p, i);
        // The first match wins. With two slots open, the selected pet in slot 1 and another in
        // slot 2, the three entries read "（已在此）", "（替换）" and "（未解锁）"; an open, empty slot gets no
        // suffix.
        const char* suffix = i >= p->pet_slot_count               ? "（未解锁）"
                             : !uid.empty() && uid == _selected_uid ? "（已在此）"
                             : !uid.empty()                         ? "（替换）"
                                                                    : "";
        // The slot index doubles as the item id, which id_pressed hands to _on_deploy_menu(). It
        // also equals the item's position, which the disabling below relies on.
        menu->add_item(eng::format("槽位 %d", int64_t(i + 1)) + suffix, i);
        if (i >= p->pet_slot_count) menu->set_item_disabled(i, true);
    }
}

void PetWarehouseUI::_on_deploy_menu(int slot) {
    Player* p = player.get();
    if (!p) return;
    if (_selected_uid.empty()) return _toast(NEED_SELECTION);
    // Redraws only when the slot was really set; after a refusal the view is still right.
    if (p->set_pet_slot(slot, _selected_uid)) refresh();
}

void PetWarehouseUI::_on_release_selected() {
    Player* p = player.get();
    if (!p || _selected_uid.empty()) return;
    const eng::Dict entry = p->pet_entry_by_uid(_selected_uid);
    if (entry.empty()) return;
    if (pet_db::is_locked(entry)) return _toast("已锁定：先解锁才能放生");
    // Kept apart from the selection, so confirming releases the pet named in the dialog even if
    // another one has been selected since.
    _release_uid = _selected_uid;
    // The pet's own name only; without one the question falls back to the general word for a pet.
    const std::string name = eng::text(entry, "name");
    release_text_->set_text(eng::format("确定放生「%s」（Lv%d）吗？\n放生后这只宠物会永久消失，且无法找回。",
                                        name.empty() ? "宠物" : name, eng::whole(entry, "level", 1)));
    release_dialog_->open_modal();
}

void PetWarehouseUI::_on_release_confirmed() {
    release_dialog_->close_modal();
    // Emptied before anything else can return, so one opening of the dialog releases at most one
    // pet.
    const std::string uid = std::exchange(_release_uid, "");
    Player* p = player.get();
    if (!p || uid.empty()) return;
    if (!p->pet_release(uid)) return;
    // Clears the selection only if it was the released pet; another selected pet stays in the
    // footer.
    if (_selected_uid == uid) _selected_uid.clear();
    refresh();
}

void PetWarehouseUI::_on_one_key_hatch() {
    Player* p = player.get();
    if (!p) return;
    // The player does the whole batch and reports totals. The redraw comes before any toast, so
    // new pets are visible whatever message follows.
    const eng::Dict result = p->batch_hatch_pet_eggs();
    refresh();
    // A total of 0 means there were no eggs to try. With 3 used of 5 and "full" set, the toast
    // reads "已孵化 3 / 5 个随机宠物蛋", followed by the line about the full warehouse.
    if (eng::whole(result, "total", 0) <= 0) return _toast("背包里没有「随机宠物蛋」");
    std::string text = eng::format("已孵化 %d / %d 个随机宠物蛋", eng::whole(result, "used", 0), eng::whole(result, "total", 0));
    if (eng::flag(result, "full")) text += "\n（宠物栏已满，剩余蛋保留）";
    if (eng::flag(result, "low_hp")) text += "\n（生命过低，停止孵化）";
    _toast(text);
}

void PetWarehouseUI::_on_avatar_click() {
    // Presses the detail button in code, so both routes share one handler. Without a selection the
    // avatar does nothing, not even a toast.
    if (!_selected_uid.empty()) detail_->press();
}

// ---- for tests -----------------------------------------------------------------------------------

PetWarehouseUI::SlotCell* PetWarehouseUI::slot_cell(int index) const {
    // Found by slot_index, not by position among the children; null when no cell carries that
    // index. The pointer is good only until the next refresh.
    for (eng::Node* n : slots_row_->children())
        if (auto* c = dynamic_cast<SlotCell*>(n); c && c->slot_index == index) return c;
    return nullptr;
}

std::vector<PetWarehouseUI::PetCard*> PetWarehouseUI::cards() const {
    std::vector<PetCard*> out;
    // The cast skips the "NoMatch" label, so a search without results gives an empty list. Only
    // the cards of the current page are returned.
    for (eng::Node* n : grid_->children())
        if (auto* c = dynamic_cast<PetCard*>(n)) out.push_back(c);
    return out;
}

}  // namespace game
