/*
 * Runs the gift screens: the player picks backpack stacks into a few submit cells and hands them
 * over in one go. GiftScreen holds the shared flow, and its two subclasses supply the texts, the
 * test whether giving is possible and the handover itself. Picking moves nothing; an entry only
 * remembers a backpack index and a picture of the item, and confirm() reads the backpack again
 * before it gives and clears. Clicks on cells change the list of entries, and refresh() then
 * redraws both grids from that list and the live inventory.
 */
#include "game/town_screens/citizen_gift_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/citizens/citizen_gear.h"
#include "game/citizens/citizen_roles.h"
#include "game/hud/hud_images.h"
#include "game/inventory/player_panels.h"
#include "game/items/item_db.h"
#include "game/player/player.h"
#include "game/town/build_state.h"
#include "game/town_screens/town_screen_parts.h"

namespace game {

namespace {

using namespace eng::ui;
namespace parts = town_screen_parts;

// Lets the town lookups below be written without checking the player each time: no player, or one
// outside the tree, gives a null tree.
const eng::SceneTree* tree_of(const Player* p) { return p && p->is_inside_tree() ? p->tree() : nullptr; }

// Level and count are added only when they say something: level 3 and count 2 give the name
// followed by "Lv.3" and "×2", while level 0 and count 1 give the bare name.
std::string item_text(const eng::Dict& entry) {
    std::string text = item_db::get_equip_name(eng::text(entry, "type"));
    const int64_t level = eng::whole(eng::dict_of(entry, "stats"), "level", 0);
    if (level > 0) text += eng::format("  Lv.%d", level);
    const int64_t count = eng::whole(entry, "count", 1);
    if (count > 1) text += eng::format("  ×%d", count);
    return text;
}

// Checks the index against the capacity and against the array's real size, as the two need not
// agree. A bad index, an empty slot and a value that is not a dictionary all come back as an empty
// dictionary, so callers need only one test.
eng::Dict backpack_slot(const Player* p, int64_t index) {
    if (!p || index < 0 || index >= p->inventory_capacity || index >= p->inventory.size()) return eng::Dict();
    const eng::Var v = p->inventory[index];
    return v.is_dict() ? v.as_dict() : eng::Dict();
}

}  // namespace

// ---- cells ---------------------------------------------------------------------------------------

GiftScreen::GiftSlot::GiftSlot(GiftScreen* screen, int slot, int64_t inv) : Control("GiftSlot"), ui_ref(screen), slot_index(slot), inv_index(inv) {
    // One class serves both grids. A submit cell has a slot index from 0 up and -1 as its backpack
    // index; a backpack cell has them the other way round, and _gui_input() tells them apart by
    // the slot index.
    set_custom_minimum_size({SLOT_W, SLOT_H});
    // Presses it does not use go on to the backpack view, so a swipe over cells scrolls it.
    mouse_filter = MouseFilter::Pass;
    _frame = make_child<ColorRect>("Frame");
    _frame->set_full_rect();
    _frame->mouse_filter = MouseFilter::Ignore;
    _icon = make_child<TextureRect>("Icon");
    _icon->set_position({4, 2});
    _icon->set_size({56, 56});
    _icon->expand_mode = ExpandMode::IgnoreSize;
    _icon->stretch_mode = StretchMode::KeepAspectCentered;
    _icon->mouse_filter = MouseFilter::Ignore;
    _name = make_child<Label>("Name");
    _name->set_position({4, 58});
    _name->set_size({56, 20});
    _name->set_font_size(12);
    _name->set_horizontal_alignment(HAlign::Center);
    // A long name is cut to the cell's width; the tooltip carries it in full.
    _name->set_clip_text(true);
    _name->mouse_filter = MouseFilter::Ignore;
    _count = make_child<Label>("Count");
    _count->set_position({30, 40});
    _count->set_size({32, 18});
    _count->set_font_size(13);
    _count->set_horizontal_alignment(HAlign::Right);
    _count->set_shadow(Color(0, 0, 0, 0.9f), {1, 1});
    _count->mouse_filter = MouseFilter::Ignore;
    set_entry(eng::Dict());
}

// Takes submit entries and raw backpack items alike, because both keep their data under "type",
// "stats" and "count". Without a type the cell is cleared completely, which matters since cells
// are reused for other items.
void GiftScreen::GiftSlot::set_entry(const eng::Dict& entry) {
    const std::string type = eng::text(entry, "type");
    const bool filled = !type.empty();
    // A filled cell is highlighted: a brighter fill.
    _frame->set_color(filled ? Color(0.3f, 0.34f, 0.44f, 0.95f) : Color(0.16f, 0.17f, 0.21f, 0.9f));
    if (!filled) {
        _icon->set_texture(nullptr);
        _name->set_text("");
        _count->set_text("");
        tooltip_text.clear();
        return;
    }
    _icon->set_texture(ui_ref ? ui_ref->icon_of(type) : nullptr);
    const std::string name = item_db::get_equip_name(type);
    _name->set_text(name);
    const int64_t count = eng::whole(entry, "count", 1);
    _count->set_text(count > 1 ? eng::format("×%d", count) : std::string());
    const int64_t level = eng::whole(eng::dict_of(entry, "stats"), "level", 0);
    tooltip_text = level > 0 ? eng::format("%s  Lv.%d", name, level) : name;
}

std::string GiftScreen::GiftSlot::shown_name() const { return _name->get_text(); }

void GiftScreen::GiftSlot::_gui_input(eng::InputEvent& event) {
    if (!is_primary_press(event) || !ui_ref) return;
    // Accepted only after the test above, so that other events are left for the scrolling view.
    accept_event();
    if (slot_index >= 0) ui_ref->remove_entry(slot_index);
    else ui_ref->pick_inventory(inv_index);
}

// ---- the screen ----------------------------------------------------------------------------------

GiftScreen::GiftScreen(const char* node_name) : Control(node_name) { hide(); }

void GiftScreen::_ready() {
    // _info doubles as the sign that the screen is built, so a second call does not build
    // everything twice. It is assigned near the end, and refresh() and _set_info() do nothing
    // until then.
    if (_info) return;
    parts::Card card = parts::build_card(*this, _title(), 0.55f, CARD_W, [this] { close(); });
    parts::wrapped(*card.column, "Hint", _hint(), 14, parts::HINT_COLOR, CARD_W - 32);
    if (_warn())
        parts::wrapped(*card.column, "Warning", "赠送不可逆：交出的装备与物品不会返还，用不上的会被城民直接丢弃。", 14,
                       parts::WARN_COLOR, CARD_W - 32);
    auto* areas = card.column->make_child<HBoxContainer>("Areas");
    areas->set_separation(16);
    auto* left = areas->make_child<VBoxContainer>("SubmitArea");
    _count_line = parts::wrapped(*left, "CountLine", eng::format("提交格 %d/%d", 0, MAX_SLOTS), 15, parts::TEXT_COLOR, 0);
    auto* submit = left->make_child<GridContainer>("SubmitGrid", 3);
    // The cell number is also the position in _entries, which remove_entry() relies on.
    for (int i = 0; i < MAX_SLOTS; ++i) _submit[size_t(i)] = submit->add_child(std::make_unique<GiftSlot>(this, i, -1));
    parts::wrapped(*left, "SubmitTip", "点已放好的物品可取回。", 13, parts::HINT_COLOR, 3 * SLOT_W);
    auto* right = areas->make_child<VBoxContainer>("BagArea");
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    parts::wrapped(*right, "BagLine", "背包 · 物品多时上下滑动或拖动右侧滚动条", 14, parts::HINT_COLOR, 0);
    _bag_view = parts::scroll_view(*right, "BagView", INV_VIEW_H, false);
    // Wide enough for the columns with their gaps plus the scroll bar. The margin of the same
    // width below keeps the bar from covering the last column.
    _bag_view->set_custom_minimum_size({INV_COLS * (SLOT_W + 4) + parts::SCROLLBAR_GUTTER, INV_VIEW_H});
    auto* gutter = _bag_view->make_child<MarginContainer>("Gutter");
    gutter->set_margins(0, 0, int(parts::SCROLLBAR_GUTTER), 0);
    gutter->set_h_size_flags(SIZE_EXPAND_FILL);
    _bag_grid = gutter->make_child<GridContainer>("BagGrid", INV_COLS);
    // Sits in the same grid as the cells; refresh() shows it only when no cell is filled.
    _bag_empty = parts::wrapped(*_bag_grid, "Empty", "背包是空的", 14, parts::HINT_COLOR, 0);
    auto* foot = card.column->make_child<HBoxContainer>("Foot");
    foot->set_separation(12);
    _info = parts::wrapped(*foot, "Info", FIRST_INFO, 14, parts::TEXT_COLOR, 0);
    _info->set_h_size_flags(SIZE_EXPAND_FILL);
    _confirm = parts::action_button(*foot, "确认提交", 150, 42, [this] { confirm(); });
    _confirm->set_name("ConfirmButton");
    refresh();
}

eng::ui::TexturePtr GiftScreen::icon_of(const std::string& type) {
    // A backpack of hundreds of cells decodes each picture once.
    const auto it = _icons.find(type);
    if (it != _icons.end()) return it->second;
    // Whatever load() returns is kept for the type, and closing the screen does not empty the
    // cache.
    return _icons[type] = hud_images::load(item_db::get_equip_icon(type));
}

void GiftScreen::_set_info(const std::string& text) {
    if (_info) _info->set_text(text);
}

std::string GiftScreen::info_text() const { return _info ? _info->get_text() : std::string(); }

// Begins each visit with an empty selection. The refresh comes before show(), because the backpack
// may have changed while the screen was hidden.
void GiftScreen::_start(const std::string& info) {
    _entries.clear();
    _set_info(info);
    refresh();
    show();
}

void GiftScreen::close() {
    hide();
    // Dropping the entries is enough to undo a selection, as the items never left the backpack.
    _entries.clear();
}

// The pool also keeps hidden cells from times when the backpack was fuller, so those are left out.
std::vector<GiftScreen::GiftSlot*> GiftScreen::bag_cells() const {
    std::vector<GiftSlot*> out;
    for (GiftSlot* cell : _bag_pool)
        if (cell->is_visible()) out.push_back(cell);
    return out;
}

void GiftScreen::refresh() {
    if (!_info) return;
    // 1 to 3.
    for (int i = 0; i < MAX_SLOTS; ++i) _submit[size_t(i)]->set_entry(i < int(_entries.size()) ? _entries[size_t(i)] : eng::Dict());
    _count_line->set_text(eng::format("提交格 %d/%d", int64_t(_entries.size()), MAX_SLOTS));
    // Nothing picked, nothing to submit; confirm() tests the same again for itself.
    _confirm->set_disabled(_entries.empty());
    // 4.
    if (!player) return;
    // The grid shows the backpack as it is now; cells are kept between refreshes and
    // given their slot afresh, which shows the same as building them anew.
    size_t shown = 0;
    for (int64_t i = 0; i < player->inventory_capacity; ++i) {
        const eng::Dict item = backpack_slot(player, i);
        // Empty slots are skipped, so a cell's place in the grid is not its backpack index. Items
        // in slots 0, 3 and 7 fill the first three cells, which carry 0, 3 and 7 as their
        // inv_index.
        if (item.empty()) continue;
        if (shown == _bag_pool.size()) _bag_pool.push_back(_bag_grid->add_child(std::make_unique<GiftSlot>(this, -1, i)));
        GiftSlot* cell = _bag_pool[shown++];
        cell->inv_index = i;
        cell->set_entry(item);
        cell->show();
    }
    // With five cells in the pool and three items, the last two are hidden and wait for reuse.
    for (size_t k = shown; k < _bag_pool.size(); ++k) _bag_pool[k]->hide();
    _bag_empty->set_visible(shown == 0);
}

void GiftScreen::pick_inventory(int64_t index) {
    if (!player || index < 0 || index >= player->inventory_capacity) return;
    // Compared by slot and not by type, so two stacks of the same item can both be picked, but no
    // stack twice.
    if (std::any_of(_entries.begin(), _entries.end(), [&](const eng::Dict& e) { return eng::whole(e, "inv_index") == index; }))
        return _set_info("这件已经在提交格里了。");
    if (int(_entries.size()) >= MAX_SLOTS) return _set_info("一次最多提交 6 件，请先取回一件。");
    const eng::Dict item = backpack_slot(player, index);
    if (item.empty()) return;
    // A locked stack stays with the player: a gift destroys what it does not keep.
    if (citizen_gear::item_locked(item)) return _set_info(LOCKED_INFO);
    // The whole stack is entered; there is no way to give a part of it. The index lets confirm()
    // find the slot again.
    const eng::Dict entry{{"inv_index", index}, {"type", eng::text(item, "type")}, {"stats", item.get("stats")}, {"count", eng::whole(item, "count", 1)}};
    _entries.push_back(entry);
    _set_info(_picked_info(item_text(entry)));
    refresh();
}

void GiftScreen::remove_entry(int k) {
    if (k < 0 || k >= int(_entries.size())) return;
    // Later entries move up by one: taking B out of A, B, C leaves C in cell 1. The refresh below
    // must follow, so that the cells match their positions again.
    _entries.erase(_entries.begin() + k);
    _set_info(_removed_info());
    refresh();
}

void GiftScreen::confirm() {
    // 1.
    if (!player || !_can_give() || _entries.empty()) return;
    // 2.
    eng::Array batch;
    std::vector<int64_t> to_clear;
    for (const eng::Dict& e : _entries) {
        // An entry without an index becomes -1, which backpack_slot() answers with an empty item,
        // so it is skipped.
        const int64_t index = eng::whole(e, "inv_index", -1);
        const eng::Dict item = backpack_slot(player, index);
        // The backpack may have changed since the pick. An entry counts only if its slot still
        // holds the same type and has not been locked meanwhile.
        if (item.empty() || eng::text(item, "type") != eng::text(e, "type") || citizen_gear::item_locked(item)) continue;
        // Built from the slot as it is now and not from the entry: a stack picked at 5 and since
        // down to 3 is given as 3.
        batch.push_back(eng::Dict{{"type", eng::text(item, "type")}, {"stats", item.get("stats")}, {"count", eng::whole(item, "count", 1)}});
        // Filled in step with the batch, so that slots whose entry was skipped are not emptied.
        to_clear.push_back(index);
    }
    // 3.
    if (batch.empty()) {
        _entries.clear();
        _set_info("背包内容已变化，请重新选择。");
        refresh();
        return;
    }
    // 4 to 7.
    const eng::Dict result = _give(batch);
    // A slot is set to null and not erased from the array; erasing would shift the indices still
    // to be cleared.
    for (int64_t index : to_clear) player->inventory[index] = eng::Var();
    player->_on_inventory_changed();
    parts::toast(player, _summary(result));
    close();
    // Redraws the panel behind this screen, so that it shows the effect of the gift. An owner that
    // is not a PlayerPanel is left alone.
    if (auto* owner = dynamic_cast<PlayerPanel*>(ui_ref)) owner->refresh();
}

// ---- the citizen's --------------------------------------------------------------------------------

const char* CitizenGiftUI::_hint() const {
    return "一次最多提交 6 件。装备会按属性评分（含套装加成）择优换上，多余的装备会被丢弃；换下的旧装备也直接删除、不留装备池；经验药水会被直接使用。";
}

void CitizenGiftUI::open(const std::string& uid) {
    citizen_uid = uid;
    // The screen opens even if the citizen is gone, with a different message; _can_give() then
    // keeps confirm() from taking anything.
    const bool gone = build_state_ref::get_state(tree_of(player)).citizen_by_uid(uid).empty();
    _start(gone ? "这位城民已经离开了。" : FIRST_INFO);
}

std::string CitizenGiftUI::score_text() const {
    const eng::Dict c = build_state_ref::get_state(tree_of(player)).citizen_by_uid(citizen_uid);
    // The score is cut to a whole number, so 123.9 reads 123. With the citizen gone the text is
    // empty and simply drops out of the messages built around it.
    return c.empty() ? std::string() : eng::format("当前战力分 %d", int64_t(citizen_gear::total_score(c)));
}

std::string CitizenGiftUI::_picked_info(const std::string& text) const { return eng::format("%s 已放入。%s", text, score_text()); }
std::string CitizenGiftUI::_removed_info() const { return "已取回。" + score_text(); }

bool CitizenGiftUI::_can_give() const {
    // Looked up anew at each confirm, because the citizen can leave while the screen is open.
    return !citizen_uid.empty() && !build_state_ref::get_state(tree_of(player)).citizen_by_uid(citizen_uid).empty();
}

eng::Dict CitizenGiftUI::_give(const eng::Array& batch) {
    return citizen_gear::accept_gift_items(tree_of(player), citizen_uid, batch);
}

// Turns the result's numbers into one sentence and leaves out what did not happen. With 2
// equipped, 1 replaced and 3 discarded, a citizen's reads "城民收下了赠予：换上 2 件（替换 1 件），丢弃 3 件。".
std::string CitizenGiftUI::summary_of(const eng::Dict& r, bool citizen) {
    std::vector<std::string> clauses;
    const int64_t equipped = eng::whole(r, "equipped"), replaced = eng::whole(r, "replaced");
    if (equipped > 0) clauses.push_back(eng::format("换上 %d 件%s", equipped, replaced > 0 ? eng::format("（替换 %d 件）", replaced) : std::string()));
    if (eng::whole(r, "exp") > 0) clauses.push_back(eng::format("获得经验 %d", eng::whole(r, "exp")));
    if (eng::whole(r, "discarded") > 0) clauses.push_back(eng::format("丢弃 %d 件", eng::whole(r, "discarded")));
    if (citizen) {
        if (eng::whole(r, "pruned") > 0) clauses.push_back(eng::format("清理旧装备 %d 件", eng::whole(r, "pruned")));
        // The small margin keeps rounding noise between the two scores from being reported as a
        // gain.
        const double rise = eng::num(r, "score_after") - eng::num(r, "score_before");
        if (rise > 0.0001) clauses.push_back(eng::format("战力 +%d", int64_t(rise)));
    }
    const char* who = citizen ? "城民" : "见习骑士";
    if (clauses.empty()) return eng::format("%s收下了你的赠予。", who);
    std::string joined;
    // The comma goes before every clause but the first, so none is left at the end.
    for (size_t i = 0; i < clauses.size(); ++i) joined += (i ? "，" : "") + clauses[i];
    return eng::format("%s收下了赠予：%s。", who, joined);
}

// ---- the knight's ---------------------------------------------------------------------------------

const char* ApprenticeGiftUI::_hint() const {
    return "一次最多提交 6 件。装备会按属性评分（含套装加成）择优换上，多余的装备会被丢弃；经验药水会被直接使用。";
}

void ApprenticeGiftUI::open(eng::Node* knight) {
    npc = knight;
    _start(FIRST_INFO);
}

bool ApprenticeGiftUI::_can_give() const {
    eng::Node* body = npc.get();
    // A body already queued for deletion still exists for a moment, but must not receive gifts any
    // more.
    return body && !body->is_queued_for_deletion() && dynamic_cast<CitizenBody*>(body);
}

eng::Dict ApprenticeGiftUI::_give(const eng::Array& batch) {
    auto* body = dynamic_cast<CitizenBody*>(npc.get());
    // Tests the body itself as well, so a call without a valid knight yields an empty result and
    // no crash.
    return body ? body->accept_gift_items(batch) : eng::Dict();
}

}  // namespace game
