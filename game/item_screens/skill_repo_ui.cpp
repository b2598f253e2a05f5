/*
 * Shows a player's skills as grids of cells under two tabs, one for active and one for passive
 * skills, beside an info column for the selected cell. The cells hold no rules: they turn presses,
 * drags and drops into calls on the owning screen, which passes loadout changes on to the player.
 * The player's signals then lead back to a refresh that throws away the cells and builds new ones
 * from the player's state. Selection therefore lasts only until the next refresh, and the widgets
 * must have been built once before a refresh does anything.
 */
#include "game/item_screens/skill_repo_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/combat/element_system.h"
#include "game/combat/passive_skills.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_display.h"
#include "game/hud/hud_images.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;

constexpr float MARGIN = 40;
constexpr float GAP = 4;
constexpr float INFO_MIN_WIDTH = 300;
constexpr float INFO_TEXT_WIDTH = 270;
constexpr Color PLAIN{0.9f, 0.9f, 0.92f, 1.0f};
constexpr Color TITLE_COLOR{1.0f, 0.9f, 0.6f, 1.0f};
constexpr Color TAB_ON_FILL{0.16f, 0.36f, 0.72f, 1.0f};
constexpr Color TAB_ON_BORDER{1.0f, 0.82f, 0.3f, 1.0f};
constexpr Color TAB_OFF_FILL{0.12f, 0.13f, 0.16f, 1.0f};
constexpr Color TAB_OFF_BORDER{0.45f, 0.45f, 0.5f, 1.0f};

// Fill and border of one cell state; the selected border replaces only the second, so a selected
// cell keeps the fill of its state.
struct Look {
    Color fill, border;
};
constexpr Look ACTIVE_LOOK{{0.2f, 0.25f, 0.33f, 0.95f}, {0.5f, 0.5f, 0.55f, 1.0f}};
constexpr Look EQUIPPED_LOOK{{0.08f, 0.26f, 0.14f, 0.95f}, {0.35f, 0.8f, 0.45f, 1.0f}};
constexpr Look LEARNED_LOOK{{0.2f, 0.12f, 0.28f, 0.95f}, {0.74f, 0.64f, 0.94f, 1.0f}};
constexpr Look NEXT_LOCK_LOOK{{0.3f, 0.21f, 0.06f, 0.95f}, {1.0f, 0.82f, 0.3f, 1.0f}};
constexpr Look WAIT_LOCK_LOOK{{0.05f, 0.05f, 0.06f, 0.95f}, {0.4f, 0.4f, 0.43f, 1.0f}};
constexpr Color SELECTED_BORDER{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color NEXT_LOCK_TEXT_COLOR{1.0f, 0.82f, 0.3f, 1.0f};
constexpr Color WAIT_LOCK_TEXT_COLOR{0.55f, 0.55f, 0.58f, 1.0f};

// Rounds up to whole rows, so the grid never ends in a ragged line, and never goes below
// MIN_SLOTS. One skill more than COLS gives 2 * COLS cells, provided MIN_SLOTS is not larger.
int grid_cells(size_t n) { return std::max(SkillRepoUI::MIN_SLOTS, int((n + SkillRepoUI::COLS - 1) / SkillRepoUI::COLS) * SkillRepoUI::COLS); }

GridContainer* make_grid(Control& parent, const std::string& name) {
    auto* grid = parent.make_child<GridContainer>(name, SkillRepoUI::COLS);
    grid->add_theme_constant_override("h_separation", int(GAP));
    grid->add_theme_constant_override("v_separation", int(GAP));
    return grid;
}

// Labels ignore the mouse so that presses on the text are not caught by it.
Label* label(Control& parent, const std::string& name, std::string text, int size, Color color = PLAIN) {
    Label* l = ui_widgets::add_label(parent, name, std::move(text), size, color);
    l->mouse_filter = MouseFilter::Ignore;
    return l;
}

}  // namespace

// ---- the cell -----------------------------------------------------------------------------------

