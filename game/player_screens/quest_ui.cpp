/*
 * Draws the quest log from the quest system's current state. The shell is built once in `_ready`;
 * after that `refresh` discards the cards, sorts the quest ids into four groups and builds one
 * card per id. Which cards are unfolded is kept in `_expanded` by quest id, so it outlasts the
 * widgets and a rebuilt card comes back as the player left it. `cards_` and `headers_` point at
 * the current widgets and are emptied in the same pass that discards them. A claim goes through
 * the player, and its success triggers a refresh.
 */
#include "game/player_screens/quest_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/side_buttons.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/quests/quest_view.h"
#include "game/town/build_state.h"
#include "game/hud/screen_frame.h"

namespace game::player_screens {

namespace {

using namespace eng::ui;
using quest_system::State;

constexpr Color AMBER{1.0f, 0.85f, 0.45f, 1.0f};
constexpr Color GREEN{0.55f, 1.0f, 0.6f, 1.0f};
constexpr Color GREY{0.62f, 0.66f, 0.72f, 1.0f};
constexpr Color WARN_RED{1.0f, 0.42f, 0.42f, 1.0f};
constexpr Color TEXT{0.92f, 0.94f, 0.98f, 1.0f};
constexpr Color HEADING{0.85f, 0.88f, 0.95f, 1.0f};
constexpr Color CAPTION{0.72f, 0.74f, 0.8f, 1.0f};
constexpr Color FRAME_FILL{0.09f, 0.1f, 0.13f, 0.96f};
constexpr Color FRAME_BORDER{0.4f, 0.42f, 0.5f, 1.0f};
constexpr Color CARD_FILL{0.13f, 0.14f, 0.18f, 0.95f};
constexpr float BACKDROP_ALPHA = 0.5f;
constexpr float PANEL_WIDTH = 620;
constexpr float FRAME_MARGIN = 24;
constexpr float HEAD_HEIGHT = 40;
constexpr int TITLE_FONT = 22;
constexpr int HEADER_FONT = 17;
constexpr int CARD_FONT = 16;
constexpr int DETAIL_FONT = 14;
// A full-width space, as wide as one Chinese character, which parts the chain text from the stage
// label on one line.
constexpr const char* IDEOGRAPHIC_SPACE = "\u3000";

// ACTIVE and NONE share the default, so a quest still to be taken has the same amber as one under
// way. The colour goes to the card's border, arrow and state text.
Color state_color(State s) {
    switch (s) {
        case State::READY: return GREEN;
        case State::DONE: return GREY;
        default: return AMBER;
    }
}

// Adds one wrapped line. The minimum width, 620 - 80 = 540, gives the label a definite width to
// wrap at, and the height of 0 leaves room for as many lines as the text needs. Wrapping is by
// character because Chinese text has no spaces to break at.
Label* detail_line(Control& parent, std::string text, Color color, int size = DETAIL_FONT) {
    Label* label = ui_widgets::add_label(parent, "", std::move(text), size, color);
    label->set_autowrap_mode(AutowrapMode::Char);
    label->set_custom_minimum_size({PANEL_WIDTH - 80, 0});
    return label;
}

// Asks the player's own tree when the player is in one and the current tree otherwise, so a null
// or detached player still leads to a build state.
bool town_has_lord_manor(const Player* p) {
    const eng::SceneTree* t = p && p->is_inside_tree() ? p->tree() : eng::SceneTree::current();
    return build_state_ref::get_state(t).has_lord_manor();
}

}  // namespace

QuestUI::QuestUI() : eng::ui::Control(NAME) {}

void QuestUI::_ready() {
    eng::ui::Control::_ready();
    hide();
    set_full_rect();
    // Stops presses that miss the frame, so they do not act on what lies under the open log.
    mouse_filter = MouseFilter::Stop;
    // Has to come before `refresh`, which does nothing until `_list` exists.
    build();
    refresh();
}

void QuestUI::build() {
    // The dim covers the whole window: a band left bright at the right edge reads as a fault.
    // The side buttons stay usable there by their layer, not by a hole in the dim.
    auto* backdrop = make_child<ColorRect>("Backdrop", Color(0, 0, 0, BACKDROP_ALPHA));
    backdrop->set_full_rect();
    // The dim is paint alone; presses on it are left to the screen itself, which stops them.
    backdrop->mouse_filter = MouseFilter::Ignore;

    auto* frame = make_child<PanelContainer>("Frame");
    // With the bottom edge alone anchored to the far side, the frame keeps a fixed width, x from
    // 24 to 24 + 620 = 644, while its height follows the window less 24 px above and below.
    frame->set_anchor(SIDE_BOTTOM, 1.0f);
    frame->set_offset(SIDE_LEFT, FRAME_MARGIN);
    frame->set_offset(SIDE_TOP, FRAME_MARGIN);
    frame->set_offset(SIDE_RIGHT, FRAME_MARGIN + PANEL_WIDTH);
    frame->set_offset(SIDE_BOTTOM, -FRAME_MARGIN);
    auto style = make_flat_style(FRAME_FILL, 10, 2, FRAME_BORDER);
    style->set_content_margin_all(12);
    frame->add_theme_stylebox_override("panel", style);
    frame->mouse_filter = MouseFilter::Stop;

    auto* outer = frame->make_child<VBoxContainer>("Outer");
    outer->set_separation(6);
    outer->mouse_filter = MouseFilter::Pass;
    auto* head = outer->make_child<HBoxContainer>("HeadRow");
    head->mouse_filter = MouseFilter::Pass;
    Label* title = ui_widgets::add_label(*head, "Title", "任务", TITLE_FONT, Color(1, 1, 1, 1));
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    close_btn_ = head->add_child(ui_widgets::make_close_button());
    close_btn_->pressed.connect([this] {
        if (player) player->toggle_quest();
    }, this);
    ui_widgets::add_label(*outer, "Hint", "点击任务标题可展开 / 收起详细信息。", DETAIL_FONT, CAPTION);
    count_ = ui_widgets::add_label(*outer, "Count", "", DETAIL_FONT, HEADING);

    auto* scroll = outer->make_child<ScrollContainer>("ListScroll");
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    scroll->vertical_scroll_mode = ScrollMode::Auto;
    scroll->mouse_filter = MouseFilter::Pass;
    scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _list = scroll->make_child<VBoxContainer>("List");
    _list->set_separation(8);
    _list->set_h_size_flags(SIZE_EXPAND_FILL);
    _list->mouse_filter = MouseFilter::Pass;
    // Covers the controls made so far; cards come later, so `add_card` repeats the call for each
    // new one.
    ui_widgets::drop_keyboard_focus(*this);
}

// Within a group, ids keep the order in which `all_ids` gives them, except that quests ready to be
// taken follow those under way.
QuestUI::Groups QuestUI::_group_ids() const {
    Groups g;
    std::vector<std::string> acceptable;
    const bool manor = town_has_lord_manor(player);
    for (const eng::Var& v : quest_system::all_ids()) {
        if (!v.is_text()) continue;
        const std::string id = v.as_text();
        // Once the town has the manor, the quest that grants it is left out of the groups and the
        // counts, whatever its state.
        if (manor && id == quest_system::MANOR_GRANT_ID) continue;
        const State s = quest_system::state_of(id);
        // Dailies skip the switch below: unless DONE, a daily stays in its own group, even when
        // its reward is waiting or it has not been taken.
        if (quest_system::is_daily(id)) {
            (s == State::DONE ? g.done : g.daily).push_back(id);
            continue;
        }
        switch (s) {
            case State::ACTIVE: g.unfinished.push_back(id); break;
            // A quest that is neither taken nor acceptable yet goes into no group, so the log does
            // not show it.
            case State::NONE:
                if (quest_system::can_accept(id)) acceptable.push_back(id);
                break;
            case State::READY: g.ready.push_back(id); break;
            case State::DONE: g.done.push_back(id); break;
        }
    }
    // With A active, B acceptable and C active, in that order, the unfinished group reads A, C, B.
    g.unfinished.insert(g.unfinished.end(), acceptable.begin(), acceptable.end());
    return g;
}

void QuestUI::refresh() {
    if (!_list) return;
    // A copy of the child list, so the loop does not depend on the list it is emptying.
    const std::vector<eng::Node*> old = _list->children();
    for (eng::Node* child : old) {
        // `queue_free` removes the child later, so hiding it keeps old and new cards from showing
        // together. The delay matters: a press on a claim button ends up here while that button is
        // still sending its signal, and its card must survive until then.
        if (auto* c = dynamic_cast<Control*>(child)) c->hide();
        child->queue_free();
    }
    cards_.clear();
    headers_.clear();
    const Groups g = _group_ids();
    // The unfinished count includes quests that could be taken. Groups of 2, 3, 1 and 4 give a
    // total of 10.
    count_->set_text(eng::format("当前共 %d 个任务（每日 %d · 未完成 %d · 待领取 %d · 已完成 %d）", int64_t(g.total()),
                                 int64_t(g.daily.size()), int64_t(g.unfinished.size()), int64_t(g.ready.size()),
                                 int64_t(g.done.size())));
    if (g.total() == 0) {
        detail_line(*_list, EMPTY_LINE, CAPTION, CARD_FONT);
        return;
    }
    // This order is the order on screen and in `cards_`. An empty group gets no header.
    const std::pair<const char*, const std::vector<std::string>*> sections[] = {
        {"每日任务（未交付）", &g.daily},
        {"未完成的任务", &g.unfinished},
        {"待领取的任务", &g.ready},
        {"已完成的任务", &g.done},
    };
    cards_.reserve(g.total());
    for (const auto& [header, ids] : sections) {
        if (ids->empty()) continue;
        headers_.push_back(ui_widgets::add_label(*_list, "", header, HEADER_FONT, HEADING));
        for (const std::string& id : *ids) add_card(id);
    }
}

// Builds from one snapshot of the quest, so a later change of state shows up at the next
// `refresh`. Optional texts that are empty add no line.
void QuestUI::add_card(const std::string& quest_id) {
    const quest_system::QuestView quest = quest_system::view(quest_id);
    const State state = quest.state;
    const Color color = state_color(state);
    const bool open = expanded(quest_id);
    Card card;
    card.quest_id = quest_id;

    auto* box = _list->make_child<PanelContainer>("Card");
    auto style = make_flat_style(CARD_FILL, 8, 2, color);
    style->set_content_margin_all(8);
    box->add_theme_stylebox_override("panel", style);
    box->mouse_filter = MouseFilter::Pass;
    auto* column = box->make_child<VBoxContainer>("Column");
    column->set_separation(4);
    column->mouse_filter = MouseFilter::Pass;

    // The head is a button without text of its own; its labels are laid over it, so its height is
    // set by hand.
    card.head = column->make_child<Button>("Head");
    card.head->flat = true;
    card.head->set_custom_minimum_size({0, HEAD_HEIGHT});
    card.head->add_theme_stylebox_override("normal", make_flat_style(Color(0, 0, 0, 0), 4));
    card.head->add_theme_stylebox_override("hover", make_flat_style(Color(1, 1, 1, 0.06f), 4));
    card.head->add_theme_stylebox_override("pressed", make_flat_style(Color(1, 1, 1, 0.12f), 4));
    auto* head_row = card.head->make_child<HBoxContainer>("HeadRow");
    head_row->set_full_rect(4);
    head_row->set_separation(8);
    head_row->mouse_filter = MouseFilter::Ignore;
    card.arrow = ui_widgets::add_label(*head_row, "Arrow", open ? "▾" : "▸", CARD_FONT, color);
    const std::string name = quest.daily ? quest.name + "（每日任务）" : quest.name;
    card.name = ui_widgets::add_label(*head_row, "Name", name, CARD_FONT, TEXT);
    card.name->set_h_size_flags(SIZE_EXPAND_FILL);
    // A long name is cut off instead of pushing the state text out of the row.
    card.name->set_clip_text(true);
    card.state = ui_widgets::add_label(*head_row, "State", quest.state_text, CARD_FONT, color);
    // The labels ignore the mouse so that a press on the text reaches the button beneath.
    for (Label* l : {card.arrow, card.name, card.state}) {
        l->mouse_filter = MouseFilter::Ignore;
        l->set_vertical_alignment(VAlign::Center);
    }
    // The id is captured by value, since the handler outlives the reference passed in.
    card.head->pressed.connect([this, quest_id] { toggle_card(quest_id); }, this);

    card.detail = column->make_child<VBoxContainer>("Detail");
    card.detail->set_separation(3);
    card.detail->mouse_filter = MouseFilter::Pass;
    // The details are built even for a folded card, so `toggle_card` has just to switch their
    // visibility.
    card.detail->set_visible(open);
    VBoxContainer& d = *card.detail;
    detail_line(d, "委托人：" + quest.giver_name, TEXT);
    if (!quest.summary.empty()) detail_line(d, quest.summary, TEXT);
    if (!quest.desc.empty()) detail_line(d, quest.desc, CAPTION);
    d.make_child<HSeparator>("Separator");
    if (quest.chain) {
        detail_line(d, "任务环", HEADING);
        detail_line(d, quest.chain_text + IDEOGRAPHIC_SPACE + quest.stage_label, TEXT);
        for (size_t i = 0; i < quest.stage_labels.size(); ++i) {
            // Stages before the current one are ticked: at stage 2 of four, indexes 0 and 1 get
            // the tick, 2 and 3 the dot. A finished quest ticks the whole list whatever its stage
            // number.
            const bool finished = int64_t(i) < quest.stage || state == State::DONE;
            detail_line(d, (finished ? "✓ " : "· ") + quest.stage_labels[i], finished ? GREY : TEXT);
        }
    }
    detail_line(d, "完成条件", HEADING);
    detail_line(d, quest.objective, TEXT);
    if (!quest.warning.empty()) detail_line(d, quest.warning, WARN_RED)->set_bold(true);
    if (!quest.scenes.empty()) {
        std::string joined;
        for (const std::string& s : quest.scenes) joined += (joined.empty() ? "" : "、") + s;
        detail_line(d, "出没场景：" + joined, CAPTION);
    }
    detail_line(d, quest.chain ? "最终奖励" : "奖励", HEADING);
    detail_line(d, quest.final_reward, GREEN);
    // The claim button exists for a READY quest alone; in other states `card.claim` stays null.
    if (state == State::READY) {
        detail_line(d, "目标已达成 —— 点击下方「领取奖励」即可领取。", GREEN);
        card.claim = d.make_child<Button>("ClaimButton", "领取奖励");
        ui_widgets::apply_action_button_style(*card.claim);
        card.claim->set_custom_minimum_size({140, 40});
        card.claim->pressed.connect([this, quest_id] { claim(quest_id); }, this);
    } else if (state == State::NONE) {
        detail_line(d, eng::format("尚未接取 —— 去%s处接取该任务。", quest.giver_name), CAPTION);
    }
    ui_widgets::drop_keyboard_focus(*box);
    cards_.push_back(card);
}

// Folds in place instead of rebuilding, which keeps the pressed head and the rest of the list as
// they are. The choice is stored even when no card shows the quest, and takes effect once one is
// built.
void QuestUI::toggle_card(const std::string& quest_id) {
    const bool open = !expanded(quest_id);
    _expanded.set(quest_id, open);
    for (Card& c : cards_) {
        if (c.quest_id != quest_id) continue;
        c.detail->set_visible(open);
        c.arrow->set_text(open ? "▾" : "▸");
    }
}

// Returns false, leaving the list untouched, when there is no player or the player refuses the
// grant. After a success the refresh has replaced the cards, so pointers from `card` or `cards` no
// longer hold.
bool QuestUI::claim(const std::string& quest_id) {
    if (!player || !player->grant_quest_reward(quest_id)) return false;
    refresh();
    return true;
}

// The result points into `cards_` and is good until the next `refresh`; null means the quest is
// not in the log.
const QuestUI::Card* QuestUI::card(const std::string& quest_id) const {
    for (const Card& c : cards_)
        if (c.quest_id == quest_id) return &c;
    return nullptr;
}

std::vector<std::string> QuestUI::headers() const {
    std::vector<std::string> out;
    for (const Label* l : headers_) out.push_back(l->get_text());
    return out;
}

bool QuestUI::expanded(const std::string& quest_id) const { return eng::flag(_expanded, quest_id); }

}  // namespace game::player_screens
