// The inventory screen's dialogs and its stats block: the modal host that keeps at most one
// dialog open, the compare table of a bag item against the worn one, the detail sheet of
// every stat, the unlock dialog's frame, and the stats panel under the preview.

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "game/combat/element_system.h"
#include "game/hud/ui_widgets.h"
#include "game/item_screens/character_stats.h"
#include "game/item_screens/compare_rules.h"
#include "game/item_screens/inventory_ui.h"
#include "game/item_screens/modal_dialog.h"
#include "game/items/item_db.h"
#include "game/player/player.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr glm::vec2 DETAIL_MIN{460, 560};
constexpr glm::vec2 COMPARE_MIN{520, 300};
constexpr glm::vec2 UNLOCK_MIN{420, 210};
// Three columns of 150 with two gaps of 18 take 486, which stays inside the 520 of COMPARE_MIN.
constexpr float COMPARE_CELL_MIN_W = 150;
constexpr Color GOLD_NOTE{1.0f, 0.82f, 0.35f, 1.0f};

Color element_color(size_t i) {
    const glm::vec3 c = element_system::text_color(element_system::ELEMENTS[i]);
    return Color(c.r, c.g, c.b, 1.0f);
}

}  // namespace

// ---- the modal host -------------------------------------------------------------------------------

eng::Node* InventoryUI::_modal_host() {
    // Dialogs normally become siblings of this screen, so that child order can put them above it.
    // Without a parent the screen hosts them itself, and the callers then skip the lifting step.
    eng::Node* host = parent();
    return host ? host : this;
}

// Hands out a raw pointer while pending_dialogs_ keeps the ownership, until the deferred step
// moves the dialog into the host. Without a tree that step is never queued and the dialog simply
// stays in pending_dialogs_.
ModalDialog* InventoryUI::_make_modal(const std::string& title, glm::vec2 min_size) {
    auto dialog = std::make_unique<ModalDialog>(title);
    dialog->setup(title, min_size);
    dialog->hide();
    ModalDialog* raw = dialog.get();
    // Forgets the open dialog only if it is the one that closed, so a close signal from another
    // dialog leaves the current entry alone.
    raw->closed.connect([this, ref = eng::NodeRef<ModalDialog>(raw)] {
        if (_open_dialog_ == ref) _open_dialog_.reset();
    }, this);
    pending_dialogs_.push_back(std::move(dialog));

    // The host is still adding this screen while it builds: the dialogs join at the frame's
    // end, and a second step then lifts each above whatever the host got meanwhile.
    eng::SceneTree* t = tree();
    if (!t) return raw;
    // The queued step may outlive the screen, so it carries a node reference instead of this and
    // gives up when the reference is empty.
    const eng::NodeRef<InventoryUI> self(this);
    t->call_deferred([self, t] {
        InventoryUI* ui = self.get();
        if (!ui) return;
        eng::Node* host = ui->_modal_host();
        std::vector<eng::NodeRef<ModalDialog>> added;
        // One step takes every waiting dialog. build_dialogs makes three in a row and so queues
        // three steps: the first adds all three, the other two find the list empty.
        for (auto& pending : ui->pending_dialogs_) added.push_back(host->add_child(std::move(pending)));
        ui->pending_dialogs_.clear();
        // With the screen as its own host there are no siblings to rise above.
        if (host == ui) return;
        t->call_deferred([added, host_ref = eng::NodeRef<eng::Node>(host)] {
            eng::Node* h = host_ref.get();
            if (!h) return;
            // Host and dialogs are looked up again here, because either may be gone or moved by
            // the time this second step runs.
            for (const auto& ref : added)
                if (ModalDialog* d = ref.get(); d && d->parent() == h) h->move_child(d, h->child_count() - 1);
        });
    });
    return raw;
}

ModalDialog* InventoryUI::_open_dialog() const { return _open_dialog_.get(); }
ModalDialog* InventoryUI::detail_dialog() const { return detail_dialog_.get(); }
ModalDialog* InventoryUI::compare_dialog() const { return compare_dialog_.get(); }
ModalDialog* InventoryUI::unlock_dialog() const { return unlock_dialog_.get(); }