SkillSlot::SkillSlot(std::string mode, int64_t index, SkillRepoUI* owner)
    : Control("SkillSlot"), slot_mode(std::move(mode)), slot_index(index), is_passive(slot_mode != "active"), owner_(owner) {
    // The cell itself must receive presses and drops, so it stops the mouse while the frame, icon
    // and lock label laid over it ignore it.
    set_custom_minimum_size({SLOT_SIZE, SLOT_SIZE});
    mouse_filter = MouseFilter::Stop;
    frame_ = make_child<Panel>("Frame");
    frame_->set_full_rect();
    frame_->mouse_filter = MouseFilter::Ignore;
    icon_ = make_child<TextureRect>("Icon");
    icon_->set_full_rect();
    icon_->set_offset(SIDE_LEFT, 6);
    icon_->set_offset(SIDE_TOP, 6);
    icon_->set_offset(SIDE_RIGHT, -6);
    icon_->set_offset(SIDE_BOTTOM, -6);
    icon_->expand_mode = ExpandMode::IgnoreSize;
    icon_->stretch_mode = StretchMode::KeepAspectCentered;
    icon_->mouse_filter = MouseFilter::Ignore;
    lock_label_ = make_child<Label>("Lock");
    lock_label_->set_full_rect();
    lock_label_->set_horizontal_alignment(HAlign::Center);
    lock_label_->set_vertical_alignment(VAlign::Center);
    lock_label_->set_font_size(12);
    lock_label_->mouse_filter = MouseFilter::Ignore;
    lock_label_->hide();
    // Comes last because it writes to the frame created above; the cell starts unlocked and takes
    // the look of its mode.
    restyle();
}

// The order decides which state wins: selection over lock, lock over mode. A selected equipped
// cell has the white border, not the green one.
Color SkillSlot::border_color() const {
    if (selected) return SELECTED_BORDER;
    if (locked) return next_lock ? NEXT_LOCK_LOOK.border : WAIT_LOCK_LOOK.border;
    if (slot_mode == "passive_equipped") return EQUIPPED_LOOK.border;
    if (slot_mode == "passive_learned") return LEARNED_LOOK.border;
    return ACTIVE_LOOK.border;
}

// Picks the fill by the same order as border_color but without selection. Must be called again
// after a change to locked, next_lock or selected, as the style is a snapshot of them.
void SkillSlot::restyle() {
    Look look = ACTIVE_LOOK;
    if (locked) look = next_lock ? NEXT_LOCK_LOOK : WAIT_LOCK_LOOK;
    else if (slot_mode == "passive_equipped") look = EQUIPPED_LOOK;
    else if (slot_mode == "passive_learned") look = LEARNED_LOOK;
    frame_->add_theme_stylebox_override("panel", make_flat_style(look.fill, 4, 3, border_color()));
    frame_->queue_redraw();
}

// An empty id empties the cell and removes its icon. Icons come from the owner, so a cell without
// an owner keeps the id but shows no picture.
void SkillSlot::set_skill(const std::string& id) {
    skill_id = id;
    const std::string path = id.empty() ? std::string() : skill_db::get_skill_icon(id);
    icon_->set_texture(path.empty() || !owner_ ? nullptr : owner_->icon(path));
}

// Locking also drops the skill, so a locked cell has nothing to drag or select. Unlocking does not
// bring it back; the caller has to set the skill again. is_next counts only while the lock is on.
void SkillSlot::set_locked(bool on, bool is_next) {
    locked = on;
    next_lock = on && is_next;
    if (on) set_skill("");
    lock_label_->set_visible(on);
    lock_label_->set_text(next_lock ? NEXT_LOCK_TEXT : WAIT_LOCK_TEXT);
    lock_label_->set_font_color(next_lock ? NEXT_LOCK_TEXT_COLOR : WAIT_LOCK_TEXT_COLOR);
    restyle();
}

void SkillSlot::set_selected(bool on) {
    // Returning early spares building a new style box when nothing changes.
    if (on == selected) return;
    selected = on;
    restyle();
}

// Only unlocked loadout cells take drops, and only from the two passive sources. A dragged active
// skill carries the kind "skill" and is refused here, which also covers data from elsewhere that
// has no text source_kind.
bool SkillSlot::accepts(const eng::Var& data) const {
    if (slot_mode != "passive_equipped" || locked || !data.is_dict()) return false;
    const eng::Var kind = data.as_dict().get("source_kind");
    return kind.is_text() && (kind.text_ref() == "passive_learned" || kind.text_ref() == "passive_equipped");
}

