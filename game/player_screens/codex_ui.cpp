/*
 * Builds the codex window: a summary, a world boss reward row, four tabs of cards in one scroll
 * area, and an overlay with the details of one entry. The tables are read and the empty frame is
 * built in _ready, while refresh creates the cards and brings the summary up to date. A tap on a
 * card comes back through its clicked signal and opens the detail of a discovered entry, unless
 * the same gesture was a drag. Progress and claims live in codex_state, and a successful claim
 * redraws what it affects. Removed nodes wait in _discarded until the next _process, because a
 * handler may remove the very button that called it.
 */
#include "game/player_screens/codex_ui.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/format.h"
#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/range.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "game/base/data_loader.h"
#include "game/codex/codex_state.h"
#include "game/combat/element_system.h"
#include "game/combat/skill_db.h"
#include "game/combat/skill_display.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/items/item_db.h"
#include "game/items/item_display.h"
#include "game/items/set_db.h"
#include "game/pets/pet_db.h"
#include "game/player/player.h"
#include "game/player_screens/codex_card.h"
#include "game/hud/screen_frame.h"

namespace game {

namespace {

using namespace eng::ui;
namespace cs = codex_state;

constexpr Color PANEL_FILL{0.08f, 0.09f, 0.12f, 0.97f};
constexpr Color PANEL_BORDER{0.45f, 0.5f, 0.6f, 0.9f};
constexpr Color DETAIL_FILL{0.1f, 0.12f, 0.16f, 0.97f};
constexpr Color DETAIL_BORDER{0.95f, 0.8f, 0.45f, 0.95f};
constexpr Color SUMMARY{0.92f, 0.93f, 0.96f, 1.0f};
constexpr Color SECTION{1.0f, 0.85f, 0.45f, 1.0f};
constexpr Color TEXT{0.9f, 0.92f, 0.96f, 1.0f};
constexpr Color LIT_FILL{0.18f, 0.3f, 0.2f, 0.6f};
constexpr Color LIT{0.55f, 1.0f, 0.6f, 1.0f};
constexpr Color UNLIT_FILL{0.1f, 0.1f, 0.12f, 0.6f};
constexpr Color UNLIT{0.4f, 0.42f, 0.48f, 1.0f};
constexpr float INSET_LEFT = 40;
constexpr float INSET_Y = 30;
constexpr float CELL_W = 96;
constexpr float CELL_H = 26;
constexpr float WRAP_W = 420;
// Column count until the scroll area has a measured width for _update_columns to work with.
constexpr int START_COLUMNS = 6;

// Both tables are indexed by tab number, as are _grids and _tab_btns, so their order must agree
// with the TAB_ constants that refresh passes in.
constexpr const char* TAB_TEXTS[4] = {"怪物", "物品", "技能", "宠物"};
constexpr const char* ENTRY_TYPES[4] = {"monster", "equipment", "skill", "pet"};

struct PetStat {
    const char* key;
    const char* label;
};
// The order here is the order of the stats in pet_stat_line. The keys must match those of
// pet_db::display_stats, since a key it does not return is skipped.
constexpr PetStat PET_STATS[] = {{"attack", "攻击"},      {"magic_attack", "魔攻"}, {"defense", "防御"},
                                 {"magic_resist", "魔防"}, {"hp", "生命"},          {"speed", "移速"}};

// Wrapped text breaks between characters, which suits Chinese lines without spaces, and gets a
// fixed width of 420 so that its height can be worked out from that width.
Label* add_text(Control& parent, const std::string& text, int size, Color color, bool wrap = false) {
    Label* l = ui_widgets::add_label(parent, "", text, size, color);
    if (wrap) {
        l->set_autowrap_mode(AutowrapMode::Char);
        l->set_custom_minimum_size({WRAP_W, 0});
    }
    return l;
}

// For lines that carry colour markup. Its own scrolling is off and it grows to fit its content, so
// the detail panel scrolls as one piece.
RichTextLabel* add_rich(Control& parent, const std::string& markup) {
    auto* r = parent.make_child<RichTextLabel>();
    r->set_bbcode_enabled(true);
    r->set_fit_content(true);
    r->set_autowrap(true);
    r->scroll_active = false;
    r->set_custom_minimum_size({WRAP_W, 0});
    r->set_font_size(15);
    r->set_default_color(TEXT);
    r->mouse_filter = MouseFilter::Pass;
    r->set_text(markup);
    return r;
}

Button* action(Control& parent, const std::string& name, const std::string& text) {
    auto* b = parent.make_child<Button>(name, text);
    ui_widgets::apply_action_button_style(*b);
    b->focus_mode = FocusMode::None;
    return b;
}

// Loads the picture at once, unlike a card, since the detail is built when it is about to be seen.
// The table shared with the cards usually has it already.
void add_picture(Control& parent, const std::string& path, float size) {
    auto* box = parent.make_child<CenterContainer>("PictureBox");
    box->mouse_filter = MouseFilter::Pass;
    auto* pic = box->make_child<TextureRect>("Picture");
    pic->set_custom_minimum_size({size, size});
    pic->stretch_mode = StretchMode::KeepAspectCentered;
    pic->expand_mode = ExpandMode::IgnoreSize;
    pic->mouse_filter = MouseFilter::Pass;
    pic->set_texture(CodexCard::_get_texture(path));
}

/// A grid of 4 columns with one cell per element of `all`, lit where `seen` has it.
void add_slot_grid(Control& parent, const std::string& name, const eng::Array& all, const eng::Array& seen,
                   const std::function<std::string(const std::string&)>& shown) {
    auto* g = parent.make_child<GridContainer>(name, 4);
    g->add_theme_constant_override("h_separation", 4);
    g->add_theme_constant_override("v_separation", 4);
    g->mouse_filter = MouseFilter::Pass;
    for (const eng::Var& v : all) {
        // An element may be a plain id or a dictionary with the id under "type"; both lists are
        // reduced to the id before comparing, so the two forms can be mixed.
        const std::string id = v.is_dict() ? eng::text(v.as_dict(), "type") : v.as_text();
        bool lit = false;
        for (const eng::Var& s : seen)
            if ((s.is_dict() ? eng::text(s.as_dict(), "type") : s.as_text()) == id) lit = true;
        auto* cell = g->make_child<PanelContainer>();
        cell->set_custom_minimum_size({CELL_W, CELL_H});
        cell->add_theme_stylebox_override("panel", make_flat_style(lit ? LIT_FILL : UNLIT_FILL, 4, 1, lit ? LIT : UNLIT));
        cell->mouse_filter = MouseFilter::Pass;
        // An unlit cell shows the placeholder and does not call shown, so the name of an
        // undiscovered scene or drop is not given away.
        Label* l = ui_widgets::add_label(*cell, "", lit ? shown(id) : CodexCard::UNKNOWN_NAME, 12, lit ? LIT : UNLIT);
        l->set_horizontal_alignment(HAlign::Center);
        l->set_vertical_alignment(VAlign::Center);
        l->set_clip_text(true);
    }
}

std::string one_decimal(double v) {
    if (!std::isfinite(v)) return "0";
    const double r = std::round(v * 10.0) / 10.0;
    return r == std::floor(r) ? eng::format("%d", int64_t(r)) : eng::format("%.1f", r);
}

// Tries the canvas height, then the control's own height, then 720. A height of 1 or less is taken
// as not laid out yet.
float screen_height_of(const Control& c) {
    if (GuiService* gui = GuiService::of(&c)) {
        const float h = gui->canvas_size().y;
        if (h > 1) return h;
    }
    const float h = c.get_size().y;
    return h > 1 ? h : 720.0f;
}

}  // namespace

CodexUI::CodexUI() : eng::ui::Control(NAME) {}

// ---- building ------------------------------------------------------------------------------------

void CodexUI::_ready() {
    eng::ui::Control::_ready();
    screen_frame::make_full_view(*this);
    // Each loaded value is put under a key of a temporary dictionary so that dict_of can hand it
    // back as a Dict. The three tables are read once here, and later refreshes reuse them.
    _equip_cache = eng::dict_of(eng::Dict{{"t", DataLoader::load_json("data/equipment.json")}}, "t");
    _skill_cache = eng::dict_of(eng::Dict{{"t", DataLoader::load_json("data/skills.json")}}, "t");
    _scene_titles = eng::dict_of(eng::Dict{{"t", DataLoader::load_json("data/scene_titles.json")}}, "t");
    build();
    // Comes after build so that the overlay is a later child than the frame, which places it above
    // the cards for drawing and input.
    build_detail();
    // The cards are made when the window opens (open_panel refreshes it): hundreds of
    // them, which a visit to a scene mostly never shows.
    resized.connect([this] {
        _update_columns();
        // A hidden panel is left alone, because _open_detail fits it again before showing it.
        if (detail_open()) _fit_detail_height();
    }, this);
}

void CodexUI::build() {
    const screen_frame::Frame frame = screen_frame::add_frame(
        *this, "图鉴", {.margin = {INSET_LEFT, INSET_Y}, .fill = PANEL_FILL, .border = PANEL_BORDER, .column_gap = 6, .title_gap = 4});
    VBoxContainer* outer = frame.column;
    HBoxContainer* head = frame.title_row;
    frame.title->set_h_size_flags(SIZE_EXPAND_FILL);
    head->add_child(ui_widgets::make_close_button())->pressed.connect([this] {
        // Closing goes through the player's own toggle and does not just hide this window. Without
        // a player the press does nothing.
        if (Player* p = player.get()) p->toggle_codex();
    }, this);

    _overall_label = ui_widgets::add_label(*outer, "Overall", "", 16, SUMMARY);
    auto* bar_row = outer->make_child<HBoxContainer>("ProgressRow");
    bar_row->set_separation(10);
    bar_row->mouse_filter = MouseFilter::Pass;
    progress_ = bar_row->make_child<ProgressBar>("Progress");
    progress_->set_min(0);
    progress_->set_max(100);
    progress_->show_percentage = false;
    progress_->set_h_size_flags(SIZE_EXPAND_FILL);
    progress_->set_custom_minimum_size({0, 14});
    _count_label = ui_widgets::add_label(*bar_row, "Counts", "", 13, SUMMARY);

    auto* wb_row = outer->make_child<HBoxContainer>("WorldBossRow");
    wb_row->set_separation(10);
    wb_row->mouse_filter = MouseFilter::Pass;
    _wb_reward_label = ui_widgets::add_label(*wb_row, "WorldBossLabel", "", 14, SECTION);
    _wb_reward_label->set_h_size_flags(SIZE_EXPAND_FILL);
    _wb_reward_label->set_vertical_alignment(VAlign::Center);
    _wb_reward_btn = action(*wb_row, "WorldBossClaim", "未集齐");
    _wb_reward_btn->pressed.connect([this] { _on_world_boss_claim(); }, this);

    auto* tabs = outer->make_child<HBoxContainer>("Tabs");
    tabs->set_separation(8);
    tabs->mouse_filter = MouseFilter::Pass;
    for (int i = 0; i < 4; ++i) {
        Button* b = action(*tabs, eng::format("Tab%d", int64_t(i)), TAB_TEXTS[i]);
        b->set_toggle_mode(true);
        // Marks the starting tab without emitting a signal; build has already given the matching
        // grid the same visibility test further down.
        b->set_pressed_no_signal(i == _tab_idx);
        b->pressed.connect([this, i] { _on_tab(i); }, this);
        _tab_btns[size_t(i)] = b;
    }

    scroll_ = outer->make_child<ScrollContainer>("GridArea");
    scroll_->horizontal_scroll_mode = ScrollMode::Disabled;
    scroll_->vertical_scroll_mode = ScrollMode::Auto;
    scroll_->set_v_size_flags(SIZE_EXPAND_FILL);
    scroll_->mouse_filter = MouseFilter::Stop;
    scroll_->add_theme_constant_override("scrollbar_width", int(CODEX_SCROLLBAR_W));
    scroll_->add_theme_stylebox_override("scroll", make_flat_style({1, 1, 1, 0.12f}, 4));
    scroll_->add_theme_stylebox_override("grabber", make_flat_style({1, 1, 1, 0.55f}, 4));
    scroll_->add_theme_stylebox_override("grabber_highlight", make_flat_style({1, 1, 1, 0.8f}, 4));
    // Catches drags that start in the gaps between cards. Those that start on a card arrive
    // through the handler that refresh connects to it.
    scroll_->gui_input.connect([this](eng::InputEvent& e) { _on_grid_input(scroll_, e); }, this);
    auto* grids = scroll_->make_child<VBoxContainer>("Grids");
    grids->mouse_filter = MouseFilter::Pass;
    grids->set_h_size_flags(SIZE_EXPAND_FILL);
    for (int i = 0; i < 4; ++i) {
        auto* g = grids->make_child<GridContainer>(eng::format("Grid%d", int64_t(i)), START_COLUMNS);
        g->add_theme_constant_override("h_separation", int(CARD_GAP));
        g->add_theme_constant_override("v_separation", int(CARD_GAP));
        g->mouse_filter = MouseFilter::Pass;
        // The four grids share one column inside the scroll area, so the hidden ones must take no
        // part in the layout.
        g->set_visible(i == _tab_idx);
        _grids[size_t(i)] = g;
    }
}

void CodexUI::build_detail() {
    overlay_ = make_child<Control>("DetailOverlay");
    overlay_->set_full_rect();
    overlay_->mouse_filter = MouseFilter::Stop;
    overlay_->hide();
    // A press outside the panel that reaches the overlay itself closes the detail.
    overlay_->gui_input.connect([this](eng::InputEvent& e) {
        if (!is_primary_press(e) || !panel_) return;
        const PointerInfo p = pointer_of(e);
        // The event position is local to the overlay, so the overlay's global position is added
        // before the test against the panel's global rectangle.
        const glm::vec2 at = overlay_->get_global_position() + p.position;
        if (!panel_->get_global_rect().has_point(at)) _close_detail();
    }, this);

    // Dims the window and takes the presses beside the panel. It is added before the panel so that
    // it lies beneath it.
    auto* mask = overlay_->make_child<ColorRect>("Mask", Color(0, 0, 0, 0.55f));
    mask_ = mask;
    mask->set_full_rect();
    mask->mouse_filter = MouseFilter::Stop;
    mask->gui_input.connect([this](eng::InputEvent& e) {
        if (is_primary_press(e)) _close_detail();
    }, this);

    panel_ = overlay_->make_child<PanelContainer>("DetailPanel");
    auto style = make_flat_style(DETAIL_FILL, 10, 2, DETAIL_BORDER);
    style->content_margin[SIDE_LEFT] = 16;
    style->content_margin[SIDE_RIGHT] = 16;
    style->content_margin[SIDE_TOP] = 14;
    style->content_margin[SIDE_BOTTOM] = 14;
    panel_->add_theme_stylebox_override("panel", style);
    // Keeps presses inside the panel from travelling up to the overlay.
    panel_->mouse_filter = MouseFilter::Stop;
    panel_->set_custom_minimum_size({DETAIL_MIN_W, 0});

    detail_scroll_ = panel_->make_child<ScrollContainer>("DetailScroll");
    detail_scroll_->horizontal_scroll_mode = ScrollMode::Disabled;
    detail_scroll_->vertical_scroll_mode = ScrollMode::Auto;
    detail_scroll_->mouse_filter = MouseFilter::Stop;
    // The bar takes no room and cannot be seen; scrolling still works.
    detail_scroll_->add_theme_constant_override("scrollbar_width", 0);
    detail_scroll_->add_theme_stylebox_override("scroll", std::make_shared<StyleBoxEmpty>());
    detail_scroll_->add_theme_stylebox_override("grabber", std::make_shared<StyleBoxEmpty>());
    detail_scroll_->add_theme_stylebox_override("grabber_highlight", std::make_shared<StyleBoxEmpty>());
    detail_scroll_->gui_input.connect([this](eng::InputEvent& e) { _on_detail_input(detail_scroll_, e); }, this);
    content_ = detail_scroll_->make_child<VBoxContainer>("Content");
    content_->set_separation(6);
    content_->set_h_size_flags(SIZE_EXPAND_FILL);
    content_->mouse_filter = MouseFilter::Pass;
}

// Runs for one frame after nodes were removed: it destroys them and switches itself off again. By
// then the signal handler that removed them has returned. Code that adds to _discarded must
// therefore call set_process(true), or the nodes stay in memory.
void CodexUI::_process(double delta) {
    eng::ui::Control::_process(delta);
    _discarded.clear();
    set_process(false);
}

// ---- refresh -------------------------------------------------------------------------------------

void CodexUI::refresh() {
    for (GridContainer* g : _grids) {
        // Walks a copy of the child list, because remove_child changes the list itself. The
        // removed cards go to _discarded and not straight to destruction, as a refresh may be
        // running inside one of their signals.
        for (eng::Node* child : std::vector<eng::Node*>(g->children().begin(), g->children().end()))
            _discarded.push_back(g->remove_child(child));
    }
    set_process(true);

    // The name joins type and id, as in "pet_" plus the id, so cards of different tabs do not
    // share a name. The setup call comes before the connections and already draws the card's state
    // from codex_state.
    auto add = [this](int tab, const std::string& id, const std::string& icon, const std::string& name) {
        auto* card = _grids[size_t(tab)]->add_child(std::make_unique<CodexCard>());
        card->set_name(eng::format("%s_%s", ENTRY_TYPES[tab], id));
        card->setup(ENTRY_TYPES[tab], id, icon, name);
        card->clicked.connect([this](const std::string& t, const std::string& i) { _on_card_clicked(t, i); }, this);
        // The card passes itself as the source because its events hold positions local to it.
        // Without this link, a drag or wheel turn over a card would not reach _on_grid_input.
        card->gui_input.connect([this, card](eng::InputEvent& e) { _on_grid_input(card, e); }, this);
    };
    for (const eng::Var& v : cs::all_monster_ids()) {
        const std::string id = v.as_text();
        add(TAB_MONSTER, id, std::string(MONSTER_PICTURES) + "/" + id + ".png", cs::monster_name(id));
    }
    for (const auto& [key, entry] : _equip_cache) {
        const std::string id = key.as_text();
        // An entry that is not a dictionary still gets a card, with an empty icon path and its id
        // as the name.
        const eng::Dict e = entry.is_dict() ? entry.as_dict() : eng::Dict();
        add(TAB_EQUIP, id, eng::text(e, "icon"), eng::text(e, "name", id));
    }
    for (const auto& [key, entry] : _skill_cache) {
        const std::string id = key.as_text();
        const eng::Dict e = entry.is_dict() ? entry.as_dict() : eng::Dict();
        add(TAB_SKILL, id, eng::text(e, "icon"), eng::text(e, "name", id));
    }
    for (const eng::Var& v : cs::all_pet_ids()) {
        const std::string id = v.as_text();
        // The pet type's own picture from its table entry.
        add(TAB_PET, id, eng::text(pet_db::get_pet_entry(id), "icon"), cs::pet_name(id));
    }

    _update_summary();
    // Uses the width known now, which is right when the window was laid out before. The task
    // started next repeats it a frame later, for a window that has only just opened and has no
    // final size yet.
    _update_columns();
    if (is_inside_tree()) start(_columns_after_layout());
}

eng::Task CodexUI::_columns_after_layout() {
    co_await eng::next_frame();
    _update_columns();
}

// Divides the width left beside the scrollbar by card width plus gap. That counts one gap more
// than a row has, so the result errs towards fewer columns. A width below one card gives 0, which
// is raised to 1, and 14 is the most. Before layout the width is 1 or less and the present count
// stays.
void CodexUI::_update_columns() {
    if (!is_inside_tree() || !scroll_ || scroll_->get_size().x <= 1) return;
    const float usable = scroll_->get_size().x - (CODEX_SCROLLBAR_W + 4);
    const int columns = std::clamp(int(usable / (CodexCard::CARD_W + CARD_GAP)), 1, 14);
    for (GridContainer* g : _grids) g->set_columns(columns);
}

// Returns borrowed pointers in grid order. They are good until the next refresh, which takes these
// cards out of the grid and has them destroyed a frame later. The tab must be 0 to 3, as it is not
// checked.
std::vector<CodexCard*> CodexUI::cards(int tab) const {
    std::vector<CodexCard*> out;
    for (eng::Node* n : _grids[size_t(tab)]->children())
        if (auto* c = dynamic_cast<CodexCard*>(n)) out.push_back(c);
    return out;
}

// Searches the tab's cards one by one and returns null when the id has none, which is also the
// answer before the first refresh.
CodexCard* CodexUI::card_of(int tab, const std::string& id) const {
    for (CodexCard* c : cards(tab))
        if (c->entry_id() == id) return c;
    return nullptr;
}

void CodexUI::_update_summary() {
    const eng::Dict c = cs::completion();
    const double pct = eng::num(c, "overall_pct", 0.0);
    // The bar gets the exact percentage while the label rounds it, so 66.6 fills the bar to 66.6
    // and reads 67%.
    progress_->set_value(pct);
    const auto done = [&](const char* key) { return eng::whole(eng::dict_of(c, key), "done", 0); };
    const auto total = [&](const char* key) { return eng::whole(eng::dict_of(c, key), "total", 0); };
    _overall_label->set_text(eng::format("图鉴完成度 %d%%", int64_t(std::llround(pct))) + "\u3000" +
                             eng::format("完全收集 %d/%d", done("full_clear"), total("full_clear")));
    _count_label->set_text(eng::format("怪物 %d/%d · 物品 %d/%d · 技能 %d/%d · 宠物 %d/%d", done("monster"),
                                       total("monster"), done("equip"), total("equip"), done("skill"), total("skill"),
                                       done("pet"), total("pet")));
    _update_world_boss_row();
}

// The button has three states, tested in this order: already claimed, claimable, not yet complete.
// Claimed comes first so that a taken reward cannot be offered again here. Text and disabled flag
// are set together in each branch, since the same button is reused.
void CodexUI::_update_world_boss_row() {
    const eng::Dict wb = cs::world_boss_progress();
    _wb_reward_label->set_text(eng::format("世界BOSS集齐 %d/%d", eng::whole(wb, "done", 0), eng::whole(wb, "total", 0)) +
                               "\u3000" + eng::format("奖励 宠物蛋 × %d", cs::WORLD_BOSS_EGG_REWARD));
    // The model answers the flag only inside its save record.
    if (eng::flag_true_only(cs::to_save(), "world_boss_reward_claimed")) {
        _wb_reward_btn->set_text("已领取");
        _wb_reward_btn->set_disabled(true);
    } else if (cs::can_claim_world_boss_reward()) {
        _wb_reward_btn->set_text("领取奖励");
        _wb_reward_btn->set_disabled(false);
    } else {
        _wb_reward_btn->set_text("未集齐");
        _wb_reward_btn->set_disabled(true);
    }
}

void CodexUI::_on_world_boss_claim() {
    // A result of 0 or less means nothing was handed out, and the row stays as it was so that the
    // player can press again.
    if (cs::claim_world_boss_reward(player.get()) > 0) _update_world_boss_row();
}

// ---- tabs, drags and taps ------------------------------------------------------------------------

void CodexUI::_on_tab(int index) {
    if (index < 0 || index > 3) return;
    // The cards stay built and just change visibility, so switching costs no reload. The scroll
    // offset is not reset. Setting the pressed state again matters for the current tab too,
    // because pressing a toggle button that is already down would release it.
    _tab_idx = index;
    for (int i = 0; i < 4; ++i) {
        _grids[size_t(i)]->set_visible(i == index);
        _tab_btns[size_t(i)]->set_pressed_no_signal(i == index);
    }
}

void CodexUI::_on_grid_input(Control* source, eng::InputEvent& event) {
    // A wheel turn over the scroll area itself is left to that container. Over a card it is
    // handled here, and accept_event keeps it from going on to the container and scrolling a
    // second time.
    if (event.kind == eng::InputEvent::Kind::MouseWheel && source != scroll_) {
        const auto& w = static_cast<const eng::MouseWheelEvent&>(event);
        if (w.delta.y == 0) return;
        scroll_->set_v_scroll(scroll_->get_v_scroll() + (w.delta.y < 0 ? WHEEL_STEP : -WHEEL_STEP));
        source->accept_event();
        return;
    }
    const PointerInfo p = pointer_of(event);
    // Uses the window position and not the one local to the source, because a card moves with the
    // content during the drag and a local value would shift with it.
    const float y = source->get_global_position().y + p.position.y;
    if (p.action == PointerInfo::Action::Press && p.button == 1) {
        _drag_active = true;
        _drag_moved = false;
        _drag_start_y = y;
        _drag_start_scroll = scroll_->get_v_scroll();
    } else if (p.action == PointerInfo::Action::Move && _drag_active) {
        const float dy = y - _drag_start_y;
        // Small movements within DRAG_SLOP still count as a tap. Once it is passed, the gesture
        // stays a drag even if the pointer returns to where it started.
        if (!_drag_moved && std::abs(dy) > DRAG_SLOP) {
            _drag_moved = true;
            _suppress_click = true;
        }
        // Computed from the start values and not added up step by step, so rounding errors do not
        // build up. With a press at y 400 and offset 100, a drag up to y 340 gives dy = -60 and an
        // offset of 160, provided 60 is past the slop.
        if (_drag_moved) scroll_->set_v_scroll(std::round(_drag_start_scroll - dy));
    } else if (p.action == PointerInfo::Action::Release && p.button == 1 && _drag_active) {
        _drag_active = false;
        // The release that ends a drag is still being handled (a card may hear it as a tap).
        if (_drag_moved && tree()) {
            // The flag is cleared by a deferred call, so it holds whether the card emits clicked
            // before or after this handler. The node reference, in place of a plain this, covers a
            // window that is gone when the call runs.
            const eng::NodeRef<CodexUI> self(this);
            tree()->call_deferred([self] {
                if (CodexUI* ui = self.get()) ui->_suppress_click = false;
            });
        }
    }
}

void CodexUI::_on_card_clicked(const std::string& entry_type, const std::string& entry_id) {
    if (_suppress_click) return;
    bool discovered = false;
    // Asks codex_state afresh and does not rely on the card's stored flag, which dates from its
    // last refresh. Undiscovered entries and unknown types do nothing.
    if (entry_type == "monster") discovered = cs::monster_discovered(entry_id);
    else if (entry_type == "equipment") discovered = cs::equipment_discovered(entry_id);
    else if (entry_type == "skill") discovered = cs::skill_discovered(entry_id);
    else if (entry_type == "pet") discovered = cs::pet_discovered(entry_id);
    if (discovered) _open_detail(entry_type, entry_id);
}

// ---- the detail panel ----------------------------------------------------------------------------

bool CodexUI::detail_open() const { return overlay_ && overlay_->is_visible(); }

// Just hides the overlay. The old content stays until the next opening clears it.
void CodexUI::_close_detail() {
    if (overlay_) overlay_->hide();
}

// May run inside the press handler of a button it removes, as when a reward is claimed, so the
// children are parked in _discarded and outlive the call.
void CodexUI::_clear_content() {
    for (eng::Node* child : std::vector<eng::Node*>(content_->children().begin(), content_->children().end()))
        _discarded.push_back(content_->remove_child(child));
    set_process(true);
}

// The order matters: old parts go first, the new ones and the close row are added, and the height
// is fitted once the content is complete. The overlay is shown last, so the panel appears at its
// final size. It scrolls to the top because the previous entry may have been left further down.
void CodexUI::_open_detail(const std::string& entry_type, const std::string& entry_id) {
    _clear_content();
    _detail_type = entry_type;
    _detail_id = entry_id;
    if (entry_type == "monster") _build_monster_detail(entry_id);
    else if (entry_type == "equipment") _build_equipment_detail(entry_id);
    else if (entry_type == "skill") _build_skill_detail(entry_id);
    else if (entry_type == "pet") _build_pet_detail(entry_id);
    auto* close_row = content_->make_child<CenterContainer>("CloseRow");
    close_row->mouse_filter = MouseFilter::Pass;
    action(*close_row, "DetailClose", "关闭")->pressed.connect([this] { _close_detail(); }, this);
    detail_scroll_->set_v_scroll(0);
    _fit_detail_height();
    overlay_->show();
}

void CodexUI::_fit_detail_height() {
    const float screen_h = screen_height_of(*this);
    // Raised to at least DETAIL_MIN_H because std::clamp needs a lower bound no greater than the
    // upper one; on a very low screen the subtraction could fall below it.
    const float largest = std::max(screen_h * DETAIL_MAX_H_RATIO - DETAIL_CHROME_H, DETAIL_MIN_H);
    const glm::vec2 want = content_->get_combined_minimum_size();
    // The 32 is the panel's left and right margin, 16 each, so content and margins together come
    // to at least DETAIL_MIN_W. Content taller than the limit scrolls.
    detail_scroll_->set_custom_minimum_size({std::max(want.x, DETAIL_MIN_W - 32), std::clamp(want.y, DETAIL_MIN_H, largest)});
    // Centred in the window.
    const glm::vec2 size = panel_->get_combined_minimum_size();
    // Read after the scroll area got its new minimum, since the panel's size follows from it.
    // Before layout, an area of 1280 by the screen height stands in. In 1280 x 720, a panel of 500
    // x 400 lands at (390, 160); one larger than the area starts at 0 and does not go off the top
    // or left edge.
    glm::vec2 area = get_size();
    if (area.x <= 1 || area.y <= 1) area = {1280, screen_h};
    panel_->set_size(size);
    panel_->set_position({std::max(0.0f, (area.x - size.x) / 2), std::max(0.0f, (area.y - size.y) / 2)});
}

// Follows the same drag scheme as _on_grid_input with its own state, so the two do not disturb
// each other. It sets no click suppression, and wheel events are not treated here.
void CodexUI::_on_detail_input(Control* source, eng::InputEvent& event) {
    const PointerInfo p = pointer_of(event);
    const float y = source->get_global_position().y + p.position.y;
    if (p.action == PointerInfo::Action::Press && p.button == 1) {
        _ddrag_active = true;
        _ddrag_moved = false;
        _ddrag_start_y = y;
        _ddrag_start_scroll = detail_scroll_->get_v_scroll();
    } else if (p.action == PointerInfo::Action::Move && _ddrag_active) {
        const float dy = y - _ddrag_start_y;
        if (std::abs(dy) > DRAG_SLOP) _ddrag_moved = true;
        if (_ddrag_moved) detail_scroll_->set_v_scroll(std::round(_ddrag_start_scroll - dy));
    } else if (p.action == PointerInfo::Action::Release && p.button == 1) {
        _ddrag_active = false;
    }
}

void CodexUI::_build_monster_detail(const std::string& id) {
    add_picture(*content_, std::string(MONSTER_PICTURES) + "/" + id + ".png", 128);
    auto* head = content_->make_child<HBoxContainer>("Header");
    head->set_separation(12);
    head->mouse_filter = MouseFilter::Pass;
    ui_widgets::add_label(*head, "Name", cs::monster_name(id), 20, Color(1, 1, 1, 1));
    ui_widgets::add_label(*head, "Level", eng::format("Lv.%d", cs::monster_level(id)), 16, SECTION);

    add_text(*content_, "出现场景", 15, SECTION);
    // A scene without an entry in the title table is shown by its raw id, and so is a drop that
    // the equipment table does not know.
    add_slot_grid(*content_, "SceneSlots", cs::monster_scene_list(id), cs::monster_discovered_scenes(id),
                  [this](const std::string& scene) { return eng::text(_scene_titles, scene, scene); });
    add_text(*content_, "掉落物合集", 15, SECTION);
    add_slot_grid(*content_, "DropSlots", cs::drop_union(id), cs::monster_discovered_drops(id),
                  [this](const std::string& item) {
                      const eng::Var e = _equip_cache.get(item);
                      return e.is_dict() ? eng::text(e.as_dict(), "name", item) : item;
                  });

    add_text(*content_, "完全收集奖励", 15, SECTION);
    auto* reward = content_->make_child<HBoxContainer>("RewardRow");
    reward->set_separation(12);
    reward->mouse_filter = MouseFilter::Pass;
    Label* eggs = ui_widgets::add_label(*reward, "Eggs", eng::format("宠物蛋 × %d", cs::egg_reward_count(id)), 15, TEXT);
    eggs->set_vertical_alignment(VAlign::Center);
    Button* claim = nullptr;
    // Claimed is tested before claimable, as in the world boss row. The handler is connected in
    // the claimable case alone, and it holds its own copy of the id because the parameter ends
    // with this call.
    if (cs::monster_claimed(id)) {
        claim = action(*reward, "Claim", "已领取");
        claim->set_disabled(true);
    } else if (cs::can_claim(id)) {
        claim = action(*reward, "Claim", "领取奖励");
        claim->pressed.connect([this, id] { _on_claim(id); }, this);
    } else {
        claim = action(*reward, "Claim", "未集齐");
        claim->set_disabled(true);
    }
}

// Runs from the claim button in the content it rebuilds, and id refers to the copy kept by that
// button's handler. Both must outlive the clearing below, which parking the nodes in _discarded
// provides.
void CodexUI::_on_claim(const std::string& id) {
    if (cs::claim_reward(id, player.get()) <= 0) return;  // no room: the backpack said so
    // Updates the existing cards in place and leaves the grid as it is, so the scroll position
    // behind the overlay is kept. The claimed card loses its badge and takes the claimed name
    // colour.
    for (CodexCard* c : cards(TAB_MONSTER)) c->refresh();
    _update_summary();
    // Saved before the content goes and set again after the fit, when the new content has its
    // height. This is also why the rebuild is written out here: _open_detail would jump back to
    // the top.
    const float offset = detail_scroll_->get_v_scroll();
    _clear_content();
    _build_monster_detail(id);
    auto* close_row = content_->make_child<CenterContainer>("CloseRow");
    close_row->mouse_filter = MouseFilter::Pass;
    action(*close_row, "DetailClose", "关闭")->pressed.connect([this] { _close_detail(); }, this);
    _fit_detail_height();
    detail_scroll_->set_v_scroll(offset);
}

void CodexUI::_build_equipment_detail(const std::string& id) {
    const eng::Var raw = _equip_cache.get(id);
    const eng::Dict entry = raw.is_dict() ? raw.as_dict() : eng::Dict();
    add_picture(*content_, eng::text(entry, "icon"), 96);
    const std::string set_id = item_db::get_equip_set_id(id);
    // A set piece gets its set's name in colour before its own, which needs markup; other items
    // use a plain, larger label.
    if (!set_id.empty())
        add_rich(*content_, eng::format("[color=%s]%s[/color] %s", std::string(item_display::SET_BONUS_COLOR),
                                        set_db::get_set_name(set_id), item_db::get_equip_name(id)));
    else
        ui_widgets::add_label(*content_, "Name", item_db::get_equip_name(id), 20, Color(1, 1, 1, 1));
    const std::string slot = item_db::get_equip_slot(id);
    add_text(*content_, eng::format("类型: %s    %s", item_display::slot_desc(slot), item_db::get_equip_desc(id)), 14,
             TEXT, true);
    // Consumables get no level line, though the stats below are worked out at CODEX_ITEM_LEVEL for
    // them too.
    if (slot != "consume") add_text(*content_, eng::format("等级: Lv.%d", int64_t(CODEX_ITEM_LEVEL)), 14, TEXT);
    add_text(*content_, item_display::format_attr_line(item_display::leveled_stats(id, CODEX_ITEM_LEVEL)), 14, TEXT, true);
    const eng::Array skills = item_db::get_equip_skills(id);
    if (!skills.empty()) {
        std::string names;
        for (const eng::Var& s : skills) {
            if (!names.empty()) names += "、";
            names += skill_db::get_skill_name(s.as_text());
        }
        add_text(*content_, "技能: " + names, 14, TEXT, true);
    }
    if (!set_id.empty())
        add_rich(*content_, eng::format("[color=%s]%s[/color]", std::string(item_display::SET_BONUS_COLOR),
                                        item_display::set_bonus_text(set_id)));
}

void CodexUI::_build_skill_detail(const std::string& id) {
    const eng::Var raw = _skill_cache.get(id);
    const eng::Dict entry = raw.is_dict() ? raw.as_dict() : eng::Dict();
    add_picture(*content_, eng::text(entry, "icon"), 96);
    const skill_display::SkillInfo info = skill_display::skill_info(id);
    // The element part is added to the name as inline markup, so this line must be a rich label.
    add_rich(*content_, info.name + element_system::skill_elem_inline(entry));
    add_text(*content_, info.desc, 14, TEXT, true);
    add_text(*content_, info.stats, 14, TEXT, true);
}

// Joins the stats the pet has at CODEX_PET_LEVEL, in table order. With attack 12.34 and hp 100
// alone, the result is "攻击 12.3 · 生命 100"; with none of the listed stats it is empty.
std::string CodexUI::pet_stat_line(const std::string& pet_type) {
    const eng::Dict stats = pet_db::display_stats(eng::Dict{{"type", pet_type}, {"level", int64_t(CODEX_PET_LEVEL)}});
    std::string out;
    for (const PetStat& s : PET_STATS) {
        if (!stats.has(s.key)) continue;
        if (!out.empty()) out += " · ";
        out += eng::format("%s %s", s.label, one_decimal(eng::num(stats, s.key, 0.0)));
    }
    return out;
}

void CodexUI::_build_pet_detail(const std::string& id) {
    const eng::Dict entry = pet_db::get_pet_entry(id);
    add_picture(*content_, eng::text(entry, "icon"), 96);
    ui_widgets::add_label(*content_, "Name", cs::pet_name(id), 20, Color(1, 1, 1, 1));
    add_text(*content_, eng::format("等级: Lv.%d（图鉴基准）", int64_t(CODEX_PET_LEVEL)), 14, TEXT);
    add_text(*content_, pet_stat_line(id), 14, TEXT, true);
    const eng::Array births = eng::array_of(entry, "birth_skills");
    if (!births.empty()) {
        std::string names;
        for (const eng::Var& s : births) {
            if (!names.empty()) names += "、";
            // A birth skill may be a plain id or a dictionary with the id under "id", so both
            // forms are reduced to the id before the name is looked up.
            names += skill_db::get_skill_name(s.is_dict() ? eng::text(s.as_dict(), "id") : s.as_text());
        }
        add_text(*content_, "天生技能: " + names, 14, TEXT, true);
    }
}

}  // namespace game
