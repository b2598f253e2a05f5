/*
 * Runs the talk screen of one citizen, with a spoken line above a menu of gift, quest and team
 * rows. The card is built once in _ready(), and open_knight() then refills it through refresh(),
 * which reads the quest, level and team state anew each time. Each row calls a handler that acts
 * through the shared npc and player pointers, so both should be set before opening. Teaming up and
 * disbanding refresh the menu afterwards, because the last row depends on the result. Closing goes
 * through the player when there is a live one.
 */
#include "game/town_screens/apprentice_knight_ui.h"

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "game/base/game_state.h"
#include "game/citizens/citizen_roles.h"
#include "game/citizens/citizen_team.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/town_screens/citizen_gift_ui.h"
#include "game/town_screens/town_screen_parts.h"

namespace game {

namespace {

using namespace eng::ui;
namespace parts = town_screen_parts;
using quest_system::State;

constexpr const char* DONE_LINE = "「我已经是真正的骑士了。往后你若还有用不上的装备或经验药水，尽管交给我。」";
constexpr const char* TRAIN_LINE = "「陪我再练一段吧。有什么用不上的装备或经验药水，也都可以交给我。」";

// Entries that are not text are skipped, and the newline goes in front of every line but the
// first, so the result has no trailing break.
std::string joined(const eng::Array& lines) {
    std::string out;
    for (const eng::Var& l : lines) {
        if (!l.is_text()) continue;
        if (!out.empty()) out += '\n';
        out += l.as_text();
    }
    return out;
}

}  // namespace

ApprenticeKnightUI::ApprenticeKnightUI() : Control(NODE_NAME) { hide(); }

void ApprenticeKnightUI::_ready() {
    // The spoken line doubles as the sign that the card exists, so a second _ready() does not
    // build another.
    if (_line) return;
    parts::Card card = parts::build_card(*this, "见习骑士", 0.45f, CARD_W, [this] { close(); });
    // The backdrop takes no input: a press outside the card reaches this layer and closes it.
    mouse_filter = MouseFilter::Stop;
    card.column->make_child<HSeparator>("TopRule");
    _line = parts::wrapped(*card.column, "Line", "", 16, parts::TEXT_COLOR, CARD_W - 32);
    _menu = card.column->make_child<VBoxContainer>("Menu");
    _menu->set_separation(6);
    card.column->make_child<HSeparator>("BottomRule");
    parts::action_button(*card.column, "离开", 120, 42, [this] { close(); });
    auto gift = std::make_unique<ApprenticeGiftUI>();
    // Whatever player is set by now is passed on; _on_gift() passes it again in case it has
    // changed since.
    gift->player = player;
    gift->ui_ref = this;
    _gift = add_child(std::move(gift));
}

void ApprenticeKnightUI::_gui_input(eng::InputEvent& event) {
    // While the gift screen is open, a press outside the card must not close the menu underneath
    // it.
    if (!is_primary_press(event) || (_gift && _gift->is_visible())) return;
    accept_event();
    close();
}

bool ApprenticeKnightUI::all_quests_done() const {
    // Quests from other givers do not count. If this giver has no quests at all, the loop finds
    // nothing unfinished and the answer is true.
    for (const eng::Var& id : quest_system::all_ids())
        if (quest_system::giver_of(id.as_text()) == GIVER_ID && quest_system::state_of(id.as_text()) != State::DONE) return false;
    return true;
}

// Picks the line in steps: the closing line once all quests are done, the training line without a
// quest, then the lines for the target's key, then the quest's offer. If even those hold no text,
// the training line is used, so the result is not blank.
std::string ApprenticeKnightUI::line_text() const {
    if (all_quests_done()) return DONE_LINE;
    const eng::Dict target = quest_system::dialogue_target(GIVER_ID);
    const std::string quest = eng::text(target, "quest_id");
    if (quest.empty()) return TRAIN_LINE;
    eng::Array lines = quest_system::lines(quest, eng::text(target, "key"));
    if (lines.empty()) lines = quest_system::lines(quest, "offer");
    const std::string text = joined(lines);
    return text.empty() ? std::string(TRAIN_LINE) : text;
}

int64_t ApprenticeKnightUI::knight_level() const {
    // The body in the scene knows its current level; the player's figure is used when npc is not a
    // CitizenBody, and 0 when there is no player either.
    if (auto* body = dynamic_cast<CitizenBody*>(npc.get())) return body->unit_level();
    return player ? player->_apprentice_knight_level() : 0;
}

bool ApprenticeKnightUI::knight_teamed() const {
    // A present body answers by whether it is following right now; otherwise the saved state
    // decides.
    if (auto* body = dynamic_cast<CitizenBody*>(npc.get())) return body->is_following();
    return eng::flag(game_state::get_unique_state(NPC_TYPE), "teamed");
}

void ApprenticeKnightUI::_add_row(const std::string& text, const std::string& desc, void (ApprenticeKnightUI::*handler)()) {
    auto* row = _menu->make_child<HBoxContainer>();
    row->set_separation(10);
    parts::action_button(*row, text, 130, 42, [this, handler] { (this->*handler)(); });
    // The width leaves room for the 130 wide button and the gap of 10, with 40 to spare.
    parts::wrapped(*row, "", desc, 13, parts::HINT_COLOR, CARD_W - 180)->set_h_size_flags(SIZE_EXPAND_FILL);
}

void ApprenticeKnightUI::refresh() {
    if (!_menu) return;
    _line->set_text(line_text());
    // Old rows must go first, or each refresh would add a second set. This also runs from a row's
    // own press, through _on_team() and _on_disband().
    parts::clear_children(*_menu);
    _add_row("赠予", "把装备、经验药水交给见习骑士；他会挑属性评分最高的换上", &ApprenticeKnightUI::_on_gift);
    const eng::Dict target = quest_system::dialogue_target(GIVER_ID);
    const std::string quest = eng::text(target, "quest_id");
    if (!all_quests_done() && !target.empty() && quest_system::state_of(quest) != State::DONE) {
        // This general text stays when the target names no quest. Otherwise it is replaced by a
        // reward notice, a summary for a quest not yet taken, or the current objective.
        std::string desc = "见习骑士的修炼委托";
        if (!quest.empty()) {
            const State state = quest_system::state_of(quest);
            const std::string name = quest_system::quest_name(quest);
            if (state == State::READY) desc = eng::format("「%s」：达成啦，去领奖励", name);
            else if (state == State::NONE) desc = eng::format("「%s」：%s", name, quest_system::summary(quest));
            else desc = eng::format("「%s」：%s", name, quest_system::objective_text(quest));
        }
        _add_row("帮助他（任务）", desc, &ApprenticeKnightUI::_on_quest);
    }
    if (knight_level() >= TEAM_LEVEL) {
        if (knight_teamed()) _add_row("解散队伍", "结束组队：见习骑士停止跟随，下次回森林营地会归位", &ApprenticeKnightUI::_on_disband);
        else _add_row("组队", "组队后，非战斗状态下的见习骑士会跟随你行动（切换场景也跟随）", &ApprenticeKnightUI::_on_team);
    }
}

void ApprenticeKnightUI::open_knight() {
    // A gift screen left over from the last visit is closed, and the content is refreshed before
    // showing so that no old text appears.
    if (_gift) _gift->hide();
    refresh();
    show();
}

void ApprenticeKnightUI::_on_gift() {
    eng::Node* body = npc.get();
    if (!body || body->is_queued_for_deletion()) return;
    _gift->player = player;
    _gift->open(body);
}

void ApprenticeKnightUI::_on_quest() {
    if (parts::live(player)) player->show_quest_dialog(npc.get(), GIVER_ID);
}

void ApprenticeKnightUI::_on_team() {
    auto* body = dynamic_cast<CitizenBody*>(npc.get());
    if (!body || npc.get()->is_queued_for_deletion()) return;
    const eng::Dict r = citizen_team::team(player && player->is_inside_tree() ? player->tree() : nullptr, NPC_TYPE,
                                           parts::live(player) ? player : nullptr);
    // A refusal leaves the menu as it was, and an empty reason gets a general message.
    if (!eng::flag(r, "ok")) {
        const std::string reason = eng::text(r, "reason");
        parts::toast(player, reason.empty() ? "当前已有队友，请先解散" : reason);
        return;
    }
    parts::toast(player, "已与见习骑士组队：非战斗状态下他会跟随你");
    refresh();
}

void ApprenticeKnightUI::_on_disband() {
    auto* body = dynamic_cast<CitizenBody*>(npc.get());
    if (!body || npc.get()->is_queued_for_deletion()) return;
    // Must come before refresh(), which asks the body whether it is following and then offers
    // teaming up again.
    body->set_follow_enabled(false);
    parts::toast(player, "已解散队伍：见习骑士不再跟随");
    refresh();
}

void ApprenticeKnightUI::close() {
    if (_gift) _gift->hide();
    // With a live player the screen does not hide itself but reports the closing, so the player's
    // record of the open screen is updated too.
    if (parts::live(player)) player->set_apprentice_knight_open(false);
    else hide();
}

}  // namespace game