// An empty result means there is nothing to drag. Only a loadout cell adds its slot_index, because
// moving between loadout slots needs the origin, while equipping a learned passive needs just its
// id.
eng::Var SkillSlot::_get_drag_data(glm::vec2) {
    if (locked || skill_id.empty()) return eng::Var();
    eng::Dict data;
    if (slot_mode == "active") data = eng::Dict{{"source_kind", "skill"}, {"skill_id", skill_id}};
    else if (slot_mode == "passive_learned") data = eng::Dict{{"source_kind", "passive_learned"}, {"skill_id", skill_id}};
    else data = eng::Dict{{"source_kind", "passive_equipped"}, {"skill_id", skill_id}, {"slot_index", slot_index}};

    auto preview = std::make_unique<Control>("DragPreview");
    preview->mouse_filter = MouseFilter::Ignore;
    auto* picture = preview->make_child<TextureRect>("Icon", icon_->get_texture());
    picture->expand_mode = ExpandMode::IgnoreSize;
    picture->stretch_mode = StretchMode::KeepAspectCentered;
    picture->set_size({DRAG_PREVIEW_SIZE, DRAG_PREVIEW_SIZE});
    // Shifted by half its size to centre the picture on the preview's origin instead of hanging
    // from its corner.
    picture->set_position({-DRAG_PREVIEW_SIZE / 2, -DRAG_PREVIEW_SIZE / 2});
    picture->modulate.a = DRAG_PREVIEW_ALPHA;
    picture->mouse_filter = MouseFilter::Ignore;
    set_drag_preview(std::move(preview));
    return data;
}

bool SkillSlot::_can_drop_data(glm::vec2, const eng::Var& data) { return accepts(data); }

// Tests the data again, so a drop is harmless even if it arrives without a preceding
// _can_drop_data.
void SkillSlot::_drop_data(glm::vec2, const eng::Var& data) {
    if (owner_ && accepts(data)) owner_->on_passive_drop(this, data);
}

// Touch presses skip both button checks and act like button 1: they select a skill or answer for a
// locked cell. Button 3 only unequips.
void SkillSlot::_gui_input(eng::InputEvent& event) {
    const PointerInfo info = pointer_of(event);
    if (info.action != PointerInfo::Action::Press || !owner_) return;
    if (!info.touch() && info.button == 3) {
        if (slot_mode == "passive_equipped" && !locked && !skill_id.empty()) {
            accept_event();
            owner_->on_unequip_slot(this);
        }
        // Leaves even when there was nothing to unequip, so button 3 never selects.
        return;
    }
    if (!info.touch() && info.button != 1) return;
    if (locked) owner_->on_locked_slot_clicked(this);
    else if (!skill_id.empty()) owner_->select_slot(this);
}

// ---- the screen ---------------------------------------------------------------------------------

SkillRepoUI::SkillRepoUI() : Control(NAME) {}
SkillRepoUI::~SkillRepoUI() = default;

void SkillRepoUI::_ready() {
    Control::_ready();
    screen_frame::make_full_view(*this);
    // Must precede the signal connections and the refresh, which returns without doing anything
    // while the widgets do not exist.
    build();
    if (Player* p = player.get()) {
        // A hidden screen is rebuilt when it opens: the backpack changes the repository often.
        p->skill_repo_changed.connect([this] {
            if (is_visible()) refresh();
        }, this);
        // Loadout changes can be raised from a cell's own drop or press handler, so the rebuild
        // waits for the end of the frame, and several changes share one rebuild.
        p->passive_loadout_changed.connect([this] {
            if (is_visible()) refresh_at_frame_end();
        }, this);
    }
    refresh();
}