// Keeps at most one dialog open: another open one is closed first, and the new one is recorded
// last. Recording it earlier would make the close call hit the new dialog. Showing the dialog that
// is already open does not close it.
void InventoryUI::show_modal(ModalDialog* dialog) {
    if (!dialog) return;
    if (ModalDialog* open = _open_dialog_.get(); open && open != dialog) open->close_modal();
    eng::Node* host = _modal_host();
    // Before the deferred step has run the dialog has no host yet, so the lift to the last child
    // is left out and the dialog is just opened.
    if (host != this && dialog->parent() == host) host->move_child(dialog, host->child_count() - 1);
    dialog->open_modal();
    _open_dialog_ = dialog;
}

// ---- building the dialogs ----------------------------------------------------------------------

void InventoryUI::build_dialogs() {
    ModalDialog* detail = _make_modal("详细属性", DETAIL_MIN);
    detail_dialog_ = detail;
    VBoxContainer* content = detail->content();
    detail_level_ = ui_widgets::add_label(*content, "DetailLevel", character_stats::placeholder("等级"), 16,
                                          Color(1, 1, 1, 1));
    detail_grid_ = content->make_child<GridContainer>("DetailGrid", 2);
    detail_grid_->add_theme_constant_override("h_separation", 32);
    detail_grid_->add_theme_constant_override("v_separation", 4);
    // _refresh_detail_dialog fills these labels by index from character_stats::detail_stats, so a
    // label added, removed or moved here needs the same change there, or values land under the
    // wrong place.
    for (const char* label : {"血量", "魔法", "攻击", "防御", "魔攻", "魔防", "移速", "暴击率", "爆伤倍率", "暴击抗性",
                              "暴击减伤", "攻击距离", "射程", "吸血", "反伤", "回魔/秒", "回血/秒", "攻速", "反伤抗性"})
        detail_labels_.push_back(
            ui_widgets::add_label(*detail_grid_, "", character_stats::placeholder(label), 15, Color(0.92f, 0.93f, 0.96f, 1)));
    ui_widgets::add_label(*content, "ElementHeading", "七元素（增幅 / 抗性）", 16, Color(0.85f, 0.88f, 0.95f, 1));
    auto* elements = content->make_child<GridContainer>("DetailElements", 2);
    elements->add_theme_constant_override("h_separation", 32);
    elements->add_theme_constant_override("v_separation", 4);
    // Each element adds its amplification label and then its resistance label, so element i owns
    // entries 2i and 2i+1, for instance 6 and 7 for i = 3. The two-column grid turns each pair
    // into one row, and character_stats::detail_elements has to follow the same order.
    for (size_t i = 0; i < element_system::ELEMENTS.size(); ++i)
        for (const std::string& key : {element_system::amp_key(element_system::ELEMENTS[i]),
                                       element_system::res_key(element_system::ELEMENTS[i])})
            detail_elem_labels_.push_back(ui_widgets::add_label(
                *elements, "", character_stats::placeholder(element_system::stat_label(key)), 15, element_color(i)));

    compare_dialog_ = _make_modal("装备详情对比", COMPARE_MIN);

    ModalDialog* unlock = _make_modal("解锁背包格", UNLOCK_MIN);
    unlock_dialog_ = unlock;
    VBoxContainer* box = unlock->content();
    // Tip and note start empty because show_unlock_dialog writes both each time, along with the
    // button's text and state.
    unlock_tip_ = ui_widgets::add_label(*box, "UnlockTip", "", 15, Color(1, 1, 1, 1));
    unlock_tip_->set_autowrap_mode(AutowrapMode::Word);
    unlock_note_ = ui_widgets::add_label(*box, "UnlockNote", "", 14, GOLD_NOTE);
    unlock_note_->set_autowrap_mode(AutowrapMode::Word);
    auto* center = box->make_child<CenterContainer>("UnlockButtons");
    auto* buttons = center->make_child<HBoxContainer>("Row");
    buttons->set_separation(16);
    unlock_btn_ = buttons->make_child<Button>("UnlockButton", "看广告解锁");
    ui_widgets::apply_action_button_style(*unlock_btn_);
    unlock_btn_->set_custom_minimum_size({190, 44});
    unlock_btn_->set_font_size(17);
    unlock_btn_->pressed.connect([this] { _on_unlock_btn_pressed(); }, this);
    auto* cancel = buttons->make_child<Button>("CancelButton", "取消");
    ui_widgets::apply_action_button_style(*cancel);
    cancel->set_custom_minimum_size({110, 44});
    cancel->set_font_size(17);
    // Holds a node reference because the host owns the dialog later on and may drop it
    // independently of this screen.
    cancel->pressed.connect([ref = eng::NodeRef<ModalDialog>(unlock)] {
        if (ModalDialog* d = ref.get()) d->close_modal();
    }, this);
    // The dialogs are still waiting in pending_dialogs_ and are no children of the screen, so the
    // matching call at the end of build() would not reach them.
    for (ModalDialog* d : {detail, compare_dialog_.get(), unlock}) ui_widgets::drop_keyboard_focus(*d);
}

