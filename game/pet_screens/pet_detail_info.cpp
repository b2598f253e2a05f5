// The pet detail window's item card and gear actions: the selected cell's card with its
// comparison against what the pet would take off, the set block counted on the pet's own
// gear, the compare dialog, the four buttons, the lighting of drop targets and the notices.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "game/combat/element_system.h"
#include "game/combat/skill_db.h"
#include "game/item_screens/compare_rules.h"
#include "game/item_screens/modal_dialog.h"
#include "game/items/item_db.h"
#include "game/items/set_db.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/player/player.h"

namespace game {

using namespace eng::ui;

namespace {

// How a stat's number is printed: no decimals, two, one, or a stored fraction times 100 with a
// percent sign.
enum class Form { Whole, Two, One, Percent };
// One stat: its key in an item's stats, its shown name and a form for each of the two views. The
// forms are separate because they can differ: `range` is whole on the card but has one decimal in
// the dialog.
struct StatRow {
    std::string_view key, name;
    Form panel;
    Form dialog;
};
/// The card lists the first 23 (with experience); the dialog all but experience, then the elements.
constexpr std::array<StatRow, 23> STAT_ROWS = {{
    {"attack", "攻击", Form::Whole, Form::Whole},          {"defense", "防御", Form::Whole, Form::Whole},
    {"hp", "血量", Form::Whole, Form::Whole},              {"magic_attack", "魔攻", Form::Whole, Form::Whole},
    {"magic_resist", "魔抗", Form::Whole, Form::Whole},    {"mana", "魔法量", Form::Whole, Form::Whole},
    {"mana_regen", "回魔/秒", Form::Two, Form::Two},       {"hp_regen", "回血/秒", Form::Two, Form::Two},
    {"melee_range", "攻击距离", Form::One, Form::One},     {"range", "射程", Form::Whole, Form::One},
    {"lifesteal", "吸血", Form::Percent, Form::Percent},   {"thorns", "反伤", Form::Percent, Form::Percent},
    {"thorns_resist", "反伤抗性", Form::Percent, Form::Percent}, {"crit", "暴击", Form::Percent, Form::Percent},
    {"crit_damage", "爆伤", Form::Percent, Form::Percent}, {"crit_resist", "暴击抗性", Form::Percent, Form::Percent},
    {"crit_reduce", "暴击减伤", Form::Percent, Form::Percent}, {"heal", "回血", Form::Whole, Form::Whole},
    {"mana_restore", "回魔", Form::Whole, Form::Whole},    {"hp_cost", "耗血", Form::Whole, Form::Whole},
    {"exp", "经验", Form::Whole, Form::Whole},             {"speed", "移速", Form::One, Form::One},
    {"attack_speed", "攻速", Form::Percent, Form::Percent},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 8> CATEGORY_NAMES = {{
    {"main", "主武器"}, {"sub", "副武器"}, {"ammo", "弹药"}, {"consume", "消耗品"},
    {"boots", "脚部"}, {"hat", "头部"}, {"armor", "身体"}, {"accessory", "首饰"},
}};
// Categories a pet can wear. Consumables are left out, which is what keeps them from getting a
// comparison.
constexpr std::array<std::string_view, 7> PET_CATEGORIES = {"main", "sub", "ammo", "boots", "hat", "armor", "accessory"};

std::string category_name(std::string_view slot) {
    for (const auto& [key, name] : CATEGORY_NAMES)
        if (key == slot) return std::string(name);
    return "未知";
}

// Names a slot for display. The table covers the hands and body slots that _pet_hand_for can
// return; anything else, the empty string included, is left to compare_rules.
std::string label_of(std::string_view hand) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> LABELS = {
        {{"right", "右手"}, {"left", "左手"}, {"hat", "头部"}, {"armor", "身体"}, {"boots", "脚部"}, {"accessory", "首饰"}}};
    for (const auto& [key, name] : LABELS)
        if (key == hand) return std::string(name);
    return std::string(compare_rules::hand_label(hand));
}

// Formats one stat for the card, with the comparison mark directly after the number; the mark is
// empty when nothing is compared. The percent form cuts the fraction after scaling, so 0.126 reads
// 12%.
std::string panel_fragment(const StatRow& row, double v, const std::string& mark) {
    switch (row.panel) {
        case Form::Two: return eng::format("%s +%.2f%s", row.name, v, mark);
        case Form::One: return eng::format("%s +%.1f%s", row.name, v, mark);
        case Form::Percent: return eng::format("%s %d%%%s", row.name, int64_t(v * 100.0), mark);
        default: return eng::format("%s +%.0f%s", row.name, v, mark);
    }
}

// The format prints the sign itself, so a negative stat reads -3. Percentages are rounded to the
// nearest whole number: 0.126 reads +13%.
std::string dialog_value(Form form, double v) {
    switch (form) {
        case Form::Two: return eng::format("%+.2f", v);
        case Form::One: return eng::format("%+.1f", v);
        case Form::Percent: return eng::format("%+d%%", int64_t(std::llround(v * 100.0)));
        default: return eng::format("%+.0f", v);
    }
}

std::string color(std::string_view hex, const std::string& body) { return eng::format("[color=%s]%s[/color]", hex, body); }

// The item the pet holds in a slot. A missing player, a record without gear, an empty slot and an
// item without a type all give an empty dictionary, so callers need test nothing but empty().
eng::Dict worn(const Player* p, const std::string& uid, std::string_view hand) {
    if (!p) return eng::Dict();
    const eng::Var equip = p->pet_entry_by_uid(uid).get("equip");
    if (!equip.is_dict()) return eng::Dict();
    const eng::Var held = equip.as_dict().get(std::string(hand));
    return held.is_dict() && !eng::text(held.as_dict(), "type").empty() ? held.as_dict() : eng::Dict();
}

}  // namespace

SlotControl* PetDetailUI::selected_slot() const { return dynamic_cast<SlotControl*>(_selected_slot.get()); }

// Moves the selection, then redraws the card and the buttons. The old selection may be an item
// cell or a skill cell, so both casts are tried to remove its highlight. Selecting the same cell
// again keeps the highlight and redraws the card from its present content; null clears the
// selection.
void PetDetailUI::select_slot(SlotControl* slot) {
    if (Control* old = _selected_slot.get(); old && old != slot) {
        if (auto* cell = dynamic_cast<SlotControl*>(old)) cell->set_selected(false);
        if (auto* skill = dynamic_cast<PetSkillSlot*>(old)) skill->set_selected(false);
    }
    _selected_slot = eng::NodeRef<Control>(slot);
    if (!slot) {
        _selected_kind.clear();
        show_item_info("", eng::Dict(), 0, false);
        _update_action_buttons();
        return;
    }
    slot->set_selected(true);
    // Must be set before show_item_info, which reads it through _has_compare_target to decide
    // whether to compare. Set later, the card would follow the kind of the previously selected
    // cell.
    _selected_kind = slot->slot_kind;
    show_item_info(slot->_current_type, slot->_current_stats, slot->_current_count, slot->_current_locked);
    _update_action_buttons();
}

bool PetDetailUI::_has_compare_target(const std::string& type) const {
    // Bag items alone are compared; a worn item would be measured against the pet's own gear,
    // itself included.
    if (type.empty() || !player.get() || _selected_kind != "inventory") return false;
    const std::string slot = item_db::get_equip_slot(type);
    return std::find(PET_CATEGORIES.begin(), PET_CATEGORIES.end(), slot) != PET_CATEGORIES.end();
}

// Chooses the slot an item would go into. Equipping, the card's comparison and the compare dialog
// all ask here, so the item compared against is the one that would be replaced. An empty result
// means the pet has no slot for the item. The answer depends on what the pet wears now, so it must
// be asked again after a change of gear.
std::string PetDetailUI::_pet_hand_for(const std::string& type) const {
    const std::string category = item_db::get_equip_slot(type);
    // For body gear the category name is also the slot name.
    if (category == "hat" || category == "boots" || category == "armor" || category == "accessory") return category;
    if (category != "main" && category != "sub" && category != "ammo") return "";
    const Player* p = player.get();
    // Looks up the category of what a hand holds; the choices below read an empty category as a
    // free hand.
    const auto held = [&](std::string_view hand) { return item_db::get_equip_slot(eng::text(worn(p, _uid, hand), "type")); };
    const std::string right = held("right"), left = held("left");
    // A main weapon replaces the one already held before it takes a free hand: with a main weapon
    // in the right hand and nothing in the left, the answer is still right. Without one held, a
    // free hand is taken, the right first.
    if (category == "main") {
        if (right == "main") return "right";
        if (left == "main") return "left";
        if (right.empty()) return "right";
        if (left.empty()) return "left";
        // Reached when both hands are full and neither holds a main weapon. Two sub weapons give
        // up the left hand; other mixes, such as ammo on the left and a sub weapon on the right,
        // give up the right.
        if (left == "sub" && right == "sub") return "left";
        return "right";
    }
    // Sub weapons and ammo take a free hand first, the left before the right, then the hand
    // holding their own category, then the hand without the main weapon. Ammo for a pet with a
    // main weapon on the left and a sub weapon on the right thus goes right.
    if (left.empty()) return "left";
    if (right.empty()) return "right";
    if (left == category) return "left";
    if (right == category) return "right";
    if (left == "main") return "right";
    return "left";
}

std::string PetDetailUI::_compare_slot_label(const std::string& type) const { return label_of(_pet_hand_for(type)); }

eng::Dict PetDetailUI::_pet_equipped_stats_for(const std::string& type) const {
    const std::string hand = _pet_hand_for(type);
    if (hand.empty()) return eng::Dict();
    const eng::Dict held = worn(player.get(), _uid, hand);
    if (held.empty()) return eng::Dict();
    // The copy is deep because a type is written into it below, which must not reach the pet's own
    // record. With that type added, the result is not empty even for an item without stats, so
    // callers can read an empty result as nothing worn.
    eng::Dict stats = eng::dict_of(held, "stats").duplicate(true);
    stats.set("type", eng::text(held, "type"));
    return stats;
}

// Gathers the types worn in the pet's slots, skipping empty ones; the player's own gear does not
// count toward the pet's set.
int64_t PetDetailUI::_pet_set_piece_count(const std::string& set_id) const {
    std::vector<std::string> types;
    for (std::string_view hand : EQUIP_HANDS)
        if (const std::string t = eng::text(worn(player.get(), _uid, hand), "type"); !t.empty()) types.push_back(t);
    return set_db::count_worn_pieces(set_id, types);
}

// Rewrites the whole card from its arguments, apart from the comparison, level warning and set
// count, which come from the pet's record and the selection. Does nothing until the card's name
// label exists.
void PetDetailUI::show_item_info(const std::string& type, const eng::Dict& stats, int64_t count, bool locked) {
    if (!info_name_) return;
    if (info_scroll_) info_scroll_->set_v_scroll(0);
    // An item counts as locked by the cell's flag or by its own stats, so either is enough to show
    // the lock.
    locked = locked || item_db::is_stats_locked(stats);
    if (type.empty()) {
        info_name_->set_text("（点击物品查看）");
        info_type_->set_text("");
        info_body_->set_text("");
        return;
    }
    const std::string set_id = item_db::get_equip_set_id(type);
    const std::string set_prefix = set_id.empty() ? "" : color(SET_BONUS_COLOR, set_db::get_set_name(set_id)) + " ";
    info_name_->set_text(set_prefix + eng::format("%s ×%d%s", item_db::get_equip_name(type), count,
                                                  locked ? color(LOCK_COLOR, " 锁") : std::string()));
    const std::string category = item_db::get_equip_slot(type);
    info_type_->set_text(eng::format("类型: %s    %s", category_name(category), item_db::get_equip_desc(type)));

    const bool cmp = _has_compare_target(type);
    // Stays empty both when no comparison applies and when the slot is bare; cmp tells the two
    // apart below.
    const eng::Dict base = cmp ? _pet_equipped_stats_for(type) : eng::Dict();
    const auto mark = [&](double mine, double other) { return cmp ? compare_rules::compare_mark(mine, other) : std::string(); };
    std::vector<std::string> fragments;
    for (const StatRow& row : STAT_ROWS) {
        const double v = eng::num(stats, std::string(row.key), 0.0), other = eng::num(base, std::string(row.key), 0.0);
        // A stat near 0 is dropped unless the worn item has it. A bag item without crit against a
        // worn one with 0.05 still lists crit as 0%, so that the loss shows.
        if (std::abs(v) < 0.0001 && !(cmp && std::abs(other) >= 0.0001)) continue;
        fragments.push_back(panel_fragment(row, v, mark(v, other)));
    }

    std::string body;
    const Player* p = player.get();
    if (category != "consume") {
        const int64_t level = item_db::get_stats_level(stats);
        const int64_t base_level = base.empty() ? 1 : item_db::get_stats_level(base);
        // The pet's level is at least 1, also when its record has none.
        const int64_t pet_level = p ? std::max<int64_t>(1, eng::whole(p->pet_entry_by_uid(_uid), "level", 1)) : 1;
        // The requirement is asked for this pet and these stats, and the warning needs a player to
        // ask.
        const bool short_level = p && pet_level < p->pet_effective_required_level(_uid, stats);
        body += eng::format("等级: Lv.%d%s%s\n", level, cmp ? mark(double(level), double(base_level)) : std::string(),
                            short_level ? color(LEVEL_SHORT_COLOR, LEVEL_SHORT_TEXT) : std::string());
    }
    if (cmp) {
        const std::string label = _compare_slot_label(type);
        const std::string worn_name = base.empty() ? "空" : item_db::get_equip_name(eng::text(base, "type"));
        std::string note;
        // A bare slot is noted as not equipped, by name where there is a label; otherwise the note
        // gives the worn item's level, after the slot's name if there is one.
        if (base.empty()) note = label.empty() ? "该部位未装备" : eng::format("%s未装备", label);
        else note = label.empty() ? eng::format("Lv.%d", item_db::get_stats_level(base))
                                  : eng::format("%s · Lv.%d", label, item_db::get_stats_level(base));
        body += eng::format("对比: %s %s\n", worn_name, eng::format("（%s）", note));
    }
    if (locked) body += color(LOCK_COLOR, "已加锁：不会被商店回收；丢弃时会自动解锁") + "\n";
    std::string joined;
    for (const std::string& f : fragments) joined += (joined.empty() ? "" : " ") + f;
    // The stats line stays even without any stat to list, and then says there are none.
    body += "属性: " + (joined.empty() ? std::string("无") : joined);
    const std::vector<std::string> affixes = element_system::affix_bbcode_list(stats);
    if (!affixes.empty()) {
        std::string list;
        for (const std::string& a : affixes) list += (list.empty() ? "" : " ") + a;
        body += "\n词缀: " + list;
    }
    if (const std::string skill = eng::text(stats, "skill_id"); !skill.empty())
        body += eng::format("\n技能: 「%s」", skill_db::get_skill_name(skill));
    if (!set_id.empty()) {
        const eng::Array pieces = set_db::get_set_pieces(set_id);
        // Counted from what the pet wears now, so an item still in the bag does not add itself to
        // the count.
        const int64_t worn_count = _pet_set_piece_count(set_id);
        std::string line = eng::format("%s（%d/%d）", set_db::get_set_name(set_id), worn_count, pieces.size());
        if (pieces.size() > 0) {
            std::string names;
            for (const eng::Var& piece : pieces) names += (names.empty() ? "" : "、") + item_db::get_equip_name(piece.as_text());
            line += " " + eng::format("  包含：%s", names);
        }
        body += "\n" + color(SET_BONUS_COLOR, line);
        for (int64_t tier : set_db::get_set_tiers(set_id)) {
            const std::string desc = set_db::get_set_bonus_desc(set_id, tier);
            if (desc.empty()) continue;
            // With 2 pieces worn, a tier of 2 is marked active while a tier of 4 shows the 4
            // pieces it needs. Tiers without a description were skipped above.
            const std::string tag = worn_count >= tier ? "（已激活）" : eng::format("（%d 件）", tier);
            body += "\n" + color(SET_BONUS_COLOR, eng::format("  %d件套：%s %s", tier, desc, tag));
        }
    }
    info_body_->set_text(body);
}

// Sets the buttons from the selected cell. With no item cell selected, or an empty one, the equip,
// unequip, compare and use buttons are all disabled; the learn button depends on skill books
// instead of the selection. It must run again whenever the selection or its content changes.
void PetDetailUI::_update_action_buttons() {
    const auto* cell = dynamic_cast<const PetSlot*>(_selected_slot.get());
    const bool bag_item = cell && cell->slot_kind == "inventory" && !cell->_current_type.empty();
    const bool gear_item = cell && cell->slot_kind == "equip" && !cell->_current_type.empty();
    if (equip_btn_) equip_btn_->set_disabled(!bag_item);
    if (unequip_btn_) unequip_btn_->set_disabled(!gear_item);
    if (compare_btn_) compare_btn_->set_disabled(!(bag_item && _has_compare_target(cell->_current_type)));
    // An item is usable here when its base data has an `exp` entry, whatever the value.
    if (use_btn_) use_btn_->set_disabled(!(bag_item && item_db::get_equip_base(cell->_current_type).has("exp")));
    if (learn_btn_) learn_btn_->set_disabled(!_has_any_skill_book());
}

void PetDetailUI::_on_equip_pressed() {
    auto* cell = dynamic_cast<PetSlot*>(_selected_slot.get());
    Player* p = player.get();
    if (!cell || !p || cell->_current_type.empty()) return;
    // Resolved before the player is asked to equip, since the answer depends on the gear worn at
    // that moment.
    const std::string hand = _pet_hand_for(cell->_current_type);
    if (hand.empty()) {
        _show_notice("该物品不能给宠物装备", "info");
        return;
    }
    p->pet_equip_from_inventory(_uid, cell->slot_index, hand);
    refresh();
}

void PetDetailUI::_on_unequip_pressed() {
    auto* cell = dynamic_cast<PetSlot*>(_selected_slot.get());
    Player* p = player.get();
    // A cell without a hand name has no gear slot to empty.
    if (!cell || !p || cell->slot_hand.empty()) return;
    p->pet_unequip_to_inventory(_uid, cell->slot_hand, -1);
    refresh();
}

void PetDetailUI::_on_use_pressed() {
    auto* cell = dynamic_cast<PetSlot*>(_selected_slot.get());
    Player* p = player.get();
    if (!cell || !p || cell->slot_kind != "inventory" || cell->_current_type.empty()) return;
    // The item is passed by its bag index, not its type, so the index must still match the bag
    // when the button is pressed.
    p->pet_use_exp_potion(_uid, cell->slot_index);
    refresh();
}

// Rebuilds the dialog for the selected bag item and opens it once filled. The conditions are
// tested again here, so a call without a comparable item does nothing.
void PetDetailUI::_on_compare_pressed() {
    auto* cell = dynamic_cast<PetSlot*>(_selected_slot.get());
    if (!cell || cell->slot_kind != "inventory" || cell->_current_type.empty() || !_has_compare_target(cell->_current_type))
        return;
    const std::string type = cell->_current_type;
    const eng::Dict stats = cell->_current_stats;
    VBoxContainer* root = compare_box_;
    // Clears the rows of the last comparison, which would otherwise stay above the new ones.
    discard_children(*root, *this);
    const eng::Dict base = _pet_equipped_stats_for(type);
    // Cells fill the three columns from left to right, so each row must add exactly three; one
    // more or less would shift all rows after it.
    auto* grid = root->make_child<GridContainer>("CompareGrid", 3);
    grid->add_theme_constant_override("h_separation", 18);
    const auto cell_text = [&](const std::string& markup) {
        auto* label = grid->make_child<RichTextLabel>("Cell");
        label->set_fit_content(true);
        label->scroll_active = false;
        label->set_custom_minimum_size({140, 0});
        label->set_text(markup);
    };
    const std::string label = label_of(_pet_hand_for(type));
    cell_text(color(HEADER_COLOR, "属性"));
    cell_text(color(HEADER_COLOR, "背包选中"));
    cell_text(color(HEADER_COLOR, label.empty() ? "宠物已装备" : eng::format("宠物已装备（%s）", label)));
    cell_text("名称");
    cell_text(item_db::get_equip_name(type));
    cell_text(base.empty() ? "（空）" : item_db::get_equip_name(eng::text(base, "type")));
    if (item_db::get_equip_slot(type) != "consume") {
        const int64_t mine = item_db::get_stats_level(stats);
        // Level 0 stands for a bare slot in the mark; the third column then shows a dash instead
        // of a level.
        const int64_t other = base.empty() ? 0 : item_db::get_stats_level(base);
        cell_text("等级");
        cell_text(eng::format("Lv.%d", mine) + compare_rules::compare_mark(double(mine), double(other)));
        cell_text(base.empty() ? "—" : eng::format("Lv.%d", other));
    }
    // Adds one stat as name, bag value with mark, and worn value. A stat is left out when both
    // sides are near 0, so one that either item has is listed.
    const auto row = [&](std::string_view key, std::string_view name, const std::function<std::string(double)>& value) {
        const double mine = eng::num(stats, std::string(key), 0.0), other = eng::num(base, std::string(key), 0.0);
        if (std::abs(mine) < 0.0001 && std::abs(other) < 0.0001) return;
        cell_text(std::string(name));
        cell_text(value(mine) + compare_rules::compare_mark(mine, other));
        cell_text(value(other));
    };
    // Each row is printed in its dialog form. Experience is skipped because it is not a property
    // of worn gear.
    for (const StatRow& r : STAT_ROWS)
        if (r.key != "exp") row(r.key, r.name, [&](double v) { return dialog_value(r.dialog, v); });
    for (const char* prefix : {"elem_amp_", "elem_res_"})
        for (std::string_view element : element_system::ELEMENTS) {
            // The key is the prefix joined to the element's name, giving an amplification and a
            // resistance row for each element. Values are fractions: 0.05 reads +5.0%.
            const std::string key = std::string(prefix) + std::string(element);
            row(key, element_system::stat_label(key), [](double v) { return eng::format("%+.1f%%", v * 100.0); });
        }
    if (base.empty()) {
        // Added to the root, below the grid, so it does not take up a column.
        Label* note = root->make_child<Label>("CompareNote", "（宠物该部位当前没有装备，以上均为给它换装后的增益）");
        note->set_font_size(14);
    }
    compare_dialog()->open_modal();
}

// Notices are shown by the player; without one the message is dropped.
void PetDetailUI::_show_notice(const std::string& msg, std::string_view kind) {
    if (Player* p = player.get()) p->show_notice(msg, kind);
}

// Lights the cells that would take the dragged item. _drag_active remembers whether the last call
// saw a drag, so the first call after a drag ends still runs through and turns the lights off,
// while later ones return early.
void PetDetailUI::_update_drop_targets() {
    const auto all_cells = [this](const std::function<void(PetSlot*)>& fn) {
        for (const auto& [hand, cell] : _equip_slots) fn(cell);
        for (PetSlot* cell : _inv_slots) fn(cell);
    };
    if (!is_open()) {
        // A window closed in the middle of a drag must put its lights out here, since the code
        // below is not reached while it is closed.
        if (_drag_active) all_cells([](PetSlot* c) { c->set_drop_target(false); });
        _drag_active = false;
        return;
    }
    const GuiService* gui = GuiService::of(this);
    const bool dragging = gui && gui->is_drag_under_way();
    if (!dragging && !_drag_active) return;
    _drag_active = dragging;
    // gui is used only while dragging, which already implies that it is not null.
    const eng::Var data = dragging ? gui->drag_data() : eng::Var();
    const bool gear_page = _view == "gear";
    // An item dragged from the bag can light gear cells but no bag cell; gear taken off the pet
    // can light both.
    const bool from_bag = data.is_dict() && eng::text(data.as_dict(), "source_kind") == "inventory";
    // Each cell is written on every pass, so one that no longer fits goes dark. The dictionary
    // test comes before accepts, which therefore gets no other kind of data here.
    for (const auto& [hand, cell] : _equip_slots) cell->set_drop_target(gear_page && dragging && data.is_dict() && cell->accepts(data));
    for (PetSlot* cell : _inv_slots)
        cell->set_drop_target(gear_page && dragging && data.is_dict() && !from_bag && cell->accepts(data));
}

}  // namespace game
