// The player's side of quest progress: a kill credited to the quests, a player action
// counted, a refugee's finished chain claimed at the end of the frame, a ready quest's
// reward paid, and whether the open quest dialog shows a finished quest's closing chat.

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "game/citizens/refugee_system.h"
#include "game/inventory/player_panels.h"
#include "game/player/player.h"
#include "game/quests/quest_system.h"

namespace game {

namespace {

/// The claim's view of the player body.
class Claimant : public refugee_system::RefugeeClaimant {
public:
    explicit Claimant(Player& player) : player_(player) {}
    bool grant_quest_reward(std::string_view quest_id) override { return player_.grant_quest_reward(std::string(quest_id)); }
    bool save_now() override { return player_.save_now(); }

private:
    Player& player_;
};

void refresh_quest_screen(Player& p) {
    if (!p._quest_open) return;
    if (auto* screen = dynamic_cast<PlayerPanel*>(p._quest_ui.get())) screen->refresh();
}

}  // namespace

void Player::notify_quest_kill(const std::string& type_id) {
    const eng::Array changed = quest_system::notify_kill(type_id);
    if (changed.empty()) return;
    for (const eng::Var& id_var : changed) {
        const std::string id = id_var.as_text();
        const std::string name = quest_system::quest_name(id);
        if (quest_system::state_of(id) == quest_system::State::READY) {
            if (quest_system::giver_of(id).starts_with("refugee_")) {
                // The refugee hears of it at the end of the frame; nothing is said now.
                if (is_inside_tree()) {
                    eng::NodeRef<Player> self(this);
                    tree()->call_deferred([self, id] {
                        if (Player* body = self.get()) body->_auto_claim_refugee_deferred(id);
                    });
                }
                continue;
            }
            _show_toast(eng::format("任务完成：%s", name));
            _log_message("level", eng::format("任务完成：%s → 回去找%s领取奖励", name, quest_system::giver_name(id)));
            continue;
        }
        const std::string objective = quest_system::objective_text(id);
        _show_toast(eng::format("任务进度 %s", objective));
        _log_message("info", eng::format("任务进度：%s %s", name, objective));
    }
    refresh_quest_screen(*this);
}

void Player::_auto_claim_refugee_deferred(const std::string& quest_id) {
    Claimant claimant(*this);
    if (!refugee_system::auto_claim(is_inside_tree() ? tree() : nullptr, quest_id, &claimant)) return;
    const std::string name = quest_system::quest_name(quest_id);
    _show_toast(eng::format("委托已完成：%s → 找他聊聊就能带他回城", name));
    _log_message("level", eng::format("委托已完成：%s → 在对话里点「跟我回城里吧」收编", name));
}

bool Player::quest_dialog_is_done_chat() const {
    const auto* dialog = dynamic_cast<const QuestConversationView*>(_quest_dialog.get());
    return dialog && _quest_dialog_open && dialog->conversation_key() == "done";
}

void Player::notify_quest_action(std::string_view kind) {
    const eng::Array changed = quest_system::notify_action(kind);
    for (const eng::Var& id_var : changed) {
        const std::string id = id_var.as_text();
        const std::string name = quest_system::quest_name(id);
        if (quest_system::state_of(id) == quest_system::State::READY) {
            const std::string text = eng::format("任务达成：%s", name);
            _show_toast(text);
            _log_message("level", text);
            continue;
        }
        const std::string objective = quest_system::objective_text(id);
        _show_toast(eng::format("任务进度 %s", objective));
        _log_message("info", eng::format("任务进度：%s %s", name, objective));
    }
    if (!changed.empty()) refresh_quest_screen(*this);
}

bool Player::grant_quest_reward(const std::string& quest_id) {
    if (!quest_system::claim(quest_id)) return false;
    const eng::Dict reward = quest_system::final_reward(quest_id);
    add_gold(std::max<int64_t>(0, eng::whole(reward, "gold", 0)));
    if (eng::text(reward, "type") == "gold") add_gold(std::max<int64_t>(1, eng::whole(reward, "count", 1)));
    return true;
}

}  // namespace game