void SkillRepoUI::build() {
    // A second call would add a second set of widgets and leave the pointers on the new one.
    if (built_) return;
    built_ = true;
    const screen_frame::Frame frame = screen_frame::add_frame(
        *this, "技能仓库", {.margin = {MARGIN, MARGIN}, .column_gap = 10, .title_gap = 4, .title_font = 24});
    VBoxContainer* outer = frame.column;
    HBoxContainer* title_row = frame.title_row;
    frame.title->set_h_size_flags(SIZE_EXPAND_FILL);
    Button* close = title_row->add_child(ui_widgets::make_close_button());
    close->pressed.connect([this] {
        if (Player* p = player.get()) p->toggle_skill_repo();
    }, this);

    auto* body = outer->make_child<HBoxContainer>("Body");
    body->set_separation(12);
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    auto* grids = body->make_child<VBoxContainer>("Grids");
    grids->set_h_size_flags(SIZE_EXPAND_FILL);
    grids->set_separation(8);
    auto* tabs = grids->make_child<HBoxContainer>("Tabs");
    tabs->set_separation(8);
    const auto tab = [&](const char* name, const char* text, const char* key) {
        auto* b = tabs->make_child<Button>(name, text);
        ui_widgets::apply_action_button_style(*b);
        b->focus_mode = FocusMode::None;
        b->set_custom_minimum_size({132, 42});
        // The key is copied into a string the handler owns, so the handler does not depend on the
        // pointer passed in.
        const std::string k = key;
        b->pressed.connect([this, k] { show_tab(k); }, this);
        return b;
    };
    tab_active_ = tab("ActiveTab", "主动技能", "active");
    tab_passive_ = tab("PassiveTab", "被动技能", "passive");

    auto* active_scroll = grids->make_child<ScrollContainer>("ActivePart");
    active_scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    active_scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    active_part_ = active_scroll;
    active_grid_ = make_grid(*active_scroll, "ActiveGrid");

    auto* passive = grids->make_child<VBoxContainer>("PassivePart");
    passive->set_v_size_flags(SIZE_EXPAND_FILL);
    passive->set_separation(6);
    passive_part_ = passive;
    loadout_title_ = label(*passive, "LoadoutTitle", "", 16, TITLE_COLOR);
    loadout_grid_ = make_grid(*passive, "LoadoutGrid");
    learned_title_ = label(*passive, "LearnedTitle", "", 16, TITLE_COLOR);
    auto* learned_scroll = passive->make_child<ScrollContainer>("LearnedScroll");
    learned_scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    learned_scroll->vertical_scroll_mode = ScrollMode::NeverShow;
    learned_scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    learned_grid_ = make_grid(*learned_scroll, "LearnedGrid");
    passive->hide();

    auto* info = body->make_child<VBoxContainer>("Info");
    info->set_custom_minimum_size({INFO_MIN_WIDTH, 0});
    info->set_separation(8);
    label(*info, "Heading", "技能信息", 20, TITLE_COLOR);
    info_name_ = info->make_child<RichTextLabel>("Name");
    info_name_->set_fit_content(true);
    info_name_->set_autowrap(true);
    info_name_->set_font_size(18);
    info_name_->mouse_filter = MouseFilter::Ignore;
    info_name_->set_custom_minimum_size({INFO_TEXT_WIDTH, 0});
    // Walks over the addresses of the two members, so the same code creates each label and stores
    // it in its field; the address also chooses the node name.
    for (Label** l : {&info_desc_, &info_stats_}) {
        *l = label(*info, l == &info_desc_ ? "Desc" : "Stats", "", 15);
        (*l)->set_autowrap_mode(AutowrapMode::Char);
        (*l)->set_custom_minimum_size({INFO_TEXT_WIDTH, 0});
    }
    unequip_ = info->make_child<Button>("Unequip", "卸下该被动");
    ui_widgets::apply_action_button_style(*unequip_);
    unequip_->focus_mode = FocusMode::None;
    unequip_->set_custom_minimum_size({0, 40});
    unequip_->pressed.connect([this] { unequip_selected(); }, this);
    unequip_->hide();
    // Needs the info labels and the unequip button, so it can only run once they have all been
    // created.
    clear_selection();
    restyle_tabs();
}

// The flag lets refresh treat the screen as shown even if it is not visible yet. Without it,
// opening straight onto the passive tab could skip ensure_passive_loadout.
void SkillRepoUI::open_panel() {
    opening_ = true;
    refresh();
    opening_ = false;
}

// Collapses repeated requests: three loadout changes in one frame queue one refresh, since the
// second and third find the flag set. Outside the tree there is no frame end to wait for, so it
// refreshes at once.
void SkillRepoUI::refresh_at_frame_end() {
    eng::SceneTree* t = is_inside_tree() ? tree() : nullptr;
    if (!t) {
        refresh();
        return;
    }
    if (refresh_queued_) return;
    refresh_queued_ = true;
    // A weak handle instead of a plain pointer: the screen may be gone by the time the call runs,
    // and then nothing happens.
    const eng::NodeRef<SkillRepoUI> self(this);
    t->call_deferred([self] {
        if (SkillRepoUI* ui = self.get()) {
            // Cleared before refreshing, so a change raised during the refresh can queue another
            // one instead of being lost.
            ui->refresh_queued_ = false;
            ui->refresh();
        }
    });
}

// Refresh calls this before it takes the cells down, because selected_ is a plain pointer into
// them and would otherwise outlive its cell.
void SkillRepoUI::clear_selection() {
    if (selected_) selected_->set_selected(false);
    selected_ = nullptr;
    info_name_->set_text(NOTHING_SELECTED);
    info_desc_->set_text("");
    info_stats_->set_text("");
    unequip_->hide();
}