// ---- the compare table ---------------------------------------------------------------------------

eng::ui::GridContainer* InventoryUI::compare_grid() const {
    // Looks the table up by name instead of keeping a pointer, since each comparison replaces it.
    // The result is null until the first comparison has been built.
    ModalDialog* d = compare_dialog();
    return d ? dynamic_cast<GridContainer*>(d->content()->find_child("CompareGrid", false)) : nullptr;
}

void InventoryUI::_on_compare_btn_pressed() {
    Player* p = player.get();
    ModalDialog* dialog = compare_dialog();
    if (!p || !dialog || _selected_kind != "inventory") return;
    // The inventory array can be shorter than the capacity, while cells exist for the whole
    // capacity. An index past either end is an empty place with nothing to compare.
    if (_selected_index < 0 || _selected_index >= p->inventory_capacity || _selected_index >= p->inventory.size()) return;
    const eng::Var entry_var = p->inventory[_selected_index];
    if (!entry_var.is_dict()) return;
    const eng::Dict entry = entry_var.as_dict();
    const std::string type = eng::text(entry, "type");
    if (!_has_compare_target(type)) return;
    // An item without a stats dictionary is compared as if all its values were 0.
    const eng::Var stats_var = entry.get("stats");
    const eng::Dict stats = stats_var.is_dict() ? stats_var.as_dict() : eng::Dict();

    VBoxContainer* content = dialog->content();
    // The previous table goes at once: the new one takes its name.
    const std::vector<eng::Node*> old(content->children().begin(), content->children().end());
    // The loop walks a copied list, because removing a child changes the list of children itself.
    for (eng::Node* child : old) content->remove_child(child);
    // An empty dictionary means nothing is worn in that place. The name, level and closing note
    // below all branch on it.
    const eng::Dict other = compare_rules::equipped_stats_for(*p, type);
    const std::string other_type = eng::text(other, "type");
    const std::string label = compare_rules::compare_slot_label(*p, type);

    auto* grid = content->make_child<GridContainer>("CompareGrid", 3);
    grid->add_theme_constant_override("h_separation", 18);
    grid->add_theme_constant_override("v_separation", 4);
    // The grid fills from left to right in three columns, so every row must add exactly three
    // cells: stat, bag item, worn item. A row that is left out has to leave out all three, or
    // everything after it shifts sideways.
    const auto cell = [&](const std::string& markup) {
        auto* rich = grid->make_child<RichTextLabel>();
        rich->set_fit_content(true);
        rich->scroll_active = false;
        rich->set_autowrap(false);
        rich->set_custom_minimum_size({COMPARE_CELL_MIN_W, 0});
        rich->mouse_filter = MouseFilter::Ignore;
        rich->set_text(markup);
    };
    const auto grey = [](std::string_view text) { return eng::format("[color=#9aa0a6]%s[/color]", text); };

    cell(grey("属性"));
    cell(grey("背包选中"));
    cell(grey(label.empty() ? std::string("已装备") : eng::format("已装备（%s）", label)));

    cell("名称");
    cell(item_db::get_equip_name(type));
    cell(other.empty() ? std::string("（空）") : item_db::get_equip_name(other_type));

    // Consumables get no level row.
    if (item_db::get_equip_slot(type) != "consume") {
        const int64_t level = item_db::get_stats_level(stats);
        // An empty place counts as level 0 here, so any item is an improvement over it.
        const int64_t other_level = other.empty() ? 0 : item_db::get_stats_level(other);
        cell("等级");
        cell(eng::format("Lv.%d%s", level, compare_rules::compare_mark(double(level), double(other_level))));
        cell(other.empty() ? std::string("—") : eng::format("Lv.%d", other_level));
    }
    for (const compare_rules::StatName& stat : compare_rules::COMPARE_STATS) {
        // A missing or non-numeric value counts as 0, so a stat that only one of the two items has
        // still gets a row.
        const eng::Var* mine_v = stats.find(stat.key);
        const eng::Var* other_v = other.find(stat.key);
        const double mine = mine_v && mine_v->is_num() ? mine_v->as_real() : 0.0;
        const double theirs = other_v && other_v->is_num() ? other_v->as_real() : 0.0;
        // Leaves the row out only when both sides are practically 0. With 0 in the bag and 5 worn
        // it stays, so the player sees what the change would cost.
        if (std::abs(mine) < 0.0001 && std::abs(theirs) < 0.0001) continue;
        cell(std::string(stat.name));
        cell(compare_rules::compare_value_text(stat.key, mine) + compare_rules::compare_mark(mine, theirs));
        cell(compare_rules::compare_value_text(stat.key, theirs));
    }
    if (other.empty()) {
        Label* note = ui_widgets::add_label(*content, "EmptyPlaceNote", "（该部位当前没有装备，以上均为换装后的增益）", 14,
                                            Color(0.8f, 0.82f, 0.86f, 1));
        note->set_autowrap_mode(AutowrapMode::Word);
    }
    show_modal(dialog);
}

