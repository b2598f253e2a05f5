// The pet detail window's skill page: the nine skill cells, the skills the gear brings, a
// skill's card, the skill-book dialog and the rename dialog.

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/input_event.h"
#include "engine/core/utf8.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/action_button_style.h"
#include "game/base/word_filter.h"
#include "game/combat/element_system.h"
#include "game/combat/skill_db.h"
#include "game/hud/hud_images.h"
#include "game/item_screens/modal_dialog.h"
#include "game/items/forge_system.h"
#include "game/items/item_db.h"
#include "game/pet_screens/pet_detail_ui.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"

namespace game {

using namespace eng::ui;

namespace {

// Four colours for the skill cells: restyle() takes the FILL and BORDER pair for an open cell and
// the LOCKED pair for a locked one.
constexpr Color FILL{0.2f, 0.2f, 0.25f, 0.9f};
constexpr Color LOCKED_FILL{0.1f, 0.08f, 0.1f, 0.95f};
constexpr Color BORDER{0.5f, 0.5f, 0.55f, 1.0f};
constexpr Color LOCKED_BORDER{0.85f, 0.2f, 0.2f, 1.0f};
constexpr Color GREY{0.55f, 0.57f, 0.6f, 1.0f};
constexpr Color HINT_OK{0.7f, 0.78f, 0.9f, 1.0f};
constexpr Color HINT_BAD{1.0f, 0.35f, 0.35f, 1.0f};
constexpr Color CARD_FILL{0.1f, 0.12f, 0.16f, 0.85f};
constexpr Color CARD_SELECTED{0.45f, 0.9f, 1.0f, 1.0f};
constexpr Color CARD_BORDER{0.4f, 0.42f, 0.46f, 1.0f};

// Makes a button in the page's shared look. FocusMode::None keeps a click from taking the keyboard
// focus, and a minimum width of 0 leaves the width to the container around it.
Button* button(Control& parent, const char* name, const char* caption) {
    auto* b = parent.make_child<Button>(name, caption);
    apply_action_button_style(*b);
    b->set_custom_minimum_size({0, 34});
    b->focus_mode = FocusMode::None;
    return b;
}

// Adds a plain text line that ignores the mouse. The rows of the gear skill list depend on that: a
// press on the text has to reach the row, which holds the click handler.
Label* line(Control& parent, const std::string& name, const std::string& value, int size, Color color = Color(1, 1, 1, 1)) {
    auto* l = parent.make_child<Label>(name, value);
    l->set_font_size(size);
    l->set_font_color(color);
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

// True for the press half of a left click. The release, the other buttons and events that are not
// mouse buttons give false, so one click acts once.
bool left_press(const eng::InputEvent& event) {
    const auto* press = dynamic_cast<const eng::MouseButtonEvent*>(&event);
    return press && press->button == 1 && press->pressed;
}

// Builds a new style object on each call, so cards do not share one. A picked card gets a 2 pixel
// bright border, the others a 1 pixel grey one.
std::shared_ptr<StyleBoxFlat> card_style(bool selected) {
    auto style = make_flat_style(CARD_FILL, 6, selected ? 2 : 1, selected ? CARD_SELECTED : CARD_BORDER);
    style->set_content_margin_all(6);
    return style;
}

/// The skill a bag record teaches, "" for anything else.
std::string book_skill(const eng::Var& record) {
    // The record's own stats are asked first, and the item's base entry answers only when they
    // name no skill. A single book can therefore teach something other than its type does. Callers
    // treat "" as "not a skill book".
    if (!record.is_dict()) return "";
    const eng::Dict r = record.as_dict();
    std::string id = eng::text(eng::dict_of(r, "stats"), "skill_id");
    if (id.empty()) id = eng::text(item_db::get_equip_base(eng::text(r, "type")), "skill_id");
    return id;
}

}  // namespace

// ---- the skill cell -----------------------------------------------------------------------------

PetSkillSlot::PetSkillSlot(int index, PetDetailUI* owner)
    : eng::ui::Control("Skill" + std::to_string(index)), slot_index(index), window(owner) {
    // Frame, icon and lock mark are added in that order so that each lies over the one before. All
    // three ignore the mouse, which leaves the press to the cell itself. restyle() comes last
    // because it writes to frame_.
    set_custom_minimum_size({SIZE, SIZE});
    mouse_filter = MouseFilter::Stop;
    frame_ = make_child<Panel>("Frame");
    frame_->set_full_rect();
    frame_->mouse_filter = MouseFilter::Ignore;
    icon_ = make_child<TextureRect>("Icon");
    icon_->set_full_rect(4);
    icon_->expand_mode = ExpandMode::IgnoreSize;
    icon_->stretch_mode = StretchMode::KeepAspectCentered;
    icon_->mouse_filter = MouseFilter::Ignore;
    lock_mark_ = make_child<Label>("LockMark", "🔒");
    lock_mark_->set_full_rect();
    lock_mark_->set_horizontal_alignment(HAlign::Center);
    lock_mark_->set_vertical_alignment(VAlign::Center);
    lock_mark_->mouse_filter = MouseFilter::Ignore;
    lock_mark_->hide();
    restyle();
}

void PetSkillSlot::set_skill(const std::string& id) {
    // A repeated call with the same id does nothing once the icon is there, so frequent refreshes
    // cost little. An id that has no texture yet falls through and its icon is tried again.
    if (id == skill_id && (id.empty() || icon_->get_texture())) return;
    skill_id = id;
    const std::string icon = id.empty() ? std::string() : skill_db::get_skill_icon(id);
    icon_->set_texture(icon.empty() ? nullptr : hud_images::load(icon));
}

void PetSkillSlot::set_locked(bool on) {
    // The flag is stored before restyle(), which picks both the fill and the border from it.
    locked = on;
    lock_mark_->set_visible(on);
    restyle();
}

void PetSkillSlot::set_selected(bool on) {
    selected = on;
    restyle();
}

void PetSkillSlot::restyle() {
    // Selection outranks the lock for the border, while the fill still tells the lock. A cell that
    // is both gets a white border on the dark locked fill.
    const Color border = selected ? Color(1, 1, 1, 1) : locked ? LOCKED_BORDER : BORDER;
    frame_->add_theme_stylebox_override("panel", make_flat_style(locked ? LOCKED_FILL : FILL, 4, 3, border));
}

void PetSkillSlot::_gui_input(eng::InputEvent& event) {
    if (left_press(event)) {
        accept_event();
        // The window does the rest: it clears the old highlight, marks this cell and shows its
        // skill. A cell made without an owner swallows the press and does nothing more.
        if (window) window->select_skill_slot(this);
    }
}

// ---- the page -----------------------------------------------------------------------------------

void PetDetailUI::_build_skill_column(Control& parent) {
    // Runs as the last part of _build_detail_content(), which has emptied _skill_slots by then.
    // Without that the cells below would be appended behind pointers to discarded ones.
    auto* col = parent.make_child<VBoxContainer>("Skills");
    col->set_separation(6);
    line(*col, "SkillHeading", "宠物技能（九格；🔒 锁定格只能靠学习冲开）", 16);
    auto* grid = col->make_child<GridContainer>("SkillGrid", SKILL_COLS);
    grid->add_theme_constant_override("h_separation", 6);
    grid->add_theme_constant_override("v_separation", 6);
    // A cell's place in _skill_slots equals its slot_index. _refresh_skills() relies on this when
    // it pairs cell i with entry i of the player's arrays.
    for (int i = 0; i < SKILL_SLOT_COUNT; ++i) _skill_slots.push_back(grid->add_child(std::make_unique<PetSkillSlot>(i, this)));
    line(*col, "ExtraHeading", "装备技能 / 锻造技能（合并列表；与九格重复则灰显）", 14);
    auto* scroll = col->make_child<ScrollContainer>("ExtraScroll");
    scroll->set_custom_minimum_size({0, 132});
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    scroll->vertical_scroll_mode = ScrollMode::NeverShow;
    extra_list_ = scroll->make_child<VBoxContainer>("ExtraList");
    extra_list_->set_h_size_flags(SIZE_EXPAND_FILL);
    skill_info_ = col->make_child<RichTextLabel>("SkillInfo");
    skill_info_->set_fit_content(true);
    skill_info_->scroll_active = false;
    skill_info_->set_autowrap(true);
    skill_info_->set_font_size(15);
    skill_info_->set_text("（点击技能查看；空格子可被新技能填入）");
    learn_btn_ = button(*col, "LearnButton", "学习（使用技能书）");
    learn_btn_->pressed.connect([this] { _on_learn_pressed(); }, this);
}

void PetDetailUI::_refresh_skills() {
    // Copies the pet's learned skills and locks into the cells, then rebuilds what depends on
    // them.
    const Player* p = player.get();
    if (!p) return;
    const eng::Array ids = p->pet_skill_slots(_uid);
    const eng::Array locks = p->pet_skill_slot_locks(_uid);
    // The two arrays may be shorter than the grid. With 4 ids, cells 0 to 3 get a skill and cells
    // 4 and up are set to empty. A missing lock entry counts as unlocked.
    for (int i = 0; i < int(_skill_slots.size()); ++i) {
        _skill_slots[size_t(i)]->set_skill(i < ids.size() ? ids[i].as_text() : std::string());
        _skill_slots[size_t(i)]->set_locked(i < locks.size() && locks[i].truthy());
    }
    // Rebuilt together with the cells, because a gear skill turns grey as soon as the pet has
    // learned it.
    _refresh_extra_skill_list();
    _update_action_buttons();
}

void PetDetailUI::_refresh_extra_skill_list() {
    // Lists the skills the worn gear brings, hand by hand in the order of EQUIP_HANDS, with the
    // item's own skills before those it gained by forging.
    if (!extra_list_) return;
    discard_children(*extra_list_, *this);
    const Player* p = player.get();
    if (!p) return;
    const eng::Array learned = p->pet_skill_slots(_uid);
    const eng::Dict e = p->pet_entry_by_uid(_uid);
    const eng::Var equip = e.get("equip");
    // Ids already listed, shared by all hands and both sources, so the first find wins. A skill
    // that the item in one hand brings and a later item has forged gets one row, naming the first
    // item.
    std::vector<std::string> seen;
    for (std::string_view hand : EQUIP_HANDS) {
        // A pet whose gear map is missing or of another type has nothing to list. The loop ends at
        // once and the "no extra skills" line below appears.
        if (!equip.is_dict()) break;
        const eng::Var held = equip.as_dict().get(std::string(hand));
        if (!held.is_dict() || eng::text(held.as_dict(), "type").empty()) continue;
        const std::string type = eng::text(held.as_dict(), "type");
        // Adds a row for each id not seen yet. It holds references to this loop turn's locals, so
        // it must not be kept beyond the turn. Entries that are not text count as empty and are
        // skipped.
        const auto add = [&](const eng::Array& list, const char* source) {
            for (const eng::Var& v : list) {
                const std::string id = v.is_text() ? v.as_text() : std::string();
                if (id.empty() || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
                seen.push_back(id);
                const bool known = learned.has(id);
                auto* row = extra_list_->make_child<HBoxContainer>("Extra_" + id);
                // The row catches the press for its icon and texts, which ignore the mouse. A
                // known skill is greyed but can still be clicked.
                row->mouse_filter = MouseFilter::Stop;
                auto* icon = row->make_child<TextureRect>("Icon");
                icon->set_custom_minimum_size({32, 32});
                icon->expand_mode = ExpandMode::IgnoreSize;
                icon->mouse_filter = MouseFilter::Ignore;
                if (const std::string path = skill_db::get_skill_icon(id); !path.empty()) icon->set_texture(hud_images::load(path));
                auto* texts = row->make_child<VBoxContainer>("Texts");
                texts->mouse_filter = MouseFilter::Ignore;
                const Color c = known ? GREY : Color(1, 1, 1, 1);
                line(*texts, "Name", skill_db::get_skill_name(id), 14, c);
                line(*texts, "Source", eng::format("%s：%s", source, item_db::get_equip_name(type)) + (known ? "（已习得）" : ""), 12, c);
                if (known) icon->modulate = GREY;
                // The id is captured by copy, because the press comes long after this loop's
                // variable is gone. The lock argument is false since locks belong to the grid's
                // cells. The row does not become _selected_slot, so the next refresh shows a
                // selected cell's skill again.
                row->gui_input.connect(
                    [this, id](eng::InputEvent& ev) {
                        if (left_press(ev)) _show_skill_info(id, false);
                    },
                    this);
            }
        };
        add(item_db::get_equip_skills(type), "来源");
        add(forge_system::get_forge_skills(eng::dict_of(held.as_dict(), "stats")), "锻造");
    }
    if (seen.empty()) line(*extra_list_, "NoExtra", "（当前装备未附带任何技能、也未通过强化领悟技能）", 13, GREY);
}

void PetDetailUI::select_skill_slot(PetSkillSlot* cell) {
    // _selected_slot is shared by the gear, bag and skill cells. The old selection may be of
    // either type, so both casts are tried and the one that fits turns its highlight off.
    if (Control* old = _selected_slot.get(); old && old != cell) {
        if (auto* slot = dynamic_cast<SlotControl*>(old)) slot->set_selected(false);
        if (auto* skill = dynamic_cast<PetSkillSlot*>(old)) skill->set_selected(false);
    }
    // Set before _show_skill_info() runs, which reads the slot number from it. A null cell clears
    // the selection and leaves the info text as it was.
    _selected_slot = eng::NodeRef<Control>(cell);
    if (!cell) return;
    cell->set_selected(true);
    _show_skill_info(cell->skill_id, cell->locked);
}

void PetDetailUI::_show_skill_info(const std::string& id, bool is_locked) {
    // Three outcomes: an empty id gives a hint about the cell, an id the skill table does not know
    // is printed as it is, and a known one gives the full card.
    if (!skill_info_) return;
    if (id.empty()) {
        // Supplies the number for the locked hint, counted from 1 for the player: slot_index 0
        // reads as cell 1. If something other than a skill cell is selected, the number is 0.
        const auto* cell = dynamic_cast<const PetSkillSlot*>(_selected_slot.get());
        skill_info_->set_text(is_locked
                                  ? eng::format("（第 %d 格已锁定：空技能格用完后，学技能成功时有 50%% 概率冲开它）",
                                                cell ? cell->slot_index + 1 : 0)
                                  : std::string("（点击技能查看；已解锁的空格子可被新技能填入）"));
        return;
    }
    const eng::Dict skill = skill_db::get_skill_entry(id);
    if (skill.empty()) {
        skill_info_->set_text(id);
        return;
    }
    const std::string badges = element_system::skill_elem_inline(skill);
    // The name falls back to the id when the entry has none. Mana cost is printed without decimals
    // and the cooldown with one, so 12 and 1.5 read as "12" and "1.5".
    skill_info_->set_text(eng::format("%s%s\n%s\n耗蓝 %.0f  冷却 %.1f 秒", eng::text(skill, "name", id), badges,
                                      eng::text(skill, "desc"), eng::num(skill, "mana_cost", 0.0),
                                      eng::num(skill, "cooldown", 0.0)));
}

// ---- skill books --------------------------------------------------------------------------------

std::vector<int64_t> PetDetailUI::_skill_book_indices() const {
    // Returns bag indices, not positions in the list of books. They hold only until the bag
    // changes, which is why _refresh_books() asks for them anew each time.
    std::vector<int64_t> out;
    const Player* p = player.get();
    if (!p) return out;
    // Looks no further than the smaller of the two sizes. With 30 entries and a capacity of 27,
    // indices 0 to 26 are read.
    const int64_t n = std::min<int64_t>(p->inventory.size(), p->inventory_capacity);
    for (int64_t i = 0; i < n; ++i)
        if (!book_skill(p->inventory[i]).empty()) out.push_back(i);
    return out;
}

void PetDetailUI::_build_books_content() {
    // Rebuilt whenever the dialog is opened from the learn button. book_list_, book_info_ and
    // confirm_learn_btn_ are pointed at the new controls here, so this has to run before
    // _refresh_books().
    VBoxContainer* root = books_dialog()->content();
    discard_children(*root, *this);
    auto* halves = root->make_child<HBoxContainer>("Halves");
    halves->set_separation(12);
    auto* left = halves->make_child<VBoxContainer>("Left");
    left->set_h_size_flags(SIZE_EXPAND_FILL);
    line(*left, "BooksHeading", "背包中的技能书（点击选择）", 15);
    book_scroll_ = left->make_child<ScrollContainer>("BookScroll");
    book_scroll_->set_custom_minimum_size({320, 320});
    book_scroll_->horizontal_scroll_mode = ScrollMode::Disabled;
    book_scroll_->add_theme_constant_override("scrollbar_width", int(BOOK_SCROLLBAR_W));
    auto* margin = book_scroll_->make_child<MarginContainer>("BookMargin");
    // The right margin is the scroll bar's width plus 4, which keeps the cards' pick buttons clear
    // of the bar.
    margin->add_theme_constant_override("margin_right", int(BOOK_SCROLLBAR_W) + 4);
    margin->set_h_size_flags(SIZE_EXPAND_FILL);
    book_list_ = margin->make_child<VBoxContainer>("BookList");
    book_list_->set_separation(6);
    auto* right = halves->make_child<VBoxContainer>("Right");
    right->set_h_size_flags(SIZE_EXPAND_FILL);
    line(*right, "InfoHeading", "技能书属性", 15);
    book_info_ = line(*right, "BookInfo", "（点击左侧技能书）", 14);
    book_info_->set_autowrap_mode(AutowrapMode::Word);
    confirm_learn_btn_ = button(*right, "ConfirmLearn", "让宠物学习");
    confirm_learn_btn_->pressed.connect([this] { _on_confirm_learn(); }, this);
}

void PetDetailUI::_on_learn_pressed() {
    if (!_has_any_skill_book()) {
        _show_notice("背包里没有技能书", "info");
        return;
    }
    // Cleared before the list is filled, so that _refresh_books() marks no card and puts the
    // prompt back into the info text.
    _book_selected_idx = -1;
    _build_books_content();
    books_dialog()->open_modal();
    // Moves the dialog behind its siblings in child order, which draws it on top of them, the
    // detail window included.
    if (eng::Node* holder = books_dialog()->parent()) holder->move_child(books_dialog(), -1);
    _refresh_books();
}

void PetDetailUI::_on_pick_book(int64_t index) {
    // The index is stored first because _refresh_books() compares each card with it. That rebuild
    // also discards the very button whose press is running, which works because discard_children()
    // frees it later.
    _book_selected_idx = index;
    _show_book_info(index);
    _refresh_books();
}

void PetDetailUI::_refresh_books() {
    if (!book_list_) return;
    discard_children(*book_list_, *this);
    // Rebuilds the card list from the bag. It also runs on each bag change while the dialog is
    // open, so the indices held by the cards follow the bag.
    const Player* p = player.get();
    if (!p) return;
    const eng::Array learned = p->pet_skill_slots(_uid);
    int cards = 0;
    for (int64_t index : _skill_book_indices()) {
        const eng::Dict record = p->inventory[index].as_dict();
        const std::string skill = book_skill(record);
        // Books for skills the pet already has are left out and not counted, so a bag full of them
        // ends in the single text card below.
        if (learned.has(skill)) continue;
        ++cards;
        const bool picked = index == _book_selected_idx;
        auto* card = book_list_->make_child<PanelContainer>("Book" + std::to_string(index));
        card->add_theme_stylebox_override("panel", card_style(picked));
        auto* row = card->make_child<HBoxContainer>("Row");
        row->set_separation(8);
        auto* icon = row->make_child<Button>("Icon");
        icon->set_custom_minimum_size({48, 48});
        icon->tooltip_text = "点击查看详情";
        icon->focus_mode = FocusMode::None;
        // The skill's icon comes first, then the item's own. If neither exists the button stays
        // without a picture but still picks the book.
        std::string path = skill_db::get_skill_icon(skill);
        if (path.empty()) path = item_db::get_equip_icon(eng::text(record, "type"));
        if (!path.empty()) icon->set_icon(hud_images::load(path));
        icon->pressed.connect([this, index] { _on_pick_book(index); }, this);
        auto* texts = row->make_child<VBoxContainer>("Texts");
        texts->set_h_size_flags(SIZE_EXPAND_FILL);
        line(*texts, "Name", item_db::get_equip_name(eng::text(record, "type")), 15);
        const int64_t count = eng::whole(record, "count", 1);
        line(*texts, "Teaches",
             eng::format("习得：%s%s", skill_db::get_skill_name(skill), count > 1 ? eng::format("（×%d）", count) : std::string()),
             13);
        auto* pick = button(*row, "Pick", picked ? "已选择" : "选择");
        // The picked card's button is off and reads as chosen. Its icon still works and just picks
        // the same book again.
        pick->set_disabled(picked);
        pick->pressed.connect([this, index] { _on_pick_book(index); }, this);
    }
    if (cards == 0) {
        auto* card = book_list_->make_child<PanelContainer>("NoBooks");
        card->add_theme_stylebox_override("panel", card_style(false));
        line(*card, "Text", "（已学习的技能书不再显示）", 14);
    }
    // Touches the info text only when nothing is picked. Otherwise the text written by
    // _show_book_info() stays through a rebuild.
    if (_book_selected_idx < 0 && book_info_) book_info_->set_text("（点击左侧技能书）");
}

void PetDetailUI::_show_book_info(int64_t index) {
    const Player* p = player.get();
    // Any index that no longer names a record leaves the previous text standing.
    if (!p || !book_info_ || index < 0 || index >= p->inventory.size() || !p->inventory[index].is_dict()) return;
    const eng::Dict record = p->inventory[index].as_dict();
    const std::string skill = book_skill(record);
    std::string info = eng::format("名称：%s\n习得技能：%s", item_db::get_equip_name(eng::text(record, "type")),
                                   skill_db::get_skill_name(skill));
    if (const eng::Dict entry = skill_db::get_skill_entry(skill); !entry.empty())
        info += eng::format("\n描述：%s\n耗蓝：%.0f   冷却：%.1f 秒", eng::text(entry, "desc"), eng::num(entry, "mana_cost", 0.0),
                            eng::num(entry, "cooldown", 0.0));
    // A pet without a stored aptitude counts as 50, the same default _compute_stats() uses.
    info += eng::format("\n\n当前宠物悟性：%d", eng::whole(p->pet_entry_by_uid(_uid), "aptitude", 50));
    book_info_->set_text(info);
}

void PetDetailUI::_on_confirm_learn() {
    Player* p = player.get();
    if (!p) return;
    if (_book_selected_idx < 0) {
        _show_notice("请先选择一本技能书", "info");
        return;
    }
    // The pick is a bag index: an emptied cell asks for a book again instead of calling it a failure.
    const int64_t index = _book_selected_idx;
    if (index >= p->inventory.size() || !p->inventory[index].is_dict()) {
        _book_selected_idx = -1;
        _show_notice("请先选择一本技能书", "info");
        _refresh_books();
        return;
    }
    // The result tells three cases apart: success, a failed roll, which carries the skill's name,
    // and a refusal, which has no name. The first two close the dialog, the refusal keeps it open
    // with a fresh list.
    const eng::Dict result = p->pet_learn_skill(_uid, index);
    const std::string name = eng::text(result, "name");
    if (!eng::flag(result, "success") && name.empty()) {
        // Refused before any roll (no book there now): the roster's own toast stands.
        _book_selected_idx = -1;
        _refresh_books();
        return;
    }
    if (eng::flag(result, "success")) {
        // Empty when the skill went into a free cell. Otherwise it is the id of the skill that was
        // overwritten, and its name is added to the notice.
        const std::string replaced = eng::text(result, "replaced");
        _show_notice(eng::format("宠物学习成功：%s", name) +
                         (replaced.empty() ? std::string() : eng::format("（覆盖了 %s）", skill_db::get_skill_name(replaced))),
                     "level");
    } else {
        // The aptitude is printed twice, as the value and as the success rate in percent: 50 reads
        // as aptitude 50, rate 50%.
        const int64_t aptitude = eng::whole(result, "aptitude", 0);
        _show_notice(eng::format("宠物学习失败：%s（悟性 %d，成功率 %d%%）", name, aptitude, aptitude), "info");
    }
    // The index is dropped after either outcome, because it could name another item once the bag
    // has changed.
    _book_selected_idx = -1;
    books_dialog()->close_modal();
    refresh();
}

// ---- rename -------------------------------------------------------------------------------------

void PetDetailUI::_build_rename_content() {
    // Called once from _ready(), so these controls outlive each opening of the detail window, and
    // open_rename() works without that window.
    VBoxContainer* root = rename_dialog()->content();
    rename_field_ = root->make_child<LineEdit>("NameField");
    rename_field_->placeholder_text = eng::format("输入新名字（最多 %d 字）", pet_db::PET_NAME_MAX);
    rename_field_->set_custom_minimum_size({320, 40});
    rename_field_->text_changed.connect([this](const std::string&) { _refresh_rename_validity(); }, this);
    // Enter goes straight to _on_rename_confirm() and passes by the disabled OK button. That
    // method therefore repeats the checks made while typing.
    rename_field_->text_submitted.connect([this](const std::string&) { _on_rename_confirm(); }, this);
    rename_hint_ = line(*root, "Hint", eng::format("名字最多 %d 个字", pet_db::PET_NAME_MAX), 13, HINT_OK);
    auto* row = root->make_child<HBoxContainer>("Buttons");
    row->set_separation(12);
    row->alignment = BoxAlignment::Center;
    rename_ok_btn_ = button(*row, "OkButton", "确定");
    rename_ok_btn_->pressed.connect([this] { _on_rename_confirm(); }, this);
    rename_cancel_btn_ = button(*row, "CancelButton", "取消");
    rename_cancel_btn_->pressed.connect([this] { close_rename(); }, this);
}

void PetDetailUI::_on_rename_pressed() {
    const eng::Dict e = entry();
    if (e.empty() || !rename_field_) return;
    rename_field_->set_text(eng::text(e, "name"));
    // Called directly so that the button and the hint fit the current name from the start, whether
    // or not set_text() reports a change.
    _refresh_rename_validity();
    rename_dialog()->open_modal();
    if (eng::Node* holder = rename_dialog()->parent()) holder->move_child(rename_dialog(), -1);
    // With the whole old name selected, the first key typed replaces it.
    rename_field_->grab_focus();
    rename_field_->select_all();
}

void PetDetailUI::_refresh_rename_validity() {
    if (!rename_field_) return;
    // Spaces at the ends do not count, and the length is in characters, not bytes: "小白" is 2,
    // although it takes 6 bytes in UTF-8.
    const std::string n = eng::utf8::trim(rename_field_->get_text());
    const int64_t length = eng::utf8::length(n);
    const bool too_long = length > pet_db::PET_NAME_MAX;
    // An empty name only turns the button off. The red hint is kept for a name that is too long.
    rename_ok_btn_->set_disabled(n.empty() || too_long);
    rename_hint_->set_text(eng::format("名字最多 %d 个字（当前 %d）", pet_db::PET_NAME_MAX, length));
    rename_hint_->set_font_color(too_long ? HINT_BAD : HINT_OK);
}

void PetDetailUI::_on_rename_confirm() {
    Player* p = player.get();
    if (!p || !rename_field_) return;
    // Each refusal below returns with the dialog still open, so the player can correct the text.
    // The trimmed name is what gets checked and stored.
    const std::string n = eng::utf8::trim(rename_field_->get_text());
    const int64_t length = eng::utf8::length(n);
    if (n.empty()) {
        _show_notice("名字不能为空", "info");
        return;
    }
    if (length > pet_db::PET_NAME_MAX) {
        _show_notice(eng::format("名字最多 %d 个字（当前 %d，请改短）", pet_db::PET_NAME_MAX, length), "info");
        return;
    }
    if (!word_filter::find_hit(n).empty()) {
        _show_notice("名称包含违规内容，请修改", "info");
        return;
    }
    // If the player object turns the name down, nothing is closed or redrawn.
    if (!p->pet_rename(_uid, n)) return;
    rename_dialog()->close_modal();
    refresh();
    // refresh() covers this window alone; the other pet screens show the name too and are told
    // through the player.
    p->_refresh_pet_screens();
}

}  // namespace game