// Returns null for a missing grid, an index out of range or a child that is not a skill cell.
SkillSlot* SkillRepoUI::cell(const GridContainer* grid, int index) const {
    if (!grid || index < 0 || index >= grid->child_count()) return nullptr;
    return dynamic_cast<SkillSlot*>(grid->child(index));
}

// Expects an emptied grid, since cell indexes and names start at 0 again. Ids beyond the cell
// count are not shown, and cells beyond the ids stay empty.
void SkillRepoUI::fill_grid(GridContainer* grid, const std::string& mode, const std::vector<std::string>& ids, int cells) {
    for (int i = 0; i < cells; ++i) {
        auto* c = grid->add_child(std::make_unique<SkillSlot>(mode, i, this));
        c->set_name(eng::format("Slot%d", i));
        if (size_t(i) < ids.size()) c->set_skill(ids[size_t(i)]);
    }
}

// Rebuilds everything from the player's state, keeping only the chosen tab. Does nothing without a
// player or before build.
void SkillRepoUI::refresh() {
    Player* p = player.get();
    if (!p || !built_) return;
    // 1.
    clear_selection();
    // Cells are moved aside instead of destroyed, because this may run inside a handler of one of
    // them, which still uses its cell after the call returns. The deferred call frees them;
    // outside a tree they stay until a later refresh in a tree or the end of the screen.
    for (GridContainer* grid : {active_grid_, loadout_grid_, learned_grid_})
        while (grid->child_count() > 0) retired_.push_back(grid->remove_child(grid->child(0)));
    if (eng::SceneTree* t = is_inside_tree() ? tree() : nullptr) {
        const eng::NodeRef<SkillRepoUI> self(this);
        t->call_deferred([self] {
            if (SkillRepoUI* ui = self.get()) ui->retired_.clear();
        });
    }

    // 2., 3.
    std::vector<std::string> actives;
    // The repository may hold both kinds; passives, ids unknown to the skill database and values
    // that are not text are left out of this grid.
    for (const eng::Var& id : p->skill_repo()) {
        if (!id.is_text()) continue;
        const eng::Dict entry = skill_db::get_skill_entry(id.text_ref());
        if (!entry.empty() && !passive_skills::is_passive(entry)) actives.push_back(id.text_ref());
    }
    fill_grid(active_grid_, "active", actives, grid_cells(actives.size()));

    // 4. Showing the passive tab creates the loadout: old saves switch over here.
    if ((is_visible() || opening_) && tab_ == "passive") p->ensure_passive_loadout();

    // 5.
    const int64_t usable = std::max<int64_t>(0, p->passive_slot_count());
    const int64_t locked = std::max<int64_t>(0, p->passive_locked_slot_count());
    const eng::Var loadout = p->passive_equipped();
    const eng::Array slots = loadout.is_array() ? loadout.as_array() : eng::Array();
    std::vector<std::string> equipped;
    int64_t filled = 0;
    // Gives exactly one entry per usable slot, whatever the length of the stored loadout. With 4
    // usable slots and 2 stored ids, equipped gets 4 entries, the last two empty, and filled is 2.
    // Stored ids past the usable slots are ignored.
    for (int64_t i = 0; i < usable; ++i) {
        const eng::Var id = i < slots.size() ? slots[i] : eng::Var();
        equipped.push_back(id.is_text() ? id.text_ref() : std::string());
        if (!equipped.back().empty()) ++filled;
    }
    fill_grid(loadout_grid_, "passive_equipped", equipped, int(usable + locked));
    // Locked cells follow the usable ones, and only the first is next in line. With 4 usable and 3
    // locked, cells 4, 5 and 6 are locked and cell 4 is the one that can be unlocked. The cell
    // lookup cannot fail, as the grid was just filled to this size.
    for (int64_t i = usable; i < usable + locked; ++i) cell(loadout_grid_, int(i))->set_locked(true, i == usable);
    loadout_title_->set_text(eng::format("被动技能装备格（%d/%d 已装备，%d 个广告格待解锁）", filled, usable, locked));

    // 6.
    std::vector<std::string> learned;
    for (const eng::Var& id : p->learned_passive_ids()) {
        if (!id.is_text() || id.text_ref().empty()) continue;
        const std::string& s = id.text_ref();
        // A passive is listed either as equipped or as learned, not both, and once however often
        // it is reported. The search covers usable slots only, so a learned passive stored past
        // them still appears here.
        if (std::find(equipped.begin(), equipped.end(), s) != equipped.end()) continue;
        if (std::find(learned.begin(), learned.end(), s) != learned.end()) continue;
        learned.push_back(s);
    }
    fill_grid(learned_grid_, "passive_learned", learned, grid_cells(learned.size()));
    learned_title_->set_text(eng::format("已学习的被动技能（%d 个，拖到上方装备格生效）", int64_t(learned.size())));

    // 7.
    active_part_->set_visible(tab_ == "active");
    passive_part_->set_visible(tab_ == "passive");
    restyle_tabs();
}