// ---- the stats block and the detail sheet ----------------------------------------------------------

void InventoryUI::_refresh_stats() {
    // Without a player the last texts stay as they are.
    const Player* p = player.get();
    if (!p) return;
    level_label_->set_text(character_stats::panel_level_line(*p));
    const std::vector<std::string> texts = character_stats::panel_stats(*p);
    // Stops at the shorter of the two lists, so a difference in length leaves labels unwritten
    // instead of reading past the end.
    for (size_t i = 0; i < stat_labels_.size() && i < texts.size(); ++i) stat_labels_[i]->set_text(texts[i]);
    _refresh_stats_elem();
    // The detail sheet is rewritten even while closed, so that one left open follows each refresh.
    _refresh_detail_dialog();
}

void InventoryUI::_refresh_stats_elem() {
    const Player* p = player.get();
    if (!p) return;
    elem_label_->set_text(character_stats::element_line(*p));
}

void InventoryUI::_refresh_detail_dialog() {
    const Player* p = player.get();
    if (!p || !detail_dialog()) return;
    detail_level_->set_text(character_stats::detail_level(*p).text);
    const std::vector<character_stats::Line> lines = character_stats::detail_stats(*p);
    for (size_t i = 0; i < detail_labels_.size() && i < lines.size(); ++i) detail_labels_[i]->set_text(lines[i].text);
    const std::vector<character_stats::Line> elements = character_stats::detail_elements(*p);
    for (size_t i = 0; i < detail_elem_labels_.size() && i < elements.size(); ++i)
        detail_elem_labels_[i]->set_text(elements[i].text);
}

void InventoryUI::_on_detail_btn_pressed() {
    // Filled before it is shown, so the sheet opens with current values. show_modal ignores a null
    // dialog.
    _refresh_detail_dialog();
    show_modal(detail_dialog());
}

}  // namespace game
