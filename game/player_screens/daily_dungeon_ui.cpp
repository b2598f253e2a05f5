/*
 * Builds a scrolling list of cards from a static table and turns button presses into calls on the
 * player. The constructor lays out the frame and an empty list; refresh fills it with a card per
 * table row, reading the daily system, the quest state and the player's level at that moment.
 * Buttons carry only a row index, which the press handlers check and look up again. Cards do not
 * follow later changes until the next refresh.
 */
#include "game/player_screens/daily_dungeon_ui.h"

#include <string_view>

#include "engine/core/format.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_rect.h"
#include "game/hud/screen_frame.h"
#include "game/hud/ui_widgets.h"
#include "game/player/player.h"
#include "game/quests/daily_system.h"
#include "game/quests/quest_system.h"

namespace game::player_screens {

namespace {

using namespace eng::ui;
using quest_system::State;

constexpr Color FRAME_FILL{0.09f, 0.1f, 0.13f, 0.97f};
constexpr Color CARD_FILL{0.13f, 0.14f, 0.18f, 1.0f};
constexpr float PANEL_WIDTH = 640;
constexpr float LIST_HEIGHT = 360;
constexpr float RIGHT_WIDTH = 220;
constexpr int TITLE_FONT = 22;
constexpr int NAME_FONT = 18;
constexpr int LINE_FONT = 14;
constexpr int CAPTION_FONT = 12;
constexpr std::string_view DESC_SEPARATOR = "；";

// Height 0 leaves the label to grow with its wrapped lines. Wrapping by character suits Chinese
// text, which has no spaces to break at.
Label* line(Control& parent, const char* name, const std::string& text, int size, Color color, float width) {
    auto* label = ui_widgets::add_label(parent, name, text, size, color);
    label->set_autowrap_mode(AutowrapMode::Char);
    label->set_custom_minimum_size({width, 0});
    label->mouse_filter = MouseFilter::Ignore;
    return label;
}

/// The quest line of a card, by the quest's state.
const char* quest_status(State state) {
    switch (state) {
        case State::NONE: return "每日任务：未接取（进入副本即自动接取）";
        case State::ACTIVE: return "每日任务：进行中（进入并完成副本）";
        case State::READY: return "每日任务：已完成，可在此或任务面板领取奖励";
        case State::DONE: return "每日任务：今日已完成（已领取）";
    }
    return "每日任务";
}

}  // namespace

const std::vector<DailyDungeon>& DailyDungeonUI::dungeons() {
    // Built on the first call and const after that, so an index held by a button keeps naming the
    // same row across refreshes.
    static const std::vector<DailyDungeon> table{
        {"jungle_practice", "丛林练习", daily_system::REQUIRED_LEVEL, "daily_jungle_practice", true,
         &Player::enter_daily_dungeon, "副本内清空 10 只经验小鸡即通关；每日可进入 1 次；看广告可再刷新 1 次。"},
    };
    return table;
}

DailyDungeonUI::DailyDungeonUI() : eng::ui::Control(NODE_NAME) {
    hide();
    // The backdrop takes every pointer: nothing of the world or the HUD reacts under it.
    const screen_frame::CentredCard card =
        screen_frame::add_centred_card(*this, BACKDROP_ALPHA, FRAME_FILL, C_TITLE, PANEL_WIDTH, "每日副本", TITLE_FONT, C_TITLE);
    close_button = card.close;
    close_button->pressed.connect([this] { close_screen(); }, this);

    auto* scroll = card.column->make_child<ScrollContainer>("Scroll");
    scroll->horizontal_scroll_mode = ScrollMode::Disabled;
    scroll->set_custom_minimum_size({PANEL_WIDTH, LIST_HEIGHT});
    scroll->mouse_filter = MouseFilter::Pass;
    list = scroll->make_child<VBoxContainer>("List");
    list->set_separation(10);
    list->set_h_size_flags(SIZE_FILL | SIZE_EXPAND);
    list->mouse_filter = MouseFilter::Pass;
    // Covers only the controls that exist now; the cards come later, so refresh repeats this on
    // the list.
    ui_widgets::drop_keyboard_focus(*this);
}

void DailyDungeonUI::open_daily() {
    // The reset must come before refresh, because the cards copy the day's counts into their texts
    // and disabled flags while they are built.
    daily_system::auto_reset_on_new_day();
    refresh();
    show();
}

bool DailyDungeonUI::level_ok(const DailyDungeon& dungeon) const {
    // Without a player the level counts as too low, so the enter button is built disabled. The
    // bound is inclusive: exactly the required level passes.
    return player && player->level >= dungeon.required_level;
}

void DailyDungeonUI::refresh() {
    // After a claim this runs inside the pressed signal of a button in this very list, so the old
    // cards must not be destroyed outright under the running handler.
    ui_widgets::retire_children(*list);
    const auto& table = dungeons();
    for (size_t i = 0; i < table.size(); ++i) add_card(int(i), table[i]);
    ui_widgets::drop_keyboard_focus(*list);
}

void DailyDungeonUI::add_card(int index, const DailyDungeon& dungeon) {
    const bool level = level_ok(dungeon);
    const bool daily = dungeon.daily_system;
    const bool can_enter = daily_system::can_enter();
    const bool can_refresh = daily_system::can_refresh_ad();
    const std::string quest = dungeon.quest_id ? dungeon.quest_id : "";

    auto* card = list->make_child<PanelContainer>(eng::format("Card%d", index));
    card->mouse_filter = MouseFilter::Pass;
    card->add_theme_stylebox_override("panel", make_flat_style(CARD_FILL, 6, 2, C_TITLE));
    auto* margin = card->make_child<MarginContainer>("Margin");
    margin->set_margin_all(12);
    auto* sides = margin->make_child<HBoxContainer>("Sides");
    sides->set_separation(16);
    sides->mouse_filter = MouseFilter::Pass;
    // 640 - 220 - 60 = 360. Of the 60, the two margins of 12 and the gap of 16 take 40, which
    // leaves 20 spare.
    const float left_width = PANEL_WIDTH - RIGHT_WIDTH - 60;

    auto* left = sides->make_child<VBoxContainer>("Left");
    left->set_separation(4);
    left->set_h_size_flags(SIZE_FILL | SIZE_EXPAND);
    left->mouse_filter = MouseFilter::Pass;
    const std::string name = dungeon.name && *dungeon.name ? dungeon.name : "副本";
    line(*left, "Name", eng::format("%s（推荐等级 %d）", name, dungeon.required_level), NAME_FONT, C_TEXT, left_width);
    const std::string_view desc = dungeon.desc ? dungeon.desc : "";
    // Splits the notes at the separator, which takes three bytes in UTF-8, so the step is its size
    // and not 1. For "A；B" the cut is 1, the next start is 4, and the last piece "B" ends the
    // loop. A trailing separator puts the start exactly at the end, where substr is still valid
    // and gives an empty piece that is skipped.
    for (size_t from = 0; from <= desc.size();) {
        const size_t cut = desc.find(DESC_SEPARATOR, from);
        const std::string_view piece = desc.substr(from, cut == std::string_view::npos ? std::string_view::npos : cut - from);
        if (!piece.empty()) line(*left, "Info", "· " + std::string(piece), LINE_FONT, C_HINT, left_width);
        if (cut == std::string_view::npos) break;
        from = cut + DESC_SEPARATOR.size();
    }
    const State state = quest.empty() ? State::NONE : quest_system::state_of(quest);
    if (!quest.empty()) line(*left, "QuestStatus", quest_status(state), LINE_FONT, C_TEXT, left_width);

    // The entry line: the first case that holds.
    const int64_t remaining = daily_system::remaining_entries();
    // The level outranks the entry count. With the level met, 0 entries left and a refresh
    // available, the second and third cases fail and the last one shows the same words as the
    // second, but in the hint colour. A dungeon outside the daily system gets no line once the
    // level is met.
    if (!level) {
        line(*left, "EntryStatus", eng::format("等级不足：需要达到 %d 级", dungeon.required_level), LINE_FONT, C_WARN,
             left_width);
    } else if (daily && remaining <= 0 && !can_refresh) {
        line(*left, "EntryStatus", "今日进入次数已用完", LINE_FONT, C_WARN, left_width);
    } else if (daily && remaining > 0) {
        line(*left, "EntryStatus", eng::format("今日剩余进入次数：%d", remaining), LINE_FONT, C_OK, left_width);
    } else if (daily) {
        line(*left, "EntryStatus", "今日进入次数已用完", LINE_FONT, C_HINT, left_width);
    }

    auto* right = sides->make_child<VBoxContainer>("Right");
    right->set_separation(4);
    right->set_custom_minimum_size({RIGHT_WIDTH, 0});
    right->mouse_filter = MouseFilter::Pass;
    auto add_button = [&](const char* node, const char* text) {
        auto* btn = right->make_child<Button>(node);
        btn->set_text(text);
        btn->set_custom_minimum_size({RIGHT_WIDTH, 40});
        apply_action_button_style(*btn);
        return btn;
    };

    auto* enter = add_button("EnterButton", "进入副本");
    // The button follows can_enter, while the status line above follows the remaining count.
    // Outside the daily system only the level can disable it.
    enter->set_disabled(!level || (daily && !can_enter));
    enter->pressed.connect([this, index] { press_enter(index); }, this);
    std::string enter_caption;
    if (!level) enter_caption = eng::format("需要先达到 %d 级才能进入", dungeon.required_level);
    else if (daily && !can_enter && can_refresh) enter_caption = "次数已用完，可看广告刷新后再进入";
    else if (daily && !can_enter) enter_caption = "今日次数已用完";
    if (!enter_caption.empty()) line(*right, "EnterCaption", enter_caption, CAPTION_FONT, C_HINT, RIGHT_WIDTH);

    // The refresh is offered whatever the level and the entries left.
    if (daily) {
        auto* refresh_btn = add_button("RefreshButton", "刷新次数");
        refresh_btn->set_disabled(!can_refresh);
        refresh_btn->pressed.connect([this, index] { press_refresh(index); }, this);
        line(*right, "RefreshCaption",
             can_refresh ? "看完激励视频后可再进入 1 次（每日限 1 次）" : "今日已刷新，无法再次刷新", CAPTION_FONT,
             C_HINT, RIGHT_WIDTH);
    }

    if (!quest.empty() && state == State::READY) {
        line(*right, "ClaimCaption", "每日任务已完成，点击下方领取", CAPTION_FONT, C_OK, RIGHT_WIDTH);
        auto* claim = add_button("ClaimButton", "领取奖励");
        claim->pressed.connect([this, index] { press_claim(index); }, this);
    }
}

void DailyDungeonUI::press_enter(int index) {
    const auto& table = dungeons();
    // Level and entries are not tested again here: the disabled flag is only as fresh as the last
    // refresh, so the player's operation has to decide. A row with a null operation does nothing.
    if (!player || index < 0 || size_t(index) >= table.size() || !table[size_t(index)].enter) return;
    (player->*table[size_t(index)].enter)();
}

void DailyDungeonUI::press_refresh(int index) {
    const auto& table = dungeons();
    if (index < 0 || size_t(index) >= table.size() || !table[size_t(index)].daily_system) return;
    // The offer (its checks, its toasts and the reopening of this screen) is the player's
    // rewarded-ad flow.
    if (player) player->request_daily_dungeon_refresh_ad();
}

void DailyDungeonUI::press_claim(int index) {
    const auto& table = dungeons();
    if (!player || index < 0 || size_t(index) >= table.size()) return;
    const char* quest = table[size_t(index)].quest_id;
    if (!quest || !*quest) return;
    // Only a granted reward rebuilds the cards, which then show the quest's new state. The pressed
    // button belongs to a retired card afterwards, so nothing here may use it.
    if (player->grant_quest_reward(quest)) refresh();
}

void DailyDungeonUI::close_screen() {
    // The screen does not hide itself; it asks the player to change the open state, and without a
    // player the press has no effect.
    if (player) player->set_daily_dungeon_open(false);
}

}  // namespace game::player_screens