void SkillRepoUI::restyle_tabs() {
    for (Button* b : {tab_active_, tab_passive_}) {
        // True for the button whose tab is shown. With "active" chosen, the active button compares
        // false with false and is on, while the passive button compares true with false and is
        // off.
        const bool on = (b == tab_passive_) == (tab_ == "passive");
        // The same style goes on each of these states, so hovering or pressing does not hide which
        // tab is chosen.
        for (const char* state : {"normal", "hover", "pressed", "hover_pressed"})
            b->add_theme_stylebox_override(state, make_flat_style(on ? TAB_ON_FILL : TAB_OFF_FILL, 6, on ? 2 : 1,
                                                                  on ? TAB_ON_BORDER : TAB_OFF_BORDER, 12, 5));
        b->set_font_size(on ? TAB_FONT_ACTIVE : TAB_FONT);
    }
}

// Unknown keys and the current tab are ignored. A full refresh is needed rather than a mere switch
// of visibility, because showing the passive tab may have to create the loadout.
void SkillRepoUI::show_tab(const std::string& tab) {
    if (tab == tab_ || (tab != "active" && tab != "passive")) return;
    tab_ = tab;
    refresh();
}

// Empty and locked cells leave the present selection as it is. The old cell is unmarked before the
// new one is marked, so one cell at most has the selected border.
void SkillRepoUI::select_slot(SkillSlot* c) {
    if (!c || c->locked || c->skill_id.empty()) return;
    if (selected_) selected_->set_selected(false);
    selected_ = c;
    c->set_selected(true);
    const skill_display::SkillInfo info = skill_display::skill_info(c->skill_id);
    info_name_->set_text(info.name + element_system::skill_elem_inline(skill_db::get_skill_entry(c->skill_id)));
    info_desc_->set_text(info.desc);
    info_stats_->set_text(info.stats);
    unequip_->set_visible(c->slot_mode == "passive_equipped");
}

// Passes the drop to the player and leaves the cells alone; the screen catches up through
// passive_loadout_changed. The data is checked field by field, and anything malformed is dropped
// without a message.
void SkillRepoUI::on_passive_drop(SkillSlot* c, const eng::Var& data) {
    Player* p = player.get();
    if (!p || !c || !data.is_dict()) return;
    const eng::Dict d = data.as_dict();
    const eng::Var id = d.get("skill_id");
    if (!id.is_text() || id.text_ref().empty()) return;
    const eng::Var kind = d.get("source_kind");
    if (!kind.is_text()) return;
    if (kind.text_ref() == "passive_learned") {
        p->equip_passive_at(id.text_ref(), c->slot_index);
    } else if (kind.text_ref() == "passive_equipped") {
        const eng::Var from = d.get("slot_index");
        // The origin must be a finite number before it is turned into an integer, as NaN or
        // infinity has no integer value.
        if (!from.is_num() || !std::isfinite(from.as_real())) return;
        p->move_passive_slot(from.as_int(), c->slot_index);
    }
}

// Slots unlock strictly in order: the first locked cell starts the request, and the others only
// show a toast about the order.
void SkillRepoUI::on_locked_slot_clicked(SkillSlot* c) {
    Player* p = player.get();
    if (!p || !c || !c->locked) return;
    if (c->next_lock) p->request_unlock_passive_ad_slot();
    else p->_show_toast(LOCK_ORDER_TOAST);
}

// Shared by button 3 on a cell and the info column's button. The mode test matters because
// slot_index in the other grids is just a position, not a loadout slot.
void SkillRepoUI::on_unequip_slot(SkillSlot* c) {
    Player* p = player.get();
    if (!p || !c || c->slot_mode != "passive_equipped" || c->skill_id.empty()) return;
    p->unequip_passive_at(c->slot_index);
}

void SkillRepoUI::unequip_selected() {
    // The selection may have been cleared by a refresh since the button was shown; then there is
    // nothing to do.
    if (selected_) on_unequip_slot(selected_);
}

}  // namespace game
