// The pet detail window's frame: its five dialogs, opening and closing, the gear page with
// the six gear cells around the turning pet and its stats, the player's bag in pages of 27,
// the detailed stats dialog and the stat computation behind both, the gear and bag cell
// with its drop rules, and the 3D preview.

#include "game/pet_screens/pet_detail_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/render/model_instance.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/action_button_style.h"
#include "game/combat/element_system.h"
#include "game/combat/level_system.h"
#include "game/combat/slows.h"
#include "game/hud/screen_frame.h"
#include "game/hud/ui_widgets.h"
#include "game/item_screens/character_preview.h"
#include "game/item_screens/item_card_view.h"
#include "game/item_screens/modal_dialog.h"
#include "game/pets/pet.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"

namespace game {

using namespace eng::ui;

namespace {

constexpr Color TEXT_COLOR{0.92f, 0.94f, 0.98f, 1.0f};
constexpr Color HEADING_COLOR{0.75f, 0.85f, 1.0f, 1.0f};
constexpr Color PANEL_FILL{0.08f, 0.09f, 0.12f, 0.92f};
constexpr Color PANEL_BORDER{0.35f, 0.38f, 0.45f, 1.0f};
constexpr int STAT_FONT = 16;

// One pair of stat or hand key and the label shown for it. Both are views, so they must point at
// text that lives as long as the program, as the literals below do.
struct StatName {
    std::string_view key, name;
};
// Labels for the plain stats. The element stats are missing here on purpose of lookup: stat_name()
// asks element_system for those.
constexpr std::array<StatName, 21> STAT_NAMES = {{
    {"level", "等级"},        {"hp", "生命"},           {"mana", "魔法"},          {"attack", "攻击"},
    {"defense", "防御"},      {"magic_attack", "魔攻"}, {"magic_resist", "魔防"},  {"speed", "移速"},
    {"crit", "暴击率"},       {"crit_damage", "爆伤倍率"}, {"crit_resist", "暴击抗性"}, {"crit_reduce", "暴击减伤"},
    {"melee_range", "攻击距离"}, {"range", "射程"},      {"lifesteal", "吸血"},     {"thorns", "反伤"},
    {"thorns_resist", "反伤抗性"}, {"aptitude", "悟性"}, {"mana_regen", "回魔/秒"}, {"hp_regen", "回血/秒"},
    {"attack_speed", "攻速"},
}};
// Rows of the gear page in display order, filling a grid of two columns. The 11 labels leave one
// cell free in the sixth row, and the detail button takes it.
constexpr std::array<std::string_view, 11> BASE_ROWS = {"hp",    "mana",       "attack",   "defense", "magic_attack",
                                                        "magic_resist", "speed", "crit", "mana_regen", "hp_regen",
                                                        "aptitude"};
// Rows of the detailed dialog in display order. The list has 20 keys and a closing "" that fills
// the array to 21; the builder skips it.
constexpr std::array<std::string_view, 21> DETAIL_ROWS = {
    "hp",          "mana",      "attack", "defense",  "magic_attack",  "magic_resist", "speed",
    "crit",        "crit_damage", "crit_resist", "crit_reduce", "melee_range", "range", "lifesteal",
    "thorns",      "thorns_resist", "mana_regen", "hp_regen", "aptitude", "attack_speed", ""};
// Stats kept as fractions and shown as whole percents. stat_text() treats crit and thorns_resist
// the same way by naming them itself.
constexpr std::array<std::string_view, 5> PERCENT_KEYS = {"crit_damage", "crit_resist", "crit_reduce", "lifesteal",
                                                          "thorns"};

// The place name an empty gear cell shows. An unknown hand gives "", which PetSlot::set_item()
// takes as "no label".
std::string equip_label_of(std::string_view hand) {
    static constexpr std::array<StatName, 6> LABELS = {{{"right", "右手"}, {"left", "左手"}, {"hat", "头部"},
                                                        {"armor", "身体"}, {"boots", "脚部"}, {"accessory", "首饰"}}};
    for (const StatName& l : LABELS)
        if (l.key == hand) return std::string(l.name);
    return "";
}

// Tries the table above, then the element labels, and finally returns the key itself, so a row is
// never without a name.
std::string stat_name(std::string_view key) {
    for (const StatName& s : STAT_NAMES)
        if (s.key == key) return std::string(s.name);
    const std::string label = element_system::stat_label(key);
    return label.empty() ? std::string(key) : label;
}

Label* text(Control& parent, const std::string& name, const std::string& value, int size, Color color = TEXT_COLOR) {
    Label* l = ui_widgets::add_label(parent, name, value, size, color);
    l->set_shadow(Color(0, 0, 0, 1), {1, 1});
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

Button* action_button(Control& parent, const char* name, const char* caption) {
    auto* b = parent.make_child<Button>(name, caption);
    apply_action_button_style(*b);
    b->set_custom_minimum_size({0, 34});
    b->focus_mode = FocusMode::None;
    return b;
}

PanelContainer* section(Control& parent, const char* name) {
    return screen_frame::add_card(parent, name, PANEL_FILL, PANEL_BORDER, 8);
}

using screen_frame::add_column;
using screen_frame::add_grid;
using screen_frame::add_row;

/// A record of the gear map, or an empty dictionary.
eng::Dict gear_record(const eng::Dict& equip, std::string_view hand) {
    // Reduces the two odd cases, a hand not in the map and a value that is no dictionary, to an
    // empty record, so callers test empty() alone.
    const eng::Var v = equip.get(std::string(hand));
    return v.is_dict() ? v.as_dict() : eng::Dict();
}

// Turns NaN and infinity into 0, so that one bad number in a record cannot spread through the
// sums.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }
// Drops the decimals, 12.9 to 12 and -12.9 to -12. The clamp comes before the cast because
// converting a double beyond the int64 range is undefined in C++.
int64_t cut(double v) { return std::isfinite(v) ? int64_t(std::clamp(v, -9.0e15, 9.0e15)) : 0; }

}  // namespace

// Empties a container at once but frees its children later. Each one is moved under bin, hidden
// and queued, so a button whose own press started the rebuild still exists until its handler
// returns. Ownership passes from one parent to the other. The two nodes must differ, or the loop
// would never end.
void discard_children(eng::Node& from, eng::Node& bin) {
    while (from.child_count() > 0) {
        eng::Node* old = bin.add_child(from.remove_child(from.children().front()));
        if (auto* c = dynamic_cast<Control*>(old)) c->hide();
        old->queue_free();
    }
}

// ---- the gear and bag cell ------------------------------------------------------------------------

PetSlot::PetSlot(std::string kind, int64_t index, std::string hand, Player* player, PetDetailUI* owner,
                 std::string uid)
    : SlotControl(std::move(kind), index, std::move(hand), player, owner), pet_uid(std::move(uid)), window(owner) {
    // Only gear cells get a place label. The names come out as "Gear_hat" or "Bag12", one for each
    // hand or bag index.
    if (slot_kind == "equip") equip_label = equip_label_of(slot_hand);
    set_name(slot_kind == "equip" ? "Gear_" + slot_hand : "Bag" + std::to_string(slot_index));
}

void PetSlot::set_item(const std::string& type, const eng::Dict& stats, int64_t count, bool locked) {
    // The base call goes first, so that the place name written below is what remains in the count
    // label of an empty gear cell. A bag cell has no equip_label and stays blank.
    SlotControl::set_item(type, stats, count, locked);
    if (type.empty() && !equip_label.empty() && count_label()) {
        count_label()->set_text(equip_label);
        count_label()->show();
    }
}

int64_t PetSlot::_pet_level() const {
    const Player* p = player_ref.get();
    if (!p) return 1;
    // Never below 1, even with a missing entry or a stored 0. The level is read on each call, so a
    // pet that levels up while the window is open is judged by its new level.
    return std::max<int64_t>(1, eng::whole(p->pet_entry_by_uid(pet_uid), "level", 1));
}

bool PetSlot::accepts(const eng::Var& data) const {
    // Only answers whether a drop would be taken and changes nothing; receive_drop() does the
    // work. Skill drags are refused by gear and bag cells alike.
    if (!data.is_dict()) return false;
    const eng::Dict d = data.as_dict();
    if (!d.has("source_kind")) return false;
    const std::string source = eng::text(d, "source_kind");
    if (source == "skill") return false;
    const std::string from_hand = eng::text(d, "source_hand");
    if (slot_kind == "equip") {
        const std::string type = eng::text(d, "type");
        const Player* p = player_ref.get();
        if (type.empty() || !p) return false;
        // A gear cell asks three things in turn: the item fits this hand, the pet's level reaches
        // the level the item needs for this pet, and, for gear already worn, the move is allowed.
        if (!Player::_pet_hand_accepts(slot_hand, type)) return false;
        const eng::Dict stats = d.get("stats").is_dict() ? d.get("stats").as_dict() : eng::Dict();
        if (_pet_level() < p->pet_effective_required_level(pet_uid, stats)) return false;
        if (source == "equip") {
            if (from_hand == slot_hand) return false;
            // Worn gear can move only between the right and the left hand. Right to left passes,
            // hat to armor does not, and neither does a drop on the cell it came from.
            const auto hand = [](std::string_view h) { return h == "right" || h == "left"; };
            return hand(from_hand) && hand(slot_hand);
        }
        return true;
    }
    // A bag cell takes all but its own item. The default of -2 matches no cell, so a drag without
    // an index is not mistaken for one from here.
    return !(source == "inventory" && eng::whole(d, "source_index", -2) == slot_index);
}

void PetSlot::receive_drop(const eng::Var& data) {
    // Four moves by source and target: bag to gear equips, gear to gear swaps, gear to bag takes
    // off into this cell, bag to bag swaps two places. An index missing from the drag is passed on
    // as -1.
    Player* p = player_ref.get();
    if (!data.is_dict() || !p) return;
    const eng::Dict d = data.as_dict();
    const std::string source = eng::text(d, "source_kind");
    if (slot_kind == "equip") {
        if (source == "inventory") p->pet_equip_from_inventory(pet_uid, eng::whole(d, "source_index", -1), slot_hand);
        else if (source == "equip") p->pet_swap_equip(pet_uid, eng::text(d, "source_hand"), slot_hand);
    } else {
        if (source == "equip") p->pet_unequip_to_inventory(pet_uid, eng::text(d, "source_hand"), slot_index);
        else if (source == "inventory") p->inventory_swap(eng::whole(d, "source_index", -1), slot_index);
    }
    // The cell does not change its own picture. The player object holds the data, and the window
    // reads all cells again from it.
    if (window) window->refresh();
}

// ---- the preview --------------------------------------------------------------------------------

PetPreview::PetPreview() : eng::ui::SubViewportContainer("PetPreview") {
    mouse_filter = MouseFilter::Ignore;
    stretch = true;
    scale_view = true;
    set_custom_minimum_size({180, 220});
    set_h_size_flags(SIZE_EXPAND_FILL);
    set_v_size_flags(SIZE_EXPAND_FILL);
}

void PetPreview::_ready() {
    eng::ui::SubViewportContainer::_ready();
    // Lets the scene be built once, even if _ready() runs again.
    if (built_) return;
    built_ = true;
    rig_ = preview_world::build(*this, view_);
    // Applies a type that was set before the scene existed: set_pet_type() had stored it, and
    // rebuild_model() had returned early.
    rebuild_model();
}

void PetPreview::set_pet_type(const std::string& type_id) {
    // The window calls this on every refresh. Without this test the model would be loaded again
    // each time.
    if (type_id == type_) return;
    type_ = type_id;
    rebuild_model();
}

void PetPreview::rebuild_model() {
    eng::Node3D* rig = rig_.get();
    if (!built_ || !rig) return;
    // The old model goes first, so each return below leaves the stage empty instead of showing the
    // previous pet. queue_free() only marks a child, so the list is not changed while it is
    // walked.
    for (eng::Node* child : rig->children()) child->queue_free();
    if (type_.empty()) return;
    const eng::Dict entry = pet_db::get_pet_entry(type_);
    const std::string path = eng::text(entry, "model");
    if (path.empty()) return;
    // Loaded as the pet body loads it, so a type whose model file is not shipped shows its stand-in.
    std::string error;
    std::unique_ptr<eng::Node3D> model = eng::instantiate_model_file(path, &error);
    if (!model) return;
    // Without entries of its own a pet gets 0.5 times 1.0. With a model scale of 0.4 and a
    // multiplier of 1.5 it is 0.6, in both cases times PREVIEW_BOOST.
    const double scale = eng::num(entry, "model_scale", 0.5) * eng::num(entry, "scale_multiplier", 1.0) * PREVIEW_BOOST;
    model->set_scale(glm::vec3(float(finite(scale))));
    rig->add_child(std::move(model));
}

void PetPreview::_process(double delta) {
    eng::ui::SubViewportContainer::_process(delta);
    // The turn is scaled by the frame time, so its speed does not depend on the frame rate. It
    // rests while spin is off or the preview is hidden.
    if (eng::Node3D* rig = rig_.get(); rig && spin && is_visible())
        rig->set_rotation(rig->rotation() + glm::vec3(0.0f, float(SPIN_SPEED * delta), 0.0f));
}

// ---- the window ---------------------------------------------------------------------------------

PetDetailUI::PetDetailUI() : eng::ui::Control(NAME) {}

PetDetailUI::~PetDetailUI() = default;

void PetDetailUI::_ready() {
    // Creates the dialogs once. The contents of the stats and rename dialogs are built here too,
    // while the detail content is built by each open() and the book list by the learn button.
    eng::ui::Control::_ready();
    set_full_rect();
    // The screen itself lets the pointer through to the screens below; only its dialogs catch it.
    mouse_filter = MouseFilter::Ignore;
    // SIZES pairs with this list by position, and dialogs_ keeps the same order: the third entry,
    // the book dialog, is 760 by 460. A new dialog needs an entry in both lists and a larger
    // array.
    static constexpr std::array<std::pair<const char*, const char*>, 5> DIALOGS = {{
        {"PetDetail", "宠物详情"},
        {"PetDetailStats", "宠物详细属性"},
        {"PetLearnBooks", "选择技能书"},
        {"PetRename", "给宠物改名"},
        {"PetCompare", "装备详情对比"},
    }};
    static constexpr std::array<glm::vec2, 5> SIZES = {{{1100, 600}, {520, 400}, {760, 460}, {420, 200}, {560, 300}}};
    for (size_t i = 0; i < DIALOGS.size(); ++i) {
        auto* dialog = add_child(std::make_unique<ModalDialog>(DIALOGS[i].first));
        dialog->setup(DIALOGS[i].second, SIZES[i]);
        dialogs_[i] = dialog;
    }
    // These three steps use the dialogs' content boxes, so they have to follow the loop.
    _build_stats_content();
    _build_rename_content();
    compare_box_ = compare_dialog()->content();
    // The connection is made only here, so the player must be set before the window becomes ready.
    if (Player* p = player.get()) p->inventory_changed.connect([this] { _on_inventory_changed(); }, this);
}

eng::Dict PetDetailUI::entry() const {
    const Player* p = player.get();
    // An empty dictionary stands for "no player" and "no such pet" alike. Callers use it as the
    // sign that there is nothing to show.
    return p ? p->pet_entry_by_uid(_uid) : eng::Dict();
}

// Means the detail window alone; is_any_open() covers the other four dialogs as well.
bool PetDetailUI::is_open() const { return detail_dialog() && detail_dialog()->is_open(); }

bool PetDetailUI::is_any_open() const {
    for (const ModalDialog* d : dialogs_)
        if (d && d->is_open()) return true;
    return false;
}

void PetDetailUI::open(const std::string& uid) {
    if (!player.get() || uid.empty() || !detail_dialog()) return;
    // The id must be set before the content is built, because each gear and bag cell receives it
    // when it is made. That is also why the content is rebuilt for every opening.
    _uid = uid;
    _view = "gear";
    _inv_page = 0;
    _book_selected_idx = -1;
    _build_detail_content();
    detail_dialog()->open_modal();
    // Comes after open_modal(), so that an id without an entry closes the window again: refresh()
    // closes it only if it is open.
    refresh();
}

void PetDetailUI::open_rename(const std::string& uid) {
    if (!player.get() || uid.empty()) return;
    // Uses the rename dialog without the detail window. Only the id is needed, since the dialog's
    // controls exist from _ready() on.
    _uid = uid;
    _on_rename_pressed();
}

void PetDetailUI::close_rename() {
    if (rename_dialog() && rename_dialog()->is_open()) rename_dialog()->close_modal();
}

void PetDetailUI::close_all() {
    for (ModalDialog* d : {detail_dialog(), compare_dialog(), books_dialog(), stats_dialog(), rename_dialog()})
        if (d && d->is_open()) d->close_modal();
}

void PetDetailUI::_on_inventory_changed() {
    // The two tests are separate because the book dialog can lie over the open detail window, and
    // then both need the new bag.
    if (is_open()) refresh();
    if (books_dialog() && books_dialog()->is_open()) _refresh_books();
}

void PetDetailUI::_build_detail_content() {
    VBoxContainer* root = detail_dialog()->content();
    // Builds the whole window content anew. The old controls are only parked for freeing, so the
    // pointers to them have to be dropped next.
    discard_children(*root, *this);
    // These containers hold plain pointers to cells that were just discarded. _inv_slots and
    // _skill_slots are also filled by appending, so left-over entries would shift the link between
    // position and slot index.
    _equip_slots.clear();
    _inv_slots.clear();
    _base_labels.clear();
    _skill_slots.clear();
    _selected_slot.reset();
    _selected_kind.clear();

    auto* head = add_row(*root, "Head", 8);
    title_ = text(*head, "Title", "", 20);
    rename_btn_ = action_button(*head, "RenameButton", "改名");
    rename_btn_->pressed.connect([this] { _on_rename_pressed(); }, this);
    // An empty control that takes all spare width and so pushes the page buttons to the right end
    // of the row.
    auto* gap = head->make_child<Control>("Gap");
    gap->set_h_size_flags(SIZE_EXPAND_FILL);
    gap->mouse_filter = MouseFilter::Ignore;
    back_btn_ = action_button(*head, "GearPageButton", "← 装备");
    back_btn_->hide();
    back_btn_->pressed.connect([this] { _switch_page("gear"); }, this);
    skills_btn_ = action_button(*head, "SkillPageButton", "宠物技能 →");
    skills_btn_->pressed.connect([this] { _switch_page("skill"); }, this);

    auto* body = add_row(*root, "Body", 8);
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    // Gear column.
    auto* gear_panel = section(*body, "GearColumn");
    gear_col_ = gear_panel;
    auto* gear = add_column(*gear_panel, "Gear", 4);
    text(*gear, "GearHeading", "宠物信息", 16, HEADING_COLOR);
    auto* ring = add_row(*gear, "Ring", 6);
    Player* p = player.get();
    // Adds one column of three gear cells to the ring. The order of the calls below is the order
    // on screen: left cells, preview, right cells. Gear cells carry the index -1, as their hand
    // identifies them.
    const auto cells = [&](const char* name, const std::array<std::string_view, 3>& hands) {
        auto* col = add_column(*ring, name, 6);
        for (std::string_view hand : hands) {
            auto* cell = col->add_child(std::make_unique<PetSlot>("equip", -1, std::string(hand), p, this, _uid));
            cell->set_custom_minimum_size({SLOT_SIZE, SLOT_SIZE});
            // Setting an empty item makes the cell show its place name before the first refresh.
            cell->set_item("", eng::Dict(), 0);
            _equip_slots[std::string(hand)] = cell;
        }
    };
    cells("LeftCells", EQUIP_LEFT);
    _preview = ring->add_child(std::make_unique<PetPreview>());
    cells("RightCells", EQUIP_RIGHT);
    gear->make_child<HSeparator>("GearSeparator");
    text(*gear, "StatsHeading", "属性", 16, HEADING_COLOR);
    level_label_ = text(*gear, "Level", "等级: -", STAT_FONT);
    auto* grid = gear->make_child<GridContainer>("BaseStats", 2);
    grid->add_theme_constant_override("h_separation", 16);
    for (std::string_view key : BASE_ROWS)
        _base_labels[std::string(key)] = text(*grid, "Stat_" + std::string(key), stat_name(key) + ": -", STAT_FONT);
    // The level has no entry in BASE_ROWS, so the loop in _refresh_gear() passes it by; its text,
    // which includes experience, is written there separately.
    _base_labels["level"] = level_label_;
    Button* detail = action_button(*grid, "DetailButton", "详细属性");
    detail->pressed.connect([this] { _on_detail_pressed(); }, this);

    // Bag column.
    auto* bag_panel = section(*body, "BagColumn");
    bag_col_ = bag_panel;
    bag_panel->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* bag = add_column(*bag_panel, "Bag", 4);
    Label* bag_heading =
        text(*bag, "BagHeading", "玩家背包（拖到左侧装备格，或选中后在下方信息栏点「给宠物穿戴」）", 14, HEADING_COLOR);
    bag_heading->set_autowrap_mode(AutowrapMode::Word);
    auto* bar = add_row(*bag, "PageBar", 8);
    bar->alignment = BoxAlignment::Center;
    page_bar_ = bar;
    prev_btn_ = action_button(*bar, "PrevPage", "◀");
    prev_btn_->pressed.connect([this] { _on_page_prev(); }, this);
    page_label_ = text(*bar, "PageLabel", "第 1/1 页", 14);
    next_btn_ = action_button(*bar, "NextPage", "▶");
    next_btn_->pressed.connect([this] { _on_page_next(); }, this);
    // Starts without cells. _refresh_inventory() adds them, as their number depends on the
    // player's bag capacity.
    inv_grid_ = add_grid(*bag, "BagGrid", INV_COLS);
    text(*bag, "InfoHeading", "物品信息", 16, HEADING_COLOR);
    const item_card::View view = item_card::add_view(*bag, INFO_PANEL_MAX_H, "InfoBody");
    info_scroll_ = view.scroll;
    info_name_ = view.name;
    info_name_->set_text("（点击物品查看）");
    info_type_ = view.type;
    info_type_->set_font_color(TEXT_COLOR);
    info_type_->set_shadow(Color(0, 0, 0, 1), {1, 1});
    info_body_ = view.stats;
    auto* actions = add_row(*bag, "Actions", 6);
    equip_btn_ = action_button(*actions, "EquipButton", "给宠物穿戴");
    equip_btn_->pressed.connect([this] { _on_equip_pressed(); }, this);
    unequip_btn_ = action_button(*actions, "UnequipButton", "卸下选中装备");
    unequip_btn_->pressed.connect([this] { _on_unequip_pressed(); }, this);
    compare_btn_ = action_button(*actions, "CompareButton", "详细对比");
    compare_btn_->pressed.connect([this] { _on_compare_pressed(); }, this);
    use_btn_ = action_button(*actions, "UseButton", "使用");
    use_btn_->pressed.connect([this] { _on_use_pressed(); }, this);

    // Skill column (Part of the skill page).
    auto* skill_panel = section(*body, "SkillColumn");
    skill_col_ = skill_panel;
    skill_panel->set_h_size_flags(SIZE_EXPAND_FILL);
    _build_skill_column(*skill_panel);
    // A new window starts on the gear page, so the skill column is hidden here just as back_btn_
    // was above.
    skill_panel->hide();
}

void PetDetailUI::_switch_page(const std::string& page) {
    // Stored before refresh(), which uses it to fill only the page in view. The gear column is not
    // touched and stays visible on both pages.
    _view = page;
    if (bag_col_) bag_col_->set_visible(page == "gear");
    if (skill_col_) skill_col_->set_visible(page == "skill");
    if (back_btn_) back_btn_->set_visible(page == "skill");
    if (skills_btn_) skills_btn_->set_visible(page == "gear");
    refresh();
}

void PetDetailUI::refresh() {
    if (!player.get() || !detail_dialog()) return;
    // Reads all from the player's entry again. If the pet is gone the window closes itself; the
    // early return keeps the cells from being filled with nothing.
    const eng::Dict e = entry();
    if (e.empty()) {
        if (is_open()) detail_dialog()->close_modal();
        return;
    }
    // Tested because a refresh can come before the detail content was ever built, for instance
    // after a rename started by open_rename().
    if (title_)
        title_->set_text(eng::format("Lv.%d  %s", eng::whole(e, "level", 1), pet_db::display_name(e)));
    if (PetPreview* preview = _preview.get()) preview->set_pet_type(eng::text(e, "type"));
    _refresh_gear(e);
    if (_view == "skill") _refresh_skills();
    else _refresh_inventory();
    // Kept up to date on either page, as the stats dialog may be open on top of the window.
    _refresh_stats_dialog();
    _update_action_buttons();
    // Must follow the cell updates: the panel takes its text from the selected cell, which would
    // still hold the old item otherwise.
    _refresh_info_panel();
}

void PetDetailUI::_refresh_info_panel() {
    if (!title_) return;
    eng::ui::Control* selected = _selected_slot.get();
    if (auto* skill = dynamic_cast<PetSkillSlot*>(selected)) {
        _show_skill_info(skill->skill_id, skill->locked);
    } else if (auto* cell = dynamic_cast<PetSlot*>(selected)) {
        // The selection stays on a cell whose item was moved away or used up, and the panel is
        // then given an empty item. With nothing selected the panel is left alone.
        if (cell->_current_type.empty()) show_item_info("", eng::Dict(), 0, false);
        else show_item_info(cell->_current_type, cell->_current_stats, cell->_current_count, cell->_current_locked);
    }
}

std::string PetDetailUI::stat_text(std::string_view key, const eng::Dict& s, bool detail) const {
    const std::string k(key);
    // Formats one row; the key decides the unit. A stat missing from the dictionary counts as 0.
    const double v = finite(eng::num(s, k, 0.0));
    std::string value;
    // The percent branch adds a tiny 1e-9 before cutting: 0.29 times 100 is 28.999999999999996 as
    // a double and would read 28% instead of 29%. Attack speed is shown as the distance from 1, so
    // 1.25 reads +25% and anything below 0.2 reads -80%. Keys not named here, the elements, print
    // one decimal and only when detail is set.
    if (key == "hp" || key == "mana")
        value = eng::format("%d/%d", cut(v), cut(eng::num(s, key == "hp" ? "max_hp" : "max_mana", 0.0)));
    else if (key == "attack" || key == "defense" || key == "magic_attack" || key == "magic_resist" || key == "aptitude")
        value = eng::format("%d", cut(v));
    else if (key == "speed" || key == "melee_range" || key == "range")
        value = eng::format("%.1f", v);
    else if (key == "crit" || key == "thorns_resist" ||
             std::find(PERCENT_KEYS.begin(), PERCENT_KEYS.end(), key) != PERCENT_KEYS.end())
        value = eng::format("%d%%", cut(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)));
    else if (key == "mana_regen" || key == "hp_regen")
        value = eng::format("%.2f", std::max(0.0, v));
    else if (key == "attack_speed")
        value = eng::format("%+.0f%%", (std::max(0.2, v) - 1.0) * 100.0);
    else if (detail)
        value = eng::format("%.1f%%", v * 100.0);
    return eng::format("%s: %s", stat_name(key), value);
}

void PetDetailUI::_refresh_gear(const eng::Dict& e) {
    // A deep copy, so this method works on its own gear map and not on the player's.
    const eng::Dict equip = eng::dict_of(e, "equip").duplicate(true);
    for (std::string_view hand : EQUIP_HANDS) {
        const auto it = _equip_slots.find(hand);
        if (it == _equip_slots.end()) continue;
        const eng::Dict record = gear_record(equip, hand);
        // A record without a type is treated like no record: the cell falls back to its place
        // name.
        if (!record.empty() && !eng::text(record, "type").empty())
            it->second->set_item(eng::text(record, "type"), eng::dict_of(record, "stats"), eng::whole(record, "count", 1));
        else
            it->second->set_item("", eng::Dict(), 0);
    }
    const eng::Dict s = _compute_stats(e);
    if (level_label_) {
        const int64_t level = eng::whole(s, "level", 1);
        // At the highest level there is no next step, so the needed experience is shown as 0.
        const int64_t need = level >= level_system::max_level() ? 0 : level_system::exp_to_next(int(level));
        level_label_->set_text(eng::format("%s: Lv.%d  经验 %d/%d", stat_name("level"), level, eng::whole(e, "exp", 0), need));
    }
    for (std::string_view key : BASE_ROWS)
        if (const auto it = _base_labels.find(key); it != _base_labels.end()) it->second->set_text(stat_text(key, s, false));
}

eng::Dict PetDetailUI::_compute_stats(const eng::Dict& e) const {
    // Works in three layers: base values grown by level, plus the worn gear, and then, if the pet
    // is out in the world, the live pet's own totals in their place.
    const eng::Dict type = pet_db::get_pet_entry(eng::text(e, "type"));
    const int64_t level = std::max<int64_t>(1, eng::whole(e, "level", 1));
    const double steps = pet_db::growth_steps(level);
    const eng::Dict growth = pet_db::per_level_growth(e, type);
    const auto B = [&](std::string_view k) { return finite(pet_db::base_value_of(e, k, type)); };
    // Base plus growth for each step. A base of 100 with a growth of 10 and 4 steps gives 140.
    const auto grown = [&](std::string_view k) { return B(k) + finite(eng::num(growth, std::string(k), 0.0)) * steps; };

    eng::Dict s;
    double max_hp = grown("hp"), max_mana = grown("mana");
    for (std::string_view k : {"attack", "defense", "magic_attack", "magic_resist", "hp_regen"}) s.set(std::string(k), grown(k));
    // These stats take no growth from the level, only their base value.
    for (std::string_view k : {"speed", "crit", "crit_damage", "crit_resist", "crit_reduce", "lifesteal", "thorns",
                               "thorns_resist", "mana_regen"})
        s.set(std::string(k), B(k));
    // Held as a factor around 1. With 0.1 from the pet and 0.15 from gear it ends at 1.25, which
    // stat_text() prints as +25%.
    s.set("attack_speed", 1.0 + B("attack_speed"));
    // The elements start at 0, so for a pet that is not out they come from gear alone. Setting
    // them here also gives the gear loop a value to add to.
    for (std::string_view k : element_system::ELEM_STAT_KEYS) s.set(std::string(k), 0.0);

    // This window's gear sums count thorns resist and the elements too.
    static constexpr std::array<std::string_view, 16> GEAR_KEYS = {
        "attack", "defense", "magic_attack", "magic_resist", "speed", "mana_regen", "hp_regen", "attack_speed",
        "crit", "crit_damage", "crit_resist", "crit_reduce", "lifesteal", "thorns", "thorns_resist", ""};
    const eng::Dict equip = eng::dict_of(e, "equip").duplicate(true);
    for (std::string_view hand : EQUIP_HANDS) {
        const eng::Dict record = gear_record(equip, hand);
        if (record.empty() || !record.get("stats").is_dict()) continue;
        const eng::Dict stats = record.get("stats").as_dict();
        // Gear hp and mana raise the maximum values, which are kept outside s until the loop is
        // done. For that reason GEAR_KEYS does not list them.
        max_hp += finite(eng::num(stats, "hp", 0.0));
        max_mana += finite(eng::num(stats, "mana", 0.0));
        // The array is filled up with one "", which is skipped.
        for (std::string_view k : GEAR_KEYS)
            if (!k.empty()) s.set(std::string(k), eng::num(s, std::string(k)) + finite(eng::num(stats, std::string(k), 0.0)));
        for (std::string_view k : element_system::ELEM_STAT_KEYS)
            s.set(std::string(k), eng::num(s, std::string(k)) + finite(eng::num(stats, std::string(k), 0.0)));
    }
    s.set("level", level);
    s.set("max_hp", max_hp);
    // Assumes full health for now; a live pet or a saved value replaces it further down.
    s.set("hp", max_hp);
    s.set("max_mana", max_mana);
    s.set("mana", max_mana);
    // Both ranges stay 0 unless a live pet supplies them.
    s.set("melee_range", 0.0);
    s.set("range", 0.0);
    s.set("aptitude", eng::whole(e, "aptitude", 50));

    const Player* p = player.get();
    // The first active pet with this id is taken. One already queued for deletion is passed over,
    // since it is on its way out.
    const Pet* body = nullptr;
    if (p)
        for (const eng::NodeRef<>& ref : p->_active_pets)
            if (auto* pet = dynamic_cast<const Pet*>(ref.get()); pet && !pet->is_queued_for_deletion() && pet->pet_uid() == _uid) {
                body = pet;
                break;
            }
    if (body) {
        // From here the live pet's values overwrite the sums from the record. Attack is put
        // together from two parts, the pet's attack_damage and its total attack stat.
        s.set("level", body->get_level());
        s.set("max_hp", body->_total_max_hp());
        s.set("hp", body->_hp);
        s.set("max_mana", body->_total_max_mana());
        s.set("mana", body->_mana);
        s.set("attack", body->attack_damage + body->_total_stat("attack"));
        s.set("defense", body->_total_defense());
        for (std::string_view k : {"magic_attack", "magic_resist", "crit_damage", "melee_range", "range", "lifesteal", "thorns"})
            s.set(std::string(k), body->_total_stat(k));
        for (std::string_view k : element_system::ELEM_STAT_KEYS) s.set(std::string(k), body->_total_stat(k));
        // A negative total is raised to 0, so -0.1 is shown as 0%.
        s.set("crit", std::max(0.0, body->_total_stat("crit")));
        s.set("crit_resist", body->get_crit_resist());
        s.set("crit_reduce", body->get_crit_reduce());
        // Capped for display at 0.95, which reads as 95%.
        s.set("thorns_resist", std::min(0.95, body->get_thorns_resist()));
        s.set("mana_regen", body->_total_mana_regen());
        s.set("hp_regen", body->_total_hp_regen());
        s.set("speed", skill_effects::effective_move_speed(body));
        s.set("attack_speed", skill_effects::total_attack_speed(body));
        s.set("aptitude", body->aptitude);
    } else if (e.has("hp") && e.get("hp").is_num()) {
        // A pet that is not out shows its saved health against the maximum worked out above.
        s.set("hp", finite(e.get("hp").as_real()));
    }
    return s;
}

void PetDetailUI::_build_stats_content() {
    // Called once from _ready(). The labels stay in _detail_labels under their stat key, and that
    // map is all _refresh_stats_dialog() needs to fill them.
    VBoxContainer* root = stats_dialog()->content();
    detail_level_label_ = text(*root, "Level", "等级: -", STAT_FONT);
    _detail_labels["level"] = detail_level_label_;
    auto* grid = root->make_child<GridContainer>("DetailStats", 2);
    grid->add_theme_constant_override("h_separation", 24);
    for (std::string_view key : DETAIL_ROWS)
        if (!key.empty())
            _detail_labels[std::string(key)] = text(*grid, "Stat_" + std::string(key), stat_name(key) + ": -", STAT_FONT);
    text(*root, "ElementHeading", "七元素（增幅 / 抗性）", STAT_FONT, HEADING_COLOR);
    auto* elems = root->make_child<GridContainer>("Elements", 2);
    elems->add_theme_constant_override("h_separation", 24);
    // Each element gives two labels one after the other, which puts its boost in the left column
    // and its resistance in the right one of the same row.
    for (std::string_view element : element_system::ELEMENTS)
        for (const char* prefix : {"elem_amp_", "elem_res_"}) {
            const std::string key = std::string(prefix) + std::string(element);
            const glm::vec3 c = element_system::stat_color(key);
            _detail_labels[key] = text(*elems, "Stat_" + key, stat_name(key) + ": -", STAT_FONT, Color(c.r, c.g, c.b, 1.0f));
        }
}

void PetDetailUI::_refresh_stats_dialog() {
    // Also runs while the dialog is closed, since its labels exist from _ready() on. For a missing
    // pet the old texts stay.
    const eng::Dict e = entry();
    if (e.empty()) return;
    const eng::Dict s = _compute_stats(e);
    for (const auto& [key, label] : _detail_labels) {
        if (key == "level") label->set_text(eng::format("%s: Lv.%d", stat_name("level"), eng::whole(s, "level", 1)));
        else label->set_text(stat_text(key, s, true));
    }
}

void PetDetailUI::_on_detail_pressed() {
    // Filled before it opens, so the first frame shows the current values.
    _refresh_stats_dialog();
    stats_dialog()->open_modal();
    if (eng::Node* holder = stats_dialog()->parent()) holder->move_child(stats_dialog(), -1);
}

void PetDetailUI::_refresh_inventory() {
    Player* p = player.get();
    if (!p || !inv_grid_) return;
    const int64_t cap = p->inventory_capacity;
    // Cells are added up to the capacity and not removed here. The vector's size is the next
    // index, so the cell at position 27 also has slot index 27, which the drop rules rely on.
    while (int64_t(_inv_slots.size()) < cap) {
        auto cell = std::make_unique<PetSlot>("inventory", int64_t(_inv_slots.size()), "", p, this, _uid);
        cell->set_custom_minimum_size({SLOT_SIZE, SLOT_SIZE});
        _inv_slots.push_back(inv_grid_->add_child(std::move(cell)));
    }
    for (int64_t i = 0; i < int64_t(_inv_slots.size()); ++i) {
        // The bag array can be shorter than the capacity, and there can be more cells than the
        // capacity after it shrank. In both cases the cell is emptied.
        const eng::Var record = i < cap && i < p->inventory.size() ? p->inventory[i] : eng::Var();
        if (!record.is_dict() || record.as_dict().empty()) {
            _inv_slots[size_t(i)]->set_item("", eng::Dict(), 0);
            continue;
        }
        const eng::Dict r = record.as_dict();
        _inv_slots[size_t(i)]->set_item(eng::text(r, "type"), eng::dict_of(r, "stats"), eng::whole(r, "count", 1),
                                        eng::flag(r, "locked"));
    }
    // Runs last, because the page count and the visible range depend on the cells that now exist.
    _rebuild_inv_grid();
}

void PetDetailUI::_rebuild_inv_grid() {
    if (!inv_grid_) return;
    const Player* p = player.get();
    const int64_t cap = p ? p->inventory_capacity : int64_t(_inv_slots.size());
    // Rounds up to whole pages of 27: 40 places give 66 / 27, so 2 pages, and 27 give 53 / 27, so
    // 1. The max keeps one page even for a capacity of 0.
    const int pages = int(std::max<int64_t>(1, (cap + PAGE_SIZE - 1) / PAGE_SIZE));
    // Brings the page back into range when the capacity has shrunk below it.
    _inv_page = std::clamp(_inv_page, 0, pages - 1);
    const int64_t from = int64_t(_inv_page) * PAGE_SIZE;
    // The range ends before this index. On the second page of a bag with 40 places it is 27 to 39.
    const int64_t to = std::min({cap, int64_t(_inv_slots.size()), from + PAGE_SIZE});
    for (int64_t i = 0; i < int64_t(_inv_slots.size()); ++i) {
        PetSlot* cell = _inv_slots[size_t(i)];
        const bool shown = i >= from && i < to;
        cell->set_visible(shown);
        // Index order is kept: the cells stay children of the grid, hidden off the page.
    }
    if (page_bar_) page_bar_->set_visible(pages > 1);
    if (page_label_) page_label_->set_text(eng::format("第 %d/%d 页", _inv_page + 1, pages));
    if (prev_btn_) prev_btn_->set_disabled(_inv_page <= 0);
    if (next_btn_) next_btn_->set_disabled(_inv_page >= pages - 1);
}

void PetDetailUI::_on_page_prev() {
    // Repeats the limit the button already shows. No refresh is needed after the step, since the
    // cells of every page are filled and only their visibility changes.
    if (_inv_page <= 0) return;
    --_inv_page;
    _rebuild_inv_grid();
}

void PetDetailUI::_on_page_next() {
    const Player* p = player.get();
    if (!p) return;
    // Counted from the present capacity, not from the last drawn page bar, so a change in between
    // cannot lead past the end.
    const int pages = int(std::max<int64_t>(1, (p->inventory_capacity + PAGE_SIZE - 1) / PAGE_SIZE));
    if (_inv_page >= pages - 1) return;
    ++_inv_page;
    _rebuild_inv_grid();
}

void PetDetailUI::_update_occluders() {
    // Called each frame, but acts only when the answer changes. Asking the dialogs this way
    // catches one that is closed by any path, without each path having to report it. The side
    // buttons are hidden while a dialog is open and come back afterwards.
    const bool any = is_any_open();
    if (any == _occluders_hidden) return;
    _occluders_hidden = any;
    if (Player* p = player.get())
        if (auto* side = dynamic_cast<Control*>(p->_side_buttons.get())) side->set_visible(!any);
}

void PetDetailUI::_process(double delta) {
    eng::ui::Control::_process(delta);
    _update_drop_targets();
    _update_occluders();
}

}  // namespace game
