/*
 * Runs the quest giver's conversation card: which quest and topic it shows, what its buttons do,
 * and the small popup that asks for the player's name. Opening stores speaker, giver, quest and
 * topic key, and refresh() then redraws the whole card from the quest system's current state and
 * those fields. A press changes the quest or the player's goods first and then redraws, moves to
 * the "done" topic or closes. Handing over gold or items follows a fixed order: take the goods,
 * report them to the quest system, save, then redraw.
 */
#include "game/player_screens/quest_dialog.h"

#include <algorithm>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/texture_rect.h"
#include "game/base/game_state.h"
#include "game/base/transfer_steps.h"
#include "game/citizens/refugee_system.h"
#include "game/hud/ui_widgets.h"
#include "game/npc/npc.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"
#include "game/quests/quest_view.h"

namespace game::player_screens {

namespace {

using quest_system::State;

constexpr eng::ui::Color TEXT_COLOR{0.92f, 0.94f, 0.98f, 1.0f};
constexpr eng::ui::Color TITLE_COLOR{1.0f, 0.86f, 0.5f, 1.0f};
constexpr eng::ui::Color HINT_COLOR{0.72f, 0.76f, 0.84f, 1.0f};
constexpr eng::ui::Color WARN_COLOR{1.0f, 0.3f, 0.3f, 1.0f};
constexpr eng::ui::Color ERROR_COLOR{1.0f, 0.45f, 0.4f, 1.0f};
// Also sets the wrap width of the card's texts: wrapped() takes 40 off, so lines break at 480.
constexpr float CARD_WIDTH = 520;
constexpr const char* RECRUIT_TEXT = "跟我回城里吧";
constexpr const char* NO_ROOM_NOTICE = "委托已完成，但城里暂时安置不下；盖好屋子后再来找他。";

/// The refugee claim's view of the player body.
class Claimant : public refugee_system::RefugeeClaimant {
public:
    explicit Claimant(Player& player) : player_(player) {}
    bool grant_quest_reward(std::string_view quest_id) override { return player_.grant_quest_reward(std::string(quest_id)); }
    bool save_now() override { return player_.save_now(); }

private:
    // Borrowed, so a Claimant must not outlive the body; claim_refugee keeps one on the stack for
    // a single call.
    Player& player_;
};

// Without a player the claim still goes through, with neither a scene tree nor a claimant. With a
// player outside the tree only the tree is null, so the reward and save callbacks still reach the
// body.
bool claim_refugee(Player* player, const std::string& quest_id) {
    if (!player) return refugee_system::auto_claim(nullptr, quest_id, nullptr);
    Claimant claimant(*player);
    return refugee_system::auto_claim(player->is_inside_tree() ? player->tree() : nullptr, quest_id, &claimant);
}

// Text is left empty here because refresh() fills it. The minimum height of 0 lets the label take
// its height from the wrapped text.
eng::ui::Label* wrapped(eng::ui::Control& parent, const char* name, int size, eng::ui::Color color) {
    auto* label = ui_widgets::add_label(parent, name, "", size, color);
    label->set_autowrap_mode(eng::ui::AutowrapMode::Char);
    label->set_custom_minimum_size({CARD_WIDTH - 40, 0});
    return label;
}

}  // namespace

// Builds the card once, top to bottom in reading order, with no quest in it; texts and most
// visibilities are decided later by refresh(). The rename popup is left out until it is first
// needed.
QuestDialog::QuestDialog() : ModalDialog(NODE_NAME) {
    using namespace eng::ui;
    setup("委托人", {CARD_WIDTH, 0});
    VBoxContainer& column = *content();
    lines_label = wrapped(column, "Lines", 18, TEXT_COLOR);
    separator = column.make_child<HSeparator>("QuestSeparator");
    quest_title = wrapped(column, "QuestTitle", 18, TITLE_COLOR);
    chain_label = wrapped(column, "Chain", 16, HINT_COLOR);
    objective_label = wrapped(column, "Objective", 16, TEXT_COLOR);
    warning_label = wrapped(column, "AssassinateWarning", 16, WARN_COLOR);
    warning_label->hide();
    reward_label = wrapped(column, "Reward", 16, TEXT_COLOR);
    status_label = wrapped(column, "Status", 16, HINT_COLOR);

    auto* buttons = column.make_child<HBoxContainer>("Buttons");
    buttons->set_separation(10);
    buttons->mouse_filter = MouseFilter::Pass;
    action_btn = buttons->make_child<Button>("ActionButton");
    action_btn->set_custom_minimum_size({140, 44});
    action_btn->pressed.connect([this] { press_action(); }, this);
    claim_btn = buttons->make_child<Button>("ClaimButton");
    claim_btn->set_custom_minimum_size({140, 44});
    claim_btn->set_text("领取纪录奖励");
    claim_btn->pressed.connect([this] { press_claim(); }, this);
    claim_btn->hide();
    recruit_btn = buttons->make_child<Button>("RecruitButton");
    recruit_btn->set_custom_minimum_size({140, 44});
    recruit_btn->set_text(RECRUIT_TEXT);
    apply_action_button_style(*recruit_btn);
    recruit_btn->pressed.connect([this] { press_recruit(); }, this);
    recruit_btn->hide();

    // Every way the card closes (the "×" included) ends the conversation through the body.
    closed.connect(
        [this] {
            cancel_name_input();
            if (player) player->set_quest_dialog_open(false);
        },
        this);
    // Runs once the card's buttons exist. The rename popup is built later, so its text field is
    // not part of this pass and can still take the keyboard.
    ui_widgets::drop_keyboard_focus(*this);
}

void QuestDialog::_gui_input(eng::InputEvent& event) {
    // A touch beside the card does nothing, and nothing behind the dialog sees it.
    if (eng::ui::is_primary_press(event)) accept_event();
}

// Asks the quest system what this giver has to talk about and opens that. A giver with no quest
// leaves the dialog untouched and returns false; a target without a key is treated as an offer.
bool QuestDialog::open(eng::Node* speaker, const std::string& giver_id) {
    const eng::Dict target = quest_system::dialogue_target(giver_id);
    const std::string quest = eng::text(target, "quest_id");
    if (quest.empty()) return false;
    return open_topic(speaker, giver_id, quest, eng::text(target, "key", "offer"));
}

// Opens a given quest at a given topic. An unknown quest is refused before any field changes, so a
// card already open keeps its content.
bool QuestDialog::open_topic(eng::Node* speaker, const std::string& giver_id, const std::string& quest_id,
                             const std::string& key) {
    if (!quest_system::has_quest(quest_id)) return false;
    std::string topic = key;
    // A refugee quest that is ready is claimed on opening, before anything is drawn, so the card
    // can start at "done". If the claim fails, the caller's topic stays. The order of the tests
    // matters, since claim_refugee has effects and must run only for a ready refugee quest.
    if (quest_system::state_of(quest_id) == State::READY && refugee_system::is_refugee_quest(quest_id) &&
        claim_refugee(player, quest_id))
        topic = "done";
    speaker_ = eng::NodeRef<eng::Node>(speaker);
    giver_ = giver_id;
    quest_ = quest_id;
    key_ = topic;
    just_accepted_ = false;
    show();
    refresh();
    // Not simply true: refresh() closes the card when the quest can't be shown, and the caller has
    // to learn that.
    return is_visible();
}

// Picks a variant of the topic for quests about opening a skill. With key "offer" and an empty
// skill repository it tries "offer_no", otherwise "offer_yes"; if the quest has no lines under
// that name, the plain "offer" is used.
std::string QuestDialog::resolved_key() const {
    std::string suffix;
    if (player && quest_system::current_objective_kind(quest_) == "open_skill")
        suffix = player->skill_repo().empty() ? "no" : "yes";
    if (!suffix.empty()) {
        const std::string variant = key_ + "_" + suffix;
        if (!quest_system::lines(quest_, variant).empty()) return variant;
    }
    return key_;
}

// Redraws everything from the current quest state, so it can be called after any change. It closes
// the card instead when there is no quest or the quest is unknown.
void QuestDialog::refresh() {
    if (quest_.empty() || !quest_system::has_quest(quest_)) {
        close_dialog();
        return;
    }
    const quest_system::QuestView quest = quest_system::view(quest_);
    const State stored = quest.state;
    // Right after accepting, the card shows the quest as active even if its goal was already met
    // and the stored state has moved on, so the "accepted" lines and the status agree. Tests that
    // need the real state use `stored`.
    const State state = just_accepted_ ? State::ACTIVE : stored;
    const bool refugee = quest.refugee;
    const bool chain = quest.chain;
    const std::string& kind = quest.objective_kind;

    title_label()->set_text(quest.giver_name);

    eng::Array lines = quest_system::lines(quest_, resolved_key());
    // An active chain speaks the lines of its shown stage, when it has some, in place of the
    // topic's. Just after accepting, the "accepted" lines are kept.
    if (chain && state == State::ACTIVE && !just_accepted_) {
        eng::Array stage_lines = quest_system::stage_lines(quest_, quest.shown_stage);
        if (!stage_lines.empty()) lines = std::move(stage_lines);
    }
    // A topic without lines falls back to the offer, then to the done lines. If all are empty, the
    // speech stays blank and no bubble is shown.
    if (lines.empty()) lines = quest_system::lines(quest_, "offer");
    if (lines.empty()) lines = quest_system::lines(quest_, "done");
    std::string spoken = ui_widgets::lines_text(lines);

    const bool gatekeeper = quest.giver_id == GATEKEEPER;
    bool rewards_wait = false;
    // The gatekeeper's speech gets the dungeon record added. The record shows even without a
    // player; the unclaimed rewards need one, and only they bring up the claim button.
    if (gatekeeper) {
        const int64_t record = game_state::dungeon_record();
        if (!spoken.empty()) spoken += '\n';
        spoken += "〔无限地牢纪录〕";
        spoken += record > 0 ? eng::format("最高通关：第 %d 层", record) : std::string("尚未通关任何一层");
        if (player) {
            const eng::Dict waiting = game_state::dungeon_claimable();
            const int64_t eggs = eng::whole(waiting, "pet_egg");
            const int64_t packs = eng::whole(waiting, "backpack");
            std::string parts;
            if (eggs > 0) parts = eng::format("宠物蛋 ×%d", eggs);
            // The separator goes in only when eggs were listed first: 2 eggs and 1 backpack give
            // "宠物蛋 ×2、背包 ×1", a backpack alone gives "背包 ×1".
            if (packs > 0) parts += (parts.empty() ? "" : "、") + eng::format("背包 ×%d", packs);
            if (!parts.empty()) {
                spoken += "\n〔地牢纪录奖励〕累积未领：" + parts;
                rewards_wait = true;
            } else if (stored == State::DONE) {
                spoken += "\n〔地牢纪录奖励〕当前没有未领取的通关奖励";
            }
        }
    }
    claim_btn->set_visible(rewards_wait);
    lines_label->set_text(spoken);

    // The first line also appears over the speaker's head, on every redraw. The cast gives null
    // for a speaker that is gone or is not an Npc, and the bubble is then skipped.
    if (auto* npc = dynamic_cast<Npc*>(speaker_.get()); npc && !lines.empty() && lines[0].is_text())
        npc->_show_bubble(lines[0].as_text());

    quest_title->set_text(eng::format("【任务】%s", quest.name));
    objective_label->set_text(quest.objective);
    if (chain) {
        chain_label->set_text(quest.chain_text + "\u3000" + quest.stage_label);
        reward_label->set_text(eng::format("全部完成后的最终奖励：%s", quest.final_reward));
    } else {
        reward_label->set_text(eng::format("奖励：%s", quest.reward));
    }
    warning_label->set_text(quest.warning);
    warning_label->set_visible(!quest.warning.empty());

    // Hints are appended to one status string, so several can show together. They test the
    // displayed state, which is active just after accepting.
    std::string status = eng::format("状态：%s", quest_system::state_text(int64_t(state)));
    if (quest.blocking && state != State::DONE) status += "（阻塞任务：交付前不再发布新委托）";
    if (quest.turn_in_stage && state == State::ACTIVE)
        status += "（这一环要交东西：宠物之家首页点「上交任务物品」）";
    if (kind == "turn_in_item" && state == State::ACTIVE) status += "（点「交出物品」直接从背包扣除，可分批交）";
    if (refugee && chain && state != State::DONE)
        status += eng::format("（三环委托：完成全部 %d 环才能带他回城）", quest.stage_count);
    if (refugee && state == State::DONE) status += "（点「跟我回城里吧」带他入城）";
    status_label->set_text(status);

    std::string action = "知道了";
    // These labels must stay in step with the branches of press_action(), which decides separately
    // what the press does. The objective kind is tested before the topic: a gold quest on offer
    // reads "接受任务" while its state is none, and "缴纳金币" once it is active, whatever the topic key.
    if (kind == "rename" && (state == State::ACTIVE || state == State::NONE)) action = "确认";
    else if (kind == "submit_gold" && state == State::ACTIVE) action = "缴纳金币";
    else if (kind == "turn_in_item" && state == State::ACTIVE) action = "交出物品";
    else if (key_ == "offer" && state == State::NONE && quest_system::can_accept(quest_)) action = "接受任务";
    else if (key_ == "ready" && !quest_system::reward(quest_).empty()) action = "领取奖励";
    action_btn->set_text(action);

    recruit_btn->set_visible(refugee && state == State::DONE);

    // The finished gatekeeper shows only his lines and the record.
    const bool card = !(gatekeeper && stored == State::DONE);
    separator->set_visible(card);
    quest_title->set_visible(card);
    chain_label->set_visible(card && chain);
    objective_label->set_visible(card);
    reward_label->set_visible(card);
    status_label->set_visible(card);
    action_btn->set_visible(card);
    // Only hides: when the card is shown, the visibility set above from the warning text has to
    // stand.
    if (!card) warning_label->hide();
}

// Clearing the just-accepted mark lets the redraw show the stored state again instead of active.
void QuestDialog::to_done() {
    key_ = "done";
    just_accepted_ = false;
    refresh();
}

// Reads state and objective afresh, since either may have changed since the card was drawn. The
// first matching branch wins: refugee claim, naming, gold and items come before the plain topics,
// so an active gold quest is paid even while its topic is still "offer".
void QuestDialog::press_action() {
    if (quest_.empty()) return;
    const State state = quest_system::state_of(quest_);
    const std::string kind = quest_system::current_objective_kind(quest_);
    if (refugee_system::is_refugee_quest(quest_) && state == State::READY) {
        claim_refugee(player, quest_);
        to_done();
        return;
    }
    if (kind == "rename" && state == State::ACTIVE) {
        open_name_popup();
        return;
    }
    // A naming quest not taken on yet is taken on by the same press, so the name it asks
    // for completes it.
    if (kind == "rename" && state == State::NONE) {
        // Accepting is tried only if the quest may be accepted; if either step fails the card
        // closes, and no accept items are handed out.
        if (!quest_system::can_accept(quest_) || !quest_system::accept(quest_)) {
            close_dialog();
            return;
        }
        if (player) player->grant_accept_items(quest_);
        open_name_popup();
        return;
    }
    if (kind == "submit_gold" && state == State::ACTIVE) {
        pay_gold();
        return;
    }
    if (kind == "turn_in_item" && state == State::ACTIVE) {
        hand_in_items();
        return;
    }
    if (key_ == "offer") {
        if (!quest_system::can_accept(quest_) || !quest_system::accept(quest_)) {
            close_dialog();
            return;
        }
        if (player) {
            player->grant_accept_items(quest_);
            // Read after accepting, because the objective may only now be current. For a level
            // goal the body is told to report at once, so a level reached earlier need not wait
            // for the next level-up.
            const std::string now = quest_system::current_objective_kind(quest_);
            if (now == "reach_level") player->notify_quest_reach_level();
            else if (now == "npc_reach_level") player->notify_apprentice_knight_level();
        }
        key_ = "accepted";
        just_accepted_ = true;
        refresh();
        return;
    }
    if (key_ == "ready") {
        // Taken before the grant, so the choice below rests on the reward as it stood when the
        // button was pressed. A quest with no reward closes the card; one with a reward goes on to
        // the done lines.
        const bool empty_reward = quest_system::reward(quest_).empty();
        // A claim the body refuses (no room in the backpack) keeps the quest ready; its
        // toast has said why.
        if (!player || !player->grant_quest_reward(quest_)) {
            refresh();
            return;
        }
        if (empty_reward) {
            close_dialog();
            return;
        }
        to_done();
        return;
    }
    // Topics with nothing left to do, such as "accepted" or "done", end here, and the button just
    // closes the card.
    close_dialog();
}

// Pays as much as the player has, up to what is due. With 1000 needed and 300 paid, 700 is due; a
// player holding 500 pays 500 and is told that 200 remain.
void QuestDialog::pay_gold() {
    if (!player) return;
    const int64_t due = std::max<int64_t>(0, quest_system::objective_need(quest_) - quest_system::progress_of(quest_));
    if (due == 0) {
        refresh();
        return;
    }
    const int64_t pay = std::min(player->gold, due);
    // An empty purse stops at the first test, so spend_gold is not asked for zero. Nothing is
    // reported to the quest unless the gold was really taken.
    if (pay <= 0 || !player->spend_gold(pay)) {
        player->_show_toast(eng::format("金币不足，无法缴纳（还需 %d）", due));
        return;
    }
    quest_system::notify_submit_gold(pay);
    // Saved after both the gold and the progress have changed, so one save holds the two together.
    player->save_now();
    const int64_t left = due - pay;
    player->_show_toast(left > 0 ? eng::format("已缴纳 %d 金币，还需 %d", pay, left)
                                 : std::string("金币已缴齐，去领取城主府图纸"));
    refresh();
}

// Takes the wanted items out of the backpack, as many as are there and still needed, and reports
// them to the quest. The objective is read once at the start, because the report may move a chain
// on to its next stage.
void QuestDialog::hand_in_items() {
    if (!player) return;
    const eng::Dict objective = quest_system::current_objective(quest_);
    const std::string target = eng::text(objective, "target");
    const std::string label = eng::text(objective, "label", target);
    const int64_t needed =
        std::max<int64_t>(0, quest_system::current_objective_need(quest_) - quest_system::current_progress_of(quest_));
    if (needed == 0 || target.empty()) {
        refresh();
        return;
    }
    eng::Array& bag = player->inventory;
    // Only slots within the capacity count. The clamp turns a negative capacity into 0 and one
    // larger than the array into the array's size, so the loops stay inside the bag.
    const size_t usable = size_t(std::clamp<int64_t>(player->inventory_capacity, 0, int64_t(bag.size())));
    // A slot with no count, or a count below 1, is one item. Counting and taking both use this, so
    // the total matches what the second loop can remove.
    auto count_of = [](const eng::Var& slot) { return std::max<int64_t>(1, eng::whole(slot.as_dict(), "count", 1)); };
    int64_t have = 0;
    for (size_t i = 0; i < usable; ++i)
        if (bag[i].is_dict() && eng::text(bag[i].as_dict(), "type") == target)
            have = std::min<int64_t>(INT64_MAX / 2, have + count_of(bag[i]));
    if (have == 0) {
        player->_show_toast(eng::format("背包里没有%s（还需 %d）", label, needed));
        return;
    }
    const int64_t take = std::min(have, needed);
    int64_t left = take;
    // Takes from the front. With 10 needed and stacks of 4 and 9, the first slot is emptied, 6 are
    // left to take, and the second stack drops to 3.
    for (size_t i = 0; i < usable && left > 0; ++i) {
        if (!bag[i].is_dict() || eng::text(bag[i].as_dict(), "type") != target) continue;
        const int64_t in_slot = count_of(bag[i]);
        if (in_slot <= left) {
            // The slot is blanked, not erased, so the other slots keep their indexes while the
            // loop runs and in the player's bag.
            bag[i] = eng::Var();
            left -= in_slot;
        } else {
            // Changed through a copy and written back, which keeps the stack's other fields.
            eng::Dict slot = bag[i].as_dict();
            slot["count"] = in_slot - left;
            bag[i] = slot;
            left = 0;
        }
    }
    player->_on_inventory_changed();
    // Must be read before the report below, or a completed stage could not be told from an
    // unchanged one.
    const int64_t stage_before = quest_system::stage_of(quest_);
    quest_system::notify_turn_in_item(target, take, quest_);
    transfer_steps::reached("items_handed_in");
    player->save_now();
    transfer_steps::reached("items_saved");

    const State state = quest_system::state_of(quest_);
    // The chain moved on but is not finished. Stages count from 0 and the toast from 1, so
    // finishing stage 0 is announced as the first.
    if (state != State::READY && quest_system::stage_of(quest_) > stage_before) {
        player->_show_toast(
            eng::format("第 %d 环完成！下一环：%s", stage_before + 1, quest_system::objective_text(quest_)));
        refresh();
        return;
    }
    // Reached when the stage did not advance or the quest is ready. Handing in 4 of 10 leaves 6,
    // and the card stays open for the rest.
    const int64_t still = needed - take;
    if (still <= 0 || state == State::READY) {
        claim_refugee(player, quest_);
        to_done();
        return;
    }
    player->_show_toast(eng::format("已交出 %s ×%d，还需 %d", label, take, still));
    refresh();
}

void QuestDialog::press_claim() {
    if (!player) return;
    player->grant_dungeon_record_rewards();
    refresh();
}

// Settles the refugee before closing, and shows any notice after the card is gone. Success, or
// having no player, ends silently; a failure without a reason gets the general no-room text.
void QuestDialog::press_recruit() {
    const eng::Dict settled =
        refugee_system::auto_settle(player && player->is_inside_tree() ? player->tree() : nullptr, quest_, player);
    close_dialog();
    if (eng::flag(settled, "ok") || !player) return;
    const std::string reason = eng::text(settled, "reason");
    player->show_notice(reason.empty() ? NO_ROOM_NOTICE : reason);
}

// A visible card closes as a dialog, and the `closed` handler tells the body. A card that is
// already hidden goes through no such close, so the body's open flag is cleared directly if it is
// still set.
void QuestDialog::close_dialog() {
    cancel_name_input();
    if (is_visible()) close_modal();
    else if (player && player->_quest_dialog_open) player->set_quest_dialog_open(false);
}

// ---- the rename popup -----------------------------------------------------------------------------

bool QuestDialog::name_popup_open() const { return name_layer && name_layer->is_visible(); }

// Built once inside the dialog and then only shown or hidden. The full-size layer stops presses,
// so the card beneath can't be used while a name is being typed; the dimming and centring controls
// ignore them.
void QuestDialog::build_name_popup() {
    using namespace eng::ui;
    name_layer = make_child<Control>("NamePopup");
    name_layer->set_full_rect();
    name_layer->mouse_filter = MouseFilter::Stop;
    auto* dim = name_layer->make_child<ColorRect>("Backdrop", Color(0, 0, 0, 0.5f));
    dim->set_full_rect();
    dim->mouse_filter = MouseFilter::Ignore;
    auto* center = name_layer->make_child<CenterContainer>("Center");
    center->set_full_rect();
    center->mouse_filter = MouseFilter::Ignore;
    auto* panel = center->make_child<PanelContainer>("Panel");
    panel->mouse_filter = MouseFilter::Stop;
    panel->add_theme_stylebox_override("panel", make_flat_style({0.1f, 0.11f, 0.14f, 0.98f}, 8, 2,
                                                                 {0.9f, 0.75f, 0.4f, 1.0f}));
    auto* margin = panel->make_child<MarginContainer>("Margin");
    margin->set_margin_all(16);
    auto* column = margin->make_child<VBoxContainer>("Column");
    column->set_separation(8);
    ui_widgets::add_label(*column, "Title", "给自己起个名字", 20, TITLE_COLOR);
    auto* hint = ui_widgets::add_label(
        *column, "Hint", eng::format("最多 %d 个字符。起好后头顶名字立即更新，并随存档保存。", NAME_MAX_CHARS), 15, HINT_COLOR);
    hint->set_autowrap_mode(AutowrapMode::Char);
    hint->set_custom_minimum_size({360, 0});
    name_field = column->make_child<LineEdit>("NameField");
    name_field->set_max_length(NAME_MAX_CHARS);
    name_field->placeholder_text = "输入名字";
    name_field->set_custom_minimum_size({360, 40});
    name_field->text_submitted.connect([this](const std::string& text) { confirm_name(text); }, this);
    name_tip = ui_widgets::add_label(*column, "Tip", "", 15, ERROR_COLOR);
    auto* row = column->make_child<HBoxContainer>("Buttons");
    row->set_separation(10);
    auto* cancel = row->make_child<Button>("CancelButton");
    cancel->set_text("取消");
    cancel->set_custom_minimum_size({120, 40});
    cancel->pressed.connect([this] { cancel_name_input(); }, this);
    auto* confirm = row->make_child<Button>("ConfirmButton");
    confirm->set_text("确认改名");
    confirm->set_custom_minimum_size({120, 40});
    apply_action_button_style(*confirm);
    // Enter in the field and this button share confirm_name(), so both apply the same checks.
    confirm->pressed.connect([this] { confirm_name(name_field->get_text()); }, this);
    name_layer->hide();
}

// Each opening clears the old error and starts from the current name, fully selected so that
// typing replaces it. Focus is taken only inside the tree.
void QuestDialog::open_name_popup() {
    if (!name_layer) build_name_popup();
    name_tip->set_text("");
    name_field->set_text(player ? player->player_name : std::string());
    name_layer->show();
    if (name_field->is_inside_tree()) name_field->grab_focus();
    name_field->select_all();
    // Redraws the card behind the popup, whose quest may have been accepted by the same press.
    refresh();
}

// Does nothing before the first popup is built, so every closing path may call it.
void QuestDialog::cancel_name_input() {
    if (name_layer) name_layer->hide();
}

void QuestDialog::confirm_name(const std::string& text) {
    if (!player) {
        cancel_name_input();
        return;
    }
    // Trimmed first, so a name of spaces alone counts as empty. An empty or refused name leaves
    // the popup open with a tip, ready for another try.
    const std::string name = eng::utf8::trim(text);
    if (name.empty()) {
        name_tip->set_text("名字不能为空。");
        return;
    }
    if (!player->set_player_name(name)) {
        name_tip->set_text("这个名字用不了，换一个吧。");
        return;
    }
    cancel_name_input();
    to_done();
}

}  // namespace game::player_screens
